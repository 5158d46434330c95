#pragma once

#include "FieldDef.h"
#include "RecordStorage.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The search index of the record table: an FTS5 table over a view of the
// searched fields, tokenized into every run of one, two and three characters
// inside each field, so that a criterion of up to three characters is one
// exact token lookup and a longer one narrows to the records holding all its
// three-character runs. Triggers on the records table and the memo tables keep
// it in step inside whatever transaction changes them; it is keyed by row id,
// so renumbering 项目索引 and 父项索引 never touches it.
namespace SearchIndex {

// The columns a criterion is looked up in.
enum class Column { Name, Referrer, Examiner, Sex, Keyword };

struct Term {
    Column column;
    QString text;
};

// Registers the tokenizer on a connection; every connection that writes a
// file holding the index needs it.
bool registerTokenizer(sqlite3 *db);

// True when the field list is the record layout the index covers.
bool covers(const FieldList &fields);
// The index's tables, view and triggers as sqlite_schema lists them; empty
// when the field list is not covered.
QList<RecordStorage::SchemaObject> schemaFor(const FieldList &fields);
// Statements that create the index (empty, not filled) for the field list.
QByteArray createSql(const FieldList &fields);
// Fills a newly created index from the records; run inside the creating transaction.
QByteArray rebuildSql();
// Statements that take the whole index out of the file (triggers, view and
// table), leaving the layout of files written before it existed. Dropping
// the tables needs no read of what they hold, so a damaged index goes too.
QByteArray dropSql(const FieldList &fields);
// Puts an empty index's structure record in place of the stored one, on a
// connection in a write transaction: an index whose structure record is
// damaged cannot even be opened (so not dropped, and no statement touching
// the records can be prepared); after this it opens, holding nothing, and can
// be dropped or rebuilt.
bool resetStructure(sqlite3 *db, const FieldList &fields);
// Checks the index's own structure, every segment of it; a damaged index
// fails with SQLite's corruption code. Reads only, but SQLite runs it as a
// write, so it needs a connection that may write.
QByteArray checkSql();

// The MATCH expression for the terms (ANDed), or an empty text when the index
// cannot answer them (a control character the index splits fields with).
// *exact is false when a term is longer than three characters: the rows
// found hold all its runs and must still be tested.
QString matchExpression(const QList<Term> &terms, bool *exact);
// Selects the row ids matching ?1, in ascending order.
QByteArray querySql();

// The same search in slices of row ids, answered whole inside SQL so that a
// worker thread can run it on the connection without the record cursor:
// selects the row ids within [?2, ?3] that match ?1 and in which every term
// longer than the index's runs stands as a whole (the name and doctors in
// exact case, the keyword in the searched fields ignoring the case of ASCII
// letters). bindChecks() binds those terms from ?4 on.
QByteArray sliceQuerySql(const FieldList &fields, const QList<Term> &terms);
void bindChecks(sqlite3_stmt *statement, const QList<Term> &terms);

} // namespace SearchIndex
