#pragma once

#include "RecordStorage.h"

#include <QList>
#include <QString>

class RecordEngine;

// One stored text of a department's report templates. What a kind means and
// which of the fields it uses is for the templates to say; the store keeps
// the rows in their order.
struct ReportTextRow {
    int kind = 0;
    int organ = 0;
    int box = 0;
    QString name;
    QString text;
    QString impression;

    bool operator==(const ReportTextRow &) const = default;
};

// The report templates kept in the record database beside the records
// (table report_texts), so that every workstation on one database shares
// them and every copy, backup and upgrade of the file carries them. The
// table is made at the first save; plain SQL through the engine's connection.
class ReportTextStore {
public:
    ReportTextStore(RecordEngine &engine, const QString &alias) : m_engine(engine), m_alias(alias) {}

    // The table as save() makes it and sqlite_schema keeps it.
    static RecordStorage::SchemaObject table();

    // Every row in order; a file without the table reads as none. `error`
    // says why in words a doctor can act on (FailureReason).
    bool read(QList<ReportTextRow> *rows, QString *error) const;
    // Puts `rows` in place of all rows, in one transaction: a failure keeps
    // what was stored.
    bool save(const QList<ReportTextRow> &rows, QString *error);

private:
    RecordEngine &m_engine;
    QString m_alias;
};
