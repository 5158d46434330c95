/*
 * Describes the record database's layout on a PostgreSQL server as plain Table and Column values,
 * and derives two things from that one description: the statements that make it, and the sorted
 * lines the catalog query should return for it. create runs those statements in one locked
 * transaction on an empty schema and files the field list. check reads the catalog and requires
 * the two bookkeeping tables. It then reads the field list back and demands that the catalog match
 * the layout for that list exactly, with only whole optional tables allowed on top.
 */
#include "ServerSchema.h"

#include "DeletionLog.h"
#include "PgConnection.h"
#include "RecordStorage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

using RecordStorage::columnFor;
using RecordStorage::largeTableFor;

namespace ServerSchema {

namespace {

// One table as made and as the catalog query describes it.
struct Column {
    QByteArray name;
    QByteArray type; // as the DDL writes it and format_type() gives it back
    // textCollation adds COLLATE "C" in both the DDL and the catalog line. notNull is written in
    // the DDL only for non-key columns, since PRIMARY KEY implies it, but the catalog line always
    // shows it.
    bool textCollation = false;
    bool notNull = true;
    QByteArray defaultValue = {}; // as the DDL writes it
    QByteArray shownDefault = {}; // as pg_get_expr() gives it back
    // An identity column is written GENERATED ALWAYS AS IDENTITY and appears in the catalog as
    // IDENTITY a, together with a sequence named table_column_seq.
    bool identity = false;
};

struct Table {
    QByteArray name;
    QList<Column> columns;
    // The single key column; references and check are both attached to it rather than to the
    // table.
    QByteArray primaryKey;
    QByteArray references = {}; // a FOREIGN KEY to the records, "ON DELETE CASCADE"
    QByteArray check = {};      // a CHECK constraint's expression, without parentheses
    QList<QByteArray> indexedColumns = {};
};

Column integerColumn(const QByteArray &name, bool withDefault = true)
{
    // Without a default both texts are empty, so neither the DDL nor the catalog line gets a
    // DEFAULT.
    return {name, "integer", false, true, withDefault ? "0" : "", withDefault ? "0" : "", false};
}

Column textColumn(const QByteArray &name)
{
    // The DDL writes the default as '' and pg_get_expr() returns it as ''::text, so both are kept.
    return {name, "text", true, true, "''", "''::text", false};
}

QList<Table> tablesFor(const FieldList &fields)
{
    QList<Table> tables;
    // Columns given only a name and a type, like name here, take the struct's defaults: NOT NULL,
    // no collation, no default.
    tables.append({"fields",
                   {integerColumn("no", false), {"name", "text"}, integerColumn("type", false),
                    integerColumn("length", false), integerColumn("indexed", false)},
                   "no",
                   {},
                   {},
                   {}});
    // The CHECK on the key admits only id 1, so store_info holds at most one row.
    tables.append({"store_info",
                   {integerColumn("id", false), integerColumn("application", false), integerColumn("format", false),
                    {"generation", "bigint"}},
                   "id",
                   {},
                   "id = 1",
                   {}});
    // Ordinary fields become columns of records. Each large field gets a table of its own, keyed
    // by the record's rid and emptied with it through ON DELETE CASCADE.
    Table records{"records", {{"rid", "bigint"}}, "rid", {}, {}, {}};
    // Made after the records, whose rows theirs refer to.
    QList<Table> large;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        if (isLargeField(f.type)) {
            // A memo's value is C-collated text, any other large field bytea; both NOT NULL.
            const Column value = f.type == FieldType::Memo ? Column{"v", "text", true} : Column{"v", "bytea"};
            large.append({largeTableFor(i), {{"rid", "bigint"}, value}, "rid", "records(rid)", {}, {}});
            continue;
        }
        switch (f.type) {
        case FieldType::Text:
            records.columns.append(textColumn(columnFor(i)));
            break;
        case FieldType::DateTime:
            // Date and time is the only nullable field column here, and it has no default.
            records.columns.append({columnFor(i), "text", true, false});
            break;
        default:
            records.columns.append(integerColumn(columnFor(i)));
            break;
        }
        // Each indexed field gets a btree named records_ followed by its column.
        if (f.indexed)
            records.indexedColumns.append(columnFor(i));
    }
    records.columns.append(integerColumn("del"));
    tables.append(records);
    // This order becomes the order of CREATE TABLE statements, so records exists before the tables
    // that refer to it.
    tables.append(large);
    tables.append({DeletionLog::TableName,
                   {{"id", "bigint", false, true, {}, {}, true},
                    {"time", "text"},
                    {"path", "text"},
                    integerColumn("count", false),
                    {"names", "text[]"}},
                   "id",
                   {},
                   {},
                   {}});
    return tables;
}

// Tables a database may hold or lack: made when first needed.
QList<Table> optionalTables()
{
    // attempts defaults to 0, written that way and shown that way; id is an identity, so inserts
    // leave it out.
    return {{"send_queue",
             {{"id", "bigint", false, true, {}, {}, true},
              {"job", "bigint"},
              {"object", "bytea"},
              {"attempts", "bigint", false, true, "0", "0"}},
             "id",
             {},
             {},
             {}}};
}

// The catalog query's lines for the schema "public": its relations, the
// columns of its tables, their indexes and constraints, and whatever could
// make a statement on them do something else (triggers, rules, row policies,
// tables inheriting from them).
constexpr char CatalogSql[] = R"(
SELECT 'relation ' || c.relname || ' ' || c.relkind::text
  FROM pg_catalog.pg_class c WHERE c.relnamespace = 'public'::regnamespace
UNION ALL
SELECT 'column ' || c.relname || '.' || a.attname || ' ' || pg_catalog.format_type(a.atttypid, a.atttypmod)
       || coalesce(' COLLATE ' || pg_catalog.quote_ident(co.collname), '')
       || CASE WHEN a.attnotnull THEN ' NOT NULL' ELSE '' END
       || coalesce(' DEFAULT ' || pg_catalog.pg_get_expr(d.adbin, d.adrelid), '')
       || CASE WHEN a.attidentity <> '' THEN ' IDENTITY ' || a.attidentity::text ELSE '' END
       || CASE WHEN a.attgenerated <> '' THEN ' GENERATED' ELSE '' END
  FROM pg_catalog.pg_attribute a
  JOIN pg_catalog.pg_class c ON c.oid = a.attrelid
  LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
  LEFT JOIN pg_catalog.pg_collation co ON co.oid = a.attcollation AND co.collname <> 'default'
 WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'm', 'f')
   AND a.attnum > 0 AND NOT a.attisdropped
