#pragma once

#include "DatabaseFailure.h"
#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PgConnection;

// The record database's layout on a PostgreSQL server, in the schema
// "public" of a database of its own: the fields table, the records (one
// column per small field, as in a file), a table per memo or byte field whose
// rows go with their record, the deletion log, a row that says whose layout
// it is, and the optional tables (the send queue) once they are needed. The workstation makes it in an empty database and
// opens only a database that holds exactly this layout: no other table,
// column, index, trigger, rule or row policy, nothing that inherits from its
// tables. Text columns compare byte by byte (collation "C"), as a file's do,
// whatever the database's own collation.
namespace ServerSchema {

// The version of the layout on a server; store_info also holds the files'
// application id.
inline constexpr int FormatVersion = 1;
// The advisory lock that every change of the tree's numbering holds for its
// transaction, so that the rooms' filings and deletions take turns.
inline constexpr qint64 WriterLock = 0x4348595301;

// Why the layout is missing or not ours.
inline constexpr char16_t EmptyDatabase[] = u"the database on the server is empty";

// The statements that make the layout for `fields` (without the rows of the
// fields table and of store_info).
QByteArray createSql(const FieldList &fields);
// The statements that make an optional table (one the database may lack,
// made when first needed: the send queue); empty for another name.
QByteArray optionalTableSql(const QByteArray &name);
// What the catalog query says of the layout, sorted.
QStringList expectedCatalog(const FieldList &fields);
// What the catalog query says of the database's schema "public", sorted.
bool readCatalog(PgConnection &connection, QStringList *lines);

// Makes the layout in an empty database, in one transaction; refused when
// the database holds anything already.
bool create(PgConnection &connection, const FieldList &fields, DatabaseFailure *failure);
// Checks the database's layout against its own field list, which it gives
// back; `generation` is store_info's count of changes to the row list. The
// failure's words are EmptyDatabase when there is no layout at all.
bool check(PgConnection &connection, FieldList *fields, qint64 *generation, DatabaseFailure *failure);

} // namespace ServerSchema
