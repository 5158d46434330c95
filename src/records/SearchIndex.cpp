#include "SearchIndex.h"

#include "RecordSchema.h"
#include "SqlStatement.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace SearchIndex {

namespace {

constexpr const char *TokenizerName = "chengying_grams";
// The indexed text is one column of sections, each opened by a control
// character that tags every run of characters in it: the criterion it
// answers. Runs of the keyword section keep ASCII letters in lower case.
constexpr char NameTag = '\x01';
constexpr char ReferrerTag = '\x02';
constexpr char ExaminerTag = '\x03';
constexpr char SexTag = '\x04';
constexpr char KeywordTag = '\x1e';
// Joins the fields of the keyword section; no run of characters spans it.
constexpr char FieldBreak = '\x1f';
constexpr int LongestRun = 3;

bool isTag(char c)
{
    return c == NameTag || c == ReferrerTag || c == ExaminerTag || c == SexTag || c == KeywordTag;
}

// Bytes of the UTF-8 character starting at p; a byte that starts no valid
// character counts as one character of its own.
int characterLength(const unsigned char *p, int left)
{
    const unsigned char c = p[0];
    const int n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
    if (n > left)
        return 1;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 1;
    }
    return n;
}

// Character starts of a UTF-8 text, with its end appended.
std::vector<int> characterStarts(const QByteArray &utf8)
{
    std::vector<int> starts;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData());
    for (int i = 0; i < utf8.size(); i += characterLength(p + i, int(utf8.size()) - i))
        starts.push_back(i);
    starts.push_back(int(utf8.size()));
    return starts;
}

using EmitToken = int (*)(void *, int, const char *, int, int, int);

int tokenizerCreate(void *, const char **, int, Fts5Tokenizer **out)
{
    static char instance; // the tokenizer keeps no state
    *out = reinterpret_cast<Fts5Tokenizer *>(&instance);
    return SQLITE_OK;
}

void tokenizerDelete(Fts5Tokenizer *)
{}

// A query phrase is one token as given (its tag, then the run): the caller
// cuts criteria into runs. A document gives its tag followed by every run of
// one to three characters inside each field.
int tokenize(Fts5Tokenizer *, void *context, int flags, const char *text, int size, EmitToken emitToken)
{
    if (flags & FTS5_TOKENIZE_QUERY)
        return size > 0 ? emitToken(context, 0, text, size, 0, size) : SQLITE_OK;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    char tag = 0; // text before the first tag is not indexed
    std::vector<int> starts;
    std::string token;
    auto flush = [&](int end) {
        starts.push_back(end);
        const int count = tag ? int(starts.size()) - 1 : 0;
        for (int a = 0; a < count; ++a) {
            for (int length = 1; length <= LongestRun && a + length <= count; ++length) {
                const int from = starts[size_t(a)];
                const int to = starts[size_t(a + length)];
                token.assign(1, tag);
                token.append(text + from, size_t(to - from));
                if (tag == KeywordTag) {
                    for (char &c : token) {
                        if (c >= 'A' && c <= 'Z')
                            c = char(c - 'A' + 'a');
                    }
                }
                if (const int rc = emitToken(context, 0, token.data(), int(token.size()), from, to); rc != SQLITE_OK)
                    return rc;
            }
        }
        starts.clear();
        return SQLITE_OK;
    };
    int i = 0;
    while (i < size) {
        if (text[i] == FieldBreak || isTag(text[i])) {
            if (const int rc = flush(i); rc != SQLITE_OK)
                return rc;
            if (text[i] != FieldBreak)
                tag = text[i];
            ++i;
            continue;
        }
        starts.push_back(i);
        i += characterLength(bytes + i, size - i);
    }
    return flush(size);
}

fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &s, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(s, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(s);
    sqlite3_finalize(s);
    return api;
}