UNION ALL
SELECT 'index ' || pg_catalog.pg_get_indexdef(i.indexrelid)
  FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indrelid
 WHERE c.relnamespace = 'public'::regnamespace
UNION ALL
SELECT 'constraint ' || c.relname || '.' || k.conname || ' ' || pg_catalog.pg_get_constraintdef(k.oid)
  FROM pg_catalog.pg_constraint k JOIN pg_catalog.pg_class c ON c.oid = k.conrelid
 WHERE c.relnamespace = 'public'::regnamespace
UNION ALL
SELECT 'trigger ' || c.relname || '.' || t.tgname
  FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid
 WHERE c.relnamespace = 'public'::regnamespace AND NOT t.tgisinternal
UNION ALL
SELECT 'rule ' || c.relname || '.' || r.rulename
  FROM pg_catalog.pg_rewrite r JOIN pg_catalog.pg_class c ON c.oid = r.ev_class
 WHERE c.relnamespace = 'public'::regnamespace
UNION ALL
SELECT 'policy ' || c.relname || '.' || p.polname
  FROM pg_catalog.pg_policy p JOIN pg_catalog.pg_class c ON c.oid = p.polrelid
 WHERE c.relnamespace = 'public'::regnamespace
UNION ALL
SELECT 'row security ' || c.relname
  FROM pg_catalog.pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relrowsecurity
UNION ALL
SELECT 'inherited ' || c.relname || ' by ' || h.inhrelid::regclass::text
  FROM pg_catalog.pg_inherits h JOIN pg_catalog.pg_class c ON c.oid = h.inhparent
 WHERE c.relnamespace = 'public'::regnamespace
)";

// Mirrors the catalog query's column branch part for part, in the same order. For example,
// send_queue's attempts gives "column send_queue.attempts bigint NOT NULL DEFAULT 0".
QString columnLine(const Table &table, const Column &column)
{
    QByteArray line = "column " + table.name + '.' + column.name + ' ' + column.type;
    if (column.textCollation)
        line += " COLLATE \"C\"";
    if (column.notNull)
        line += " NOT NULL";
    if (!column.shownDefault.isEmpty())
        line += " DEFAULT " + column.shownDefault;
    if (column.identity)
        line += " IDENTITY a";
    return QString::fromUtf8(line);
}

// A refusal of our own.
bool refuse(DatabaseFailure *failure, const QString &why)
{
    *failure = {0, 0, why};
    // Codes 0 and 0 mark a refusal made here rather than by the server. Both helpers write through
    // failure, which must not be null, and always return false.
    return false;
}

// What the server said.
bool failed(PgConnection &connection, DatabaseFailure *failure)
{
    *failure = connection.failure();
    return false;
}

} // namespace

