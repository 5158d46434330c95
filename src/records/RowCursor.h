#pragma once

#include "DatabaseFailure.h"
#include "FieldDef.h"
#include "SqlStatement.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

// The records that meet a condition, with the values of chosen fields, read
// in slices of row ids. Like a search cursor it holds a statement of its own
// on the record file's connection, which serializes every call, and never
// moves the record cursor: a worker thread reads it while the window goes on
// with the database. Made on the thread that owns the record file, and gone
// before the file closes.
class RowCursor {
public:
    static constexpr qint64 DefaultSlice = 8192;

    struct Row {
        qint64 rowId = 0;
        QList<QVariant> values; // one per chosen field, as Read gives it
    };

    // `statement` selects the row id and one column per field, its last two
    // parameters the first and last row id of a slice; `count`, when valid,
    // counts the rows with the same two parameters.
    RowCursor(SqlStatement statement, SqlStatement count, FieldList fields, qint64 lastRowId,
              qint64 sliceRows = DefaultSlice);

    // How many records meet the condition, counted slice by slice; -1 on an
    // error.
    qint64 count();
    // Appends the rows of the next slice, in row id order; false on an error
    // (error() says which), after which nothing more is read.
    bool next(std::vector<Row> *rows);
    bool atEnd() const { return m_next > m_last; }
    QString error() const { return m_failure.detail; }
    // SQLite's code and the system's error number of the failure.
    const DatabaseFailure &failure() const { return m_failure; }

private:
    bool failed(int rc);

    SqlStatement m_statement;
    SqlStatement m_count;
    FieldList m_fields;
    qint64 m_next = 1;
    qint64 m_last = 0;
    qint64 m_slice = 0;
    DatabaseFailure m_failure;
};