// The searched fields, each with the type the index reads it as.
struct Searched {
    const QString &name;
    FieldType type;
};
const std::vector<Searched> &keywordFields()
{
    namespace F = RecordField;
    static const std::vector<Searched> list = {
        {F::项目名称, FieldType::Text},    {F::姓名, FieldType::Text},     {F::性别, FieldType::Integer},
        {F::年龄单位, FieldType::Integer}, {F::年龄, FieldType::Text},     {F::地址标识, FieldType::Integer},
        {F::地址, FieldType::Text},        {F::送检科室, FieldType::Text}, {F::描述, FieldType::Memo},
        {F::诊断, FieldType::Memo},        {F::备注, FieldType::Memo},     {F::送检医师, FieldType::Text},
        {F::检查医师, FieldType::Text},    {F::时间, FieldType::DateTime},
    };
    return list;
}

int fieldOf(const FieldList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return i;
    }
    return -1;
}

// The date as the keyword test writes it: 2008年3月15日, then the hour with
// 时 unless it is midnight, the minutes with 分 when minutes or seconds are
// not 0, the seconds with 秒 when they are not 0. An empty date gives nothing.
QByteArray dateExpression(const QByteArray &d)
{
    auto number = [&](int from, int length) -> QByteArray {
        return "CAST(substr(" + d + ", " + QByteArray::number(from) + ", " + QByteArray::number(length) +
               ") AS INTEGER)";
    };
    return "CASE WHEN " + d + " IS NULL OR length(" + d + ") < 19 THEN '' ELSE " + number(1, 4) + " || '年' || " +
           number(6, 2) + " || '月' || " + number(9, 2) + " || '日' || CASE WHEN substr(" + d +
           ", 12, 8) = '00:00:00' THEN '' ELSE " + number(12, 2) + " || '时' || CASE WHEN substr(" + d +
           ", 15, 5) = '00:00' THEN '' ELSE " + number(15, 2) + " || '分' || CASE WHEN substr(" + d +
           ", 18, 2) = '00' THEN '' ELSE " + number(18, 2) + " || '秒' END END END END";
}

// A text's own tag characters become field breaks: no run spans them and no
// criterion holds them, so the text matches as it would without the index.
QByteArray withoutTags(QByteArray value)
{
    for (const char *tag : {"1", "2", "3", "4", "30"})
        value = QByteArray("replace(" + value + ", char(" + tag + "), char(31))");
    return value;
}

QByteArray valueOf(const FieldList &fields, const QString &name)
{
    const int field = fieldOf(fields, name);
    if (isLargeField(fields.at(field).type)) {
        const QByteArray table = RecordStorage::largeTableFor(field);
        return withoutTags("coalesce((SELECT v FROM " + table + " WHERE " + table + ".rid = records.rid), '')");
    }
    if (fields.at(field).type == FieldType::DateTime)
        return dateExpression(RecordStorage::columnFor(field));
    if (fields.at(field).type == FieldType::Text)
        return withoutTags(RecordStorage::columnFor(field));
    return RecordStorage::columnFor(field);
}

const QByteArray Columns = "t";

QByteArray insertRow(const char *rid)
{
    return "INSERT INTO search_index(rowid, " + Columns + ") SELECT rid, " + Columns +
           " FROM search_source WHERE rid = " + rid + ";";
}
QByteArray deleteRow(const char *rid)
{
    return "INSERT INTO search_index(search_index, rowid, " + Columns + ") SELECT 'delete', rid, " + Columns +
           " FROM search_source WHERE rid = " + rid + ";";
}
QByteArray trigger(const QByteArray &name, const QByteArray &when, const QByteArray &body)
{
    return "CREATE TRIGGER " + name + " " + when + " BEGIN " + body + " END";
}