namespace {

QByteArray tableSql(const Table &table)
{
    // For store_info this gives "CREATE TABLE store_info(id integer PRIMARY KEY CHECK (id = 1),
    // application integer NOT NULL, format integer NOT NULL, generation bigint NOT NULL);".
    QByteArray sql = "CREATE TABLE " + table.name + '(';
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        const Column &c = table.columns.at(i);
        sql += (i > 0 ? ", " : "") + c.name + ' ' + c.type;
        if (c.textCollation)
            sql += " COLLATE \"C\"";
        if (c.identity)
            sql += " GENERATED ALWAYS AS IDENTITY";
        if (c.name == table.primaryKey)
            sql += " PRIMARY KEY";
        if (c.name == table.primaryKey && !table.references.isEmpty())
            sql += " REFERENCES " + table.references + " ON DELETE CASCADE";
        if (c.name == table.primaryKey && !table.check.isEmpty())
            sql += " CHECK (" + table.check + ')';
        if (c.notNull && c.name != table.primaryKey)
            sql += " NOT NULL";
        if (!c.defaultValue.isEmpty())
            sql += " DEFAULT " + c.defaultValue;
    }
    sql += ");\n";
    for (const QByteArray &column : table.indexedColumns)
        sql += "CREATE INDEX " + table.name + '_' + column + " ON " + table.name + '(' + column + ");\n";
    // Only the few records marked for a purge.
    if (table.name == "records")
        sql += "CREATE INDEX records_del ON records(del) WHERE del <> 0;\n";
    return sql;
}

// Uses the names PostgreSQL gives by default: table_pkey for the key and its index, table_key_fkey
// and table_key_check for the constraints, table_column_seq for an identity's sequence. These must
// keep matching what tableSql's statements produce, or check refuses every database.
QStringList catalogOf(const Table &table)
{
    QStringList lines;
    const auto add = [&lines](const QByteArray &line) { lines.append(QString::fromUtf8(line)); };
    add("relation " + table.name + " r");
    for (const Column &column : table.columns) {
        lines.append(columnLine(table, column));
        if (column.identity)
            add("relation " + table.name + '_' + column.name + "_seq S");
    }
    const QByteArray key = table.name + "_pkey";
    add("relation " + key + " i");
    add("index CREATE UNIQUE INDEX " + key + " ON public." + table.name + " USING btree (" + table.primaryKey + ')');
    add("constraint " + table.name + '.' + key + " PRIMARY KEY (" + table.primaryKey + ')');
    if (!table.references.isEmpty())
        add("constraint " + table.name + '.' + table.name + '_' + table.primaryKey + "_fkey FOREIGN KEY (" +
            table.primaryKey + ") REFERENCES " + table.references + " ON DELETE CASCADE");
    if (!table.check.isEmpty())
        add("constraint " + table.name + '.' + table.name + '_' + table.primaryKey + "_check CHECK ((" +
            table.check + "))");
    for (const QByteArray &column : table.indexedColumns) {
        const QByteArray index = table.name + '_' + column;
        add("relation " + index + " i");
        add("index CREATE INDEX " + index + " ON public." + table.name + " USING btree (" + column + ')');
    }
    if (table.name == "records") {
        add("relation records_del i");
        add("index CREATE INDEX records_del ON public.records USING btree (del) WHERE (del <> 0)");
    }
    return lines;
}

} // namespace

QByteArray createSql(const FieldList &fields)
{
    QByteArray sql;
    // Tables come in tablesFor's order; optional tables are made separately through
    // optionalTableSql.
    for (const Table &table : tablesFor(fields))
        sql += tableSql(table);
    return sql;
}

QByteArray optionalTableSql(const QByteArray &name)
{
    // An unknown name gives an empty text.
    for (const Table &table : optionalTables()) {
        if (table.name == name)
            return tableSql(table);
    }
    return {};
}

QStringList expectedCatalog(const FieldList &fields)
{
    QStringList lines;
    // Optional tables are not part of it; check strips them from the found lines before comparing.
    for (const Table &table : tablesFor(fields))
        lines += catalogOf(table);
    lines.sort();
    return lines;
}

bool readCatalog(PgConnection &connection, QStringList *lines)
{
    PgResult rows;
    if (!connection.exec(CatalogSql, {}, &rows))
        return false;
    // On a failed query lines keep what they held; on success they hold every line the query gave,
    // sorted like expectedCatalog's.
    lines->clear();
    for (int r = 0; r < rows.rows(); ++r)
        lines->append(rows.text(r, 0));
    lines->sort();
    return true;
}

