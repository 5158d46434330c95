#pragma once

#include "SqlStatement.h"

#include <QString>

#include <vector>

// One search of the index, read in slices of row ids. It holds a statement of
// its own on the record file's connection, which serializes every call, and
// never moves the record cursor: a worker thread can read it while the window
// goes on showing and filing records. A slice is short, so the window never
// waits long for the connection. Made on the thread that owns the record
// file, and gone before the file closes.
class SearchCursor {
public:
    // Row ids in a slice: a few milliseconds of the connection at most.
    static constexpr qint64 DefaultSlice = 8192;

    // Row ids up to `lastRowId` are searched, `sliceRows` at a time.
    SearchCursor(SqlStatement statement, qint64 lastRowId, qint64 sliceRows = DefaultSlice);

    // Appends the row ids found in the next slice, ascending; false on an
    // error (error() says which), after which nothing more is read.
    bool next(std::vector<qint64> *rowIds);
    bool atEnd() const { return m_next > m_last; }
    QString error() const { return m_error; }
    // SQLite's result code of the failed read; 0 when none failed.
    int errorCode() const { return m_errorCode; }

private:
    SqlStatement m_statement;
    qint64 m_next = 1;
    qint64 m_last = 0;
    qint64 m_slice = 0;
    QString m_error;
    int m_errorCode = 0;
};