// Every statement of the index, in creation order.
QList<QByteArray> statementsFor(const FieldList &fields)
{
    namespace F = RecordField;
    QList<QByteArray> values;
    QList<QByteArray> small; // columns whose change changes what is indexed
    for (const Searched &s : keywordFields()) {
        values.append(valueOf(fields, s.name));
        const int field = fieldOf(fields, s.name);
        if (!isLargeField(fields.at(field).type))
            small.append(RecordStorage::columnFor(field));
    }
    const QByteArray text = "char(1) || " + valueOf(fields, F::姓名) + " || char(2) || " +
                            valueOf(fields, F::送检医师) + " || char(3) || " + valueOf(fields, F::检查医师) +
                            " || char(4) || " + valueOf(fields, F::性别) + " || char(30) || " +
                            values.join(" || char(31) || ");
    QList<QByteArray> out;
    out.append("CREATE VIEW search_source(rid, " + Columns + ") AS SELECT rid, " + text + " FROM records");
    // No positions and no columns: the tags say where a run stands, and a
    // criterion asks only whether a record holds it.
    out.append("CREATE VIRTUAL TABLE search_index USING fts5(" + Columns +
               ", content='search_source', content_rowid='rid', tokenize='" + TokenizerName +
               "', detail='none', columnsize=0)");
    // Before a change the view still shows what was indexed, which the
    // external-content index needs to take a row out; after it, the new row.
    out.append(trigger("search_records_insert", "AFTER INSERT ON records", insertRow("new.rid")));
    out.append(trigger("search_records_delete", "BEFORE DELETE ON records", deleteRow("old.rid")));
    const QByteArray columns = "rid, " + small.join(", ");
    out.append(trigger("search_records_unindex", "BEFORE UPDATE OF " + columns + " ON records", deleteRow("old.rid")));
    out.append(trigger("search_records_reindex", "AFTER UPDATE OF " + columns + " ON records", insertRow("new.rid")));
    for (const Searched &s : keywordFields()) {
        const int field = fieldOf(fields, s.name);
        if (!isLargeField(fields.at(field).type))
            continue;
        const QByteArray table = RecordStorage::largeTableFor(field);
        const QByteArray prefix = "search_" + table;
        // INSERT OR REPLACE fires only the insert triggers: the before-trigger
        // takes out what the view shows while the old value is still there.
        out.append(trigger(prefix + "_before_insert", "BEFORE INSERT ON " + table, deleteRow("new.rid")));
        out.append(trigger(prefix + "_after_insert", "AFTER INSERT ON " + table, insertRow("new.rid")));
        out.append(trigger(prefix + "_before_update", "BEFORE UPDATE ON " + table, deleteRow("old.rid")));
        out.append(trigger(prefix + "_after_update", "AFTER UPDATE ON " + table, insertRow("new.rid")));
        out.append(trigger(prefix + "_before_delete", "BEFORE DELETE ON " + table, deleteRow("old.rid")));
        out.append(trigger(prefix + "_after_delete", "AFTER DELETE ON " + table, insertRow("old.rid")));
    }
    return out;
}

// Appends one phrase of the MATCH syntax, the tag and the run, its quotes doubled.
void appendPhrase(QString *out, char tag, const QByteArray &utf8)
{
    if (!out->isEmpty())
        *out += u" AND "_s;
    *out += u'"';
    *out += QChar(char16_t(tag));
    *out += QString::fromUtf8(utf8).replace(u'"', u"\"\""_s);
    *out += u'"';
}

} // namespace