bool create(PgConnection &connection, const FieldList &fields, DatabaseFailure *failure)
{
    // A bad field list is refused before any statement reaches the server.
    if (const QString bad = RecordStorage::validateFields(fields); !bad.isEmpty())
        return refuse(failure, bad);
    if (!connection.exec("BEGIN"))
        return failed(connection, failure);
    // refuse or failed has already written *failure when undo runs, and undo keeps that reason
    // across the rollback. Every call passes it false.
    auto undo = [&](bool ok) {
        const DatabaseFailure why = *failure;
        connection.exec("ROLLBACK");
        *failure = why;
        return ok;
    };
    // Two rooms making the layout at once: the second finds the first's.
    PgResult present;
    // The advisory lock is released by COMMIT or ROLLBACK. The count covers every relation in the
    // schema, indexes and sequences included, so anything at all there refuses.
    if (!connection.exec("SELECT pg_catalog.pg_advisory_xact_lock($1)", {WriterLock}) ||
        !connection.exec("SELECT count(*) FROM pg_catalog.pg_class WHERE relnamespace = 'public'::regnamespace", {},
                         &present))
        return undo(failed(connection, failure));
    if (present.integer(0, 0) != 0)
        return undo(refuse(failure, u"the database on the server is not empty"_s));
    if (!connection.execScript(createSql(fields)))
        return undo(failed(connection, failure));
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        // Fields are numbered from 1 in list order, which check reads back ORDER BY no; only text
        // fields keep their length, the rest store 0.
        if (!connection.exec("INSERT INTO fields(no, name, type, length, indexed) VALUES($1, $2, $3, $4, $5)",
                             {i + 1, f.name, int(f.type), f.type == FieldType::Text ? f.length : 0,
                              f.indexed ? 1 : 0}))
            return undo(failed(connection, failure));
    }
    // A new database starts at generation 0. If COMMIT itself fails, undo still sends ROLLBACK.
    if (!connection.exec("INSERT INTO store_info(id, application, format, generation) VALUES(1, $1, $2, 0)",
                         {RecordStorage::ApplicationId, FormatVersion}) ||
        !connection.exec("COMMIT"))
        return undo(failed(connection, failure));
    return true;
}

bool check(PgConnection &connection, FieldList *fields, qint64 *generation, DatabaseFailure *failure)
{
    QStringList found;
    if (!readCatalog(connection, &found))
        return failed(connection, failure);
    // An empty schema gets its own reason rather than "not a record database".
    if (found.isEmpty())
        return refuse(failure, QString::fromUtf16(EmptyDatabase));
    // The layout's own tables are read only once the catalog says they are
    // there and plain: a view or rule could otherwise run anything.
    if (!found.contains(u"relation store_info r"_s) || !found.contains(u"relation fields r"_s))
        return refuse(failure, u"not a record database"_s);
    PgResult info;
    if (!connection.exec("SELECT application, format, generation FROM store_info WHERE id = 1", {}, &info))
        return failed(connection, failure);
    // Exactly one row with this application's id and format version is required before the field
    // list is read.
    if (info.rows() != 1 || info.integer(0, 0) != RecordStorage::ApplicationId)
        return refuse(failure, u"not a record database"_s);
    if (info.integer(0, 1) != FormatVersion)
        return refuse(failure, u"unknown record database version"_s);
    PgResult rows;
    if (!connection.exec("SELECT name, type, length, indexed FROM fields ORDER BY no", {}, &rows))
        return failed(connection, failure);
    FieldList read;
    // The list read back must pass the same validation create applies.
    for (int r = 0; r < rows.rows(); ++r)
        read.append({rows.text(r, 0), FieldType(rows.integer(r, 1)), int(rows.integer(r, 2)), rows.integer(r, 3) != 0});
    if (!RecordStorage::validateFields(read).isEmpty())
        return refuse(failure, u"bad field list"_s);
    // An optional table counts when it is there whole, in exactly our form.
    for (const Table &table : optionalTables()) {
        const QStringList lines = catalogOf(table);
        // A table whose lines are all present is removed from found. A partial or altered one
        // stays and makes the comparison below fail.
        if (std::all_of(lines.begin(), lines.end(), [&](const QString &line) { return found.contains(line); }))
            found.removeIf([&](const QString &line) { return lines.contains(line); });
    }
    // Both lists are sorted, so any extra trigger, rule, policy, index, table or column, or any
    // missing line, refuses. fields and generation are written only after a match.
    if (found != expectedCatalog(read))
        return refuse(failure, u"the database holds tables or definitions that are not ours"_s);
    *fields = read;
    *generation = info.integer(0, 2);
    return true;
}

} // namespace ServerSchema
