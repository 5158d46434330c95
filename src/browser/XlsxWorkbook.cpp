#include "XlsxWorkbook.h"

#include "FailureReason.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>

using namespace Qt::StringLiterals;

XlsxWorkbook::~XlsxWorkbook()
{
    discard();
}

bool XlsxWorkbook::fail(int code)
{
    // The library keeps no error number: errno is cleared before each call
    // that writes, so a number found afterwards belongs to this failure.
    if (m_error.isEmpty()) {
        m_error = QString::fromUtf8(lxw_strerror(lxw_error(code)));
        m_code = code;
        m_errno = errno;
    }
    return false;
}

QString XlsxWorkbook::reason() const
{
    // A full disk or a file-size limit shows as a failed file operation of
    // the library; the system's number says which. A missing file can also
    // be one the library only looked for, so it counts where the file is made.
    const bool missing = m_errno == ENOENT || m_errno == ENOTDIR;
    if (FailureReason::isKnownFileError(m_errno) && (!missing || m_code == LXW_ERROR_CREATING_XLSX_FILE))
        return FailureReason::ofFile(m_errno);
    switch (m_code) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return u"内存不足。"_s;
    case LXW_ERROR_CREATING_XLSX_FILE:
        return u"无法建立文件。"_s;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return u"无法使用临时文件夹中的文件。"_s;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
    case LXW_ERROR_WORKSHEET_MAX_NUMBER_URLS_EXCEEDED:
        return u"内容超出了EXCEL工作表的限度。"_s;
    default:
        return FailureReason::ofFile(0);
    }
}

bool XlsxWorkbook::open(const QString &path, const QString &temporaryFolder)
{
    discard();
    m_error.clear();
    m_code = 0;
    m_errno = 0;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_temporaryFolder = QFile::encodeName(temporaryFolder);
    options.tmpdir = m_temporaryFolder.data();
    errno = 0;
    m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_workbook)
        return fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    errno = 0;
    // In constant-memory mode the sheet's rows go to a temporary file made here.
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_sheet) {
        fail(LXW_ERROR_CREATING_TMPFILE);
        discard();
        return false;
    }
    return true;
}

QByteArray XlsxWorkbook::cellUtf8(const QString &text)
{
    // Counted in characters, as the sheet counts them; a pair of surrogates is one.
    if (text.size() <= MaxCellCharacters)
        return text.toUtf8(); // a lone surrogate has no UTF-8 form; the conversion replaces it
    qsizetype units = 0;
    for (int chars = 0; chars < MaxCellCharacters && units < text.size(); ++chars)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units).toUtf8();
}

bool XlsxWorkbook::writeText(int row, int column, const QString &text)
{
    if (text.isEmpty())
        return m_sheet && m_error.isEmpty();
    return writeUtf8(row, column, cellUtf8(text).constData());
}

bool XlsxWorkbook::writeUtf8(int row, int column, const char *utf8)
{
    if (!m_sheet || !m_error.isEmpty())
        return false;
    if (!utf8 || !*utf8)
        return true;
    errno = 0;
    const lxw_error rc = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), utf8, nullptr);
    return rc == LXW_NO_ERROR || fail(rc);
}

bool XlsxWorkbook::close()
{
    if (!m_workbook)
        return fail(LXW_ERROR_NULL_PARAMETER_IGNORED);
    if (!m_error.isEmpty()) {
        discard();
        return false;
    }
    errno = 0;
    const lxw_error rc = workbook_close(m_workbook); // frees the workbook, whatever the result
    m_workbook = nullptr;
    m_sheet = nullptr;
    return rc == LXW_NO_ERROR || fail(rc);
}

void XlsxWorkbook::discard()
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
}