bool registerTokenizer(sqlite3 *db)
{
    static fts5_tokenizer tokenizer = {tokenizerCreate, tokenizerDelete, tokenize};
    fts5_api *api = fts5Of(db);
    return api && api->xCreateTokenizer(api, TokenizerName, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

bool covers(const FieldList &fields)
{
    for (const Searched &s : keywordFields()) {
        const int field = fieldOf(fields, s.name);
        if (field < 0 || fields.at(field).type != s.type)
            return false;
    }
    return true;
}

QByteArray createSql(const FieldList &fields)
{
    if (!covers(fields))
        return {};
    QByteArray sql;
    for (const QByteArray &statement : statementsFor(fields))
        sql += statement + ";\n";
    return sql;
}

QByteArray rebuildSql()
{
    // Larger batches of pending runs make fewer segments to merge: twice as
    // fast at a million records. Filings are small and keep the default. The
    // segments are then merged into one while the doctor waits for the build
    // anyway: left as they are, the filing that brings their count to the
    // index's crisis level would merge them all, seconds at a million.
    return "INSERT INTO search_index(search_index, rank) VALUES('hashsize', 67108864);"
           "INSERT INTO search_index(search_index) VALUES('rebuild');"
           "INSERT INTO search_index(search_index) VALUES('optimize');"
           "INSERT INTO search_index(search_index, rank) VALUES('hashsize', 1048576)";
}

QByteArray dropSql(const FieldList &fields)
{
    if (!covers(fields))
        return {};
    // Triggers first: each names the index, which must still be there.
    QByteArray sql;
    const QList<QByteArray> statements = statementsFor(fields);
    for (const QByteArray &statement : statements) {
        if (statement.startsWith("CREATE TRIGGER "))
            sql += "DROP TRIGGER IF EXISTS " + statement.split(' ').at(2) + ";";
    }
    return sql + "DROP VIEW IF EXISTS search_source; DROP TABLE IF EXISTS search_index;";
}

bool resetStructure(sqlite3 *db, const FieldList &fields)
{
    constexpr qint64 StructureRow = 10; // where FTS5 keeps the list of its segments
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> made;
    const QByteArray create = createSql(fields);
    if (create.isEmpty())
        return false;
    QByteArray empty;
    {
        QMutexLocker lock(&mutex);
        empty = made.value(create);
        if (empty.isEmpty()) {
            sqlite3 *memory = nullptr;
            if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                registerTokenizer(memory)) {
                QByteArray base;
                for (const RecordStorage::SchemaObject &o : RecordStorage::schemaFor(fields, false))
                    base += o.sql + ";";
                if (sqlite3_exec(memory, QByteArray(base + create).constData(), nullptr, nullptr, nullptr) ==
                    SQLITE_OK) {
                    SqlStatement s(memory, "SELECT block FROM search_index_data WHERE id = ?1");
                    s.bindInt(1, StructureRow);
                    if (s.step() == SQLITE_ROW)
                        empty = s.columnBlob(0);
                }
            }
            sqlite3_close(memory);
            made.insert(create, empty);
        }
    }
    if (empty.isEmpty())
        return false;
    // The index's own tables take no writes from SQL while the connection
    // is defensive.
    int defensive = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    SqlStatement put(db, "INSERT OR REPLACE INTO search_index_data(id, block) VALUES(?1, ?2)");
    put.bindInt(1, StructureRow);
    put.bindBlob(2, empty);
    const bool ok = put.exec();
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, defensive, nullptr);
    return ok;
}

QByteArray checkSql()
{
    // Rank 0: the index alone, not compared with the records, which would
    // tokenize every record again (as long as a build).
    return "INSERT INTO search_index(search_index, rank) VALUES('integrity-check', 0)";
}

QList<RecordStorage::SchemaObject> schemaFor(const FieldList &fields)
{
    const QByteArray create = createSql(fields);
    if (create.isEmpty())
        return {};
    static QMutex mutex;
    static QHash<QByteArray, QList<RecordStorage::SchemaObject>> made;
    QMutexLocker lock(&mutex);
    if (const auto it = made.constFind(create); it != made.constEnd())
        return *it;
    // The texts SQLite keeps, FTS5's own tables included, as this SQLite makes them.
    QList<RecordStorage::SchemaObject> objects;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK && registerTokenizer(db)) {
        QByteArray base;
        for (const RecordStorage::SchemaObject &o : RecordStorage::schemaFor(fields, false))
            base += o.sql + ";";
        QList<RecordStorage::SchemaObject> before, after;
        if (sqlite3_exec(db, base.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            RecordStorage::readSchema(db, &before) &&
            sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            RecordStorage::readSchema(db, &after)) {
            for (const RecordStorage::SchemaObject &o : after) {
                if (!before.contains(o))
                    objects.append(o);
            }
        }
    }
    sqlite3_close(db);
    made.insert(create, objects);
    return objects;
}

