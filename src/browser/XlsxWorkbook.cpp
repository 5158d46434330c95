#include "XlsxWorkbook.h"

#include <QFile>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

XlsxWorkbook::~XlsxWorkbook()
{
    discard();
}

bool XlsxWorkbook::fail(int code)
{
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(lxw_error(code)));
    return false;
}

bool XlsxWorkbook::open(const QString &path)
{
    discard();
    m_error.clear();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_workbook) {
        m_error = u"cannot start the workbook"_s;
        return false;
    }
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_sheet) {
        discard();
        m_error = u"cannot add a worksheet"_s;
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
