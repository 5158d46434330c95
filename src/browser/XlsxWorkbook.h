#pragma once

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// One worksheet of text cells written with libxlsxwriter in constant-memory
// mode: rows go out in order and are not held. Every call's result is
// checked; the first failure is kept and ends the writing. A text longer
// than a cell holds (32,767 characters) is cut.
class XlsxWorkbook {
public:
    XlsxWorkbook() = default;
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // The file is written only by close(). The library's own temporary files
    // go into `temporaryFolder`, beside the file, not into the system's.
    bool open(const QString &path, const QString &temporaryFolder);
    // Row and column from 0; an empty text leaves the cell empty.
    bool writeText(int row, int column, const QString &text);
    // The same with the text already in the form cellUtf8() gives.
    bool writeUtf8(int row, int column, const char *utf8);
    // A cell's text as the sheet takes it: UTF-8, cut to what a cell holds.
    static QByteArray cellUtf8(const QString &text);
    // Writes the file; false (with the reason) when it could not be written.
    bool close();
    // Drops everything without writing the file.
    void discard();

    // The library's words for the first failure, for the error output.
    QString errorString() const { return m_error; }
    // The first failure in words a doctor can act on.
    QString reason() const;
    // The system's error number of the first failure, 0 when none was set.
    int systemError() const { return m_errno; }

    static constexpr int MaxCellCharacters = 32767;
    // Rows of a worksheet, the header row included.
    static constexpr int MaxRows = 1048576;

private:
    bool fail(int code);

    QByteArray m_temporaryFolder; // the library keeps the pointer
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QString m_error;
    int m_code = 0; // lxw_error of the first failure
    int m_errno = 0;
};