QString matchExpression(const QList<Term> &terms, bool *exact)
{
    *exact = true;
    QString expression;
    for (const Term &term : terms) {
        QString text = term.text;
        if (text.isEmpty())
            continue;
        // A control character of the indexed text cannot be looked up.
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; }) || !text.isValidUtf16())
            return {};
        char column = 0;
        switch (term.column) {
        case Column::Name:
            column = NameTag;
            break;
        case Column::Referrer:
            column = ReferrerTag;
            break;
        case Column::Examiner:
            column = ExaminerTag;
            break;
        case Column::Sex:
            column = SexTag;
            break;
        case Column::Keyword:
            column = KeywordTag;
            for (QChar &c : text) {
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() - u'A' + u'a');
            }
            break;
        }
        const QByteArray utf8 = text.toUtf8();
        const std::vector<int> starts = characterStarts(utf8);
        const int count = int(starts.size()) - 1;
        if (count <= LongestRun) {
            appendPhrase(&expression, column, utf8);
            continue;
        }
        *exact = false;
        for (int a = 0; a + LongestRun <= count; ++a)
            appendPhrase(&expression, column,
                         utf8.mid(starts[size_t(a)], starts[size_t(a + LongestRun)] - starts[size_t(a)]));
    }
    return expression;
}

QByteArray querySql()
{
    return "SELECT rowid FROM search_index WHERE search_index MATCH ?1 ORDER BY rowid";
}

namespace {

bool needsCheck(const Term &term)
{
    return term.column != Column::Sex && int(characterStarts(term.text.toUtf8()).size()) - 1 > LongestRun;
}

// The keyword as a LIKE pattern that finds it anywhere, its wildcards taken literally.
QString likePattern(const QString &keyword)
{
    QString pattern = u"%"_s;
    for (const QChar c : keyword) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

} // namespace

QByteArray sliceQuerySql(const FieldList &fields, const QList<Term> &terms)
{
    namespace F = RecordField;
    QByteArray checks;
    int parameter = 4;
    for (const Term &term : terms) {
        if (!needsCheck(term))
            continue;
        const QByteArray at = "?" + QByteArray::number(parameter++);
        if (term.column == Column::Keyword) {
            // Field by field in the rule's order, stopping at the first that
            // holds it: most hits are in the findings, and the texts after
            // them are never read. No keyword holds a control character, so
            // none spans a tag or a line break.
            QByteArrayList fieldChecks;
            for (const Searched &searched : keywordFields()) {
                const int field = fieldOf(fields, searched.name);
                const QByteArray column = "r." + RecordStorage::columnFor(field);
                QByteArray value = column;
                if (isLargeField(fields.at(field).type)) {
                    const QByteArray table = RecordStorage::largeTableFor(field);
                    value = "(SELECT v FROM " + table + " WHERE " + table + ".rid = r.rid)";
                } else if (fields.at(field).type == FieldType::DateTime) {
                    value = dateExpression(column);
                }
                fieldChecks.append(value + " LIKE " + at + " ESCAPE '\\'");
            }
            checks += " AND (" + fieldChecks.join(" OR ") + ")";
            continue;
        }
        const QString &name = term.column == Column::Name       ? F::姓名
                              : term.column == Column::Referrer ? F::送检医师
                                                                : F::检查医师;
        checks += " AND instr(r." + RecordStorage::columnFor(fieldOf(fields, name)) + ", " + at + ") > 0";
    }
    const QByteArray joins = checks.isEmpty() ? QByteArray() : QByteArray(" JOIN records r ON r.rid = s.rowid");
    return "SELECT s.rowid FROM search_index s" + joins +
           " WHERE s.search_index MATCH ?1 AND s.rowid BETWEEN ?2 AND ?3" + checks + " ORDER BY s.rowid";
}

void bindChecks(sqlite3_stmt *statement, const QList<Term> &terms)
{
    int parameter = 4;
    for (const Term &term : terms) {
        if (!needsCheck(term))
            continue;
        const QByteArray utf8 = (term.column == Column::Keyword ? likePattern(term.text) : term.text).toUtf8();
        sqlite3_bind_text(statement, parameter++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

} // namespace SearchIndex
