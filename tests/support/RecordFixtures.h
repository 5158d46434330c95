#pragma once

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "SearchIndex.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <sqlite3.h>

#include <algorithm>

// Builds record tables row by row for tests: (项目索引 = position, 父项索引,
// 项目名称, icons), the way filing appends them.
struct TreeRow {
    int parent;
    QString name;
    int icon;
};

inline bool appendTreeRow(RecordEngine &engine, const TreeRow &row)
{
    const int index = engine.RecordCount();
    return engine.AddBlankRecord() && engine.Write(RecordField::项目编号, index + 1) &&
           engine.Write(RecordField::项目索引, index) && engine.Write(RecordField::父项索引, row.parent) &&
           engine.Write(RecordField::项目名称, row.name) && engine.Write(RecordField::图片索引, row.icon) &&
           engine.Write(RecordField::选中图片索引, row.icon + 1) &&
           engine.Write(RecordField::性别, row.icon == 0   ? 1
                                           : row.icon == 2 ? 2
                                                           : 0);
}

// The first column of the first row of a query, read straight from the
// file with SQLite; -1 when there is none.
inline qint64 rawInt(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    qint64 value = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Takes the search index out of a closed file, leaving it as files were
// written before the index existed.
inline bool dropSearchIndex(const QString &path)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK && SearchIndex::registerTokenizer(db);
    QList<QByteArray> drops;
    if (ok) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view')", -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            drops.append("DROP " + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + " " +
                         reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        drops.append("DROP TABLE search_index");
    }
    for (const QByteArray &sql : drops)
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Overwrites the first page of the side table of a memo or picture field
// (0-based field number) in a closed file, as a failing disk sector does: the
// file still opens, reading or changing that field's values fails.
inline bool damageSideTable(const QString &path, int field)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    qint64 page = -1, pageSize = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        const QByteArray sql =
            "SELECT rootpage FROM sqlite_schema WHERE name = '" + RecordStorage::largeTableFor(field) + "'";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            page = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    QFile f(path);
    return page > 0 && pageSize > 0 && f.open(QIODevice::ReadWrite) && f.seek((page - 1) * pageSize) &&
           f.write(QByteArray(pageSize, '\xa5')) == pageSize;
}

// Flipping bytes of a closed file where a table keeps its data, as a failing
// disk or a hand with a hex editor does: the b-tree around them stays whole,
// so SQLite's own checks see nothing.
namespace PageFlip {

// The pages of a table's b-tree, root first: from the dbstat table when
// SQLite has it, else the root page alone.
inline QList<qint64> pagesOf(const QString &path, const QByteArray &table, bool leavesOnly = false)
{
    QList<qint64> pages;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray sql = "SELECT pageno FROM dbstat WHERE name = ?1" +
                               QByteArray(leavesOnly ? " AND pagetype = 'leaf'" : "") + " ORDER BY pageno";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                pages.append(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
        if (pages.isEmpty()) {
            sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW)
                pages.append(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return pages;
}

inline qint64 pageSize(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    qint64 size = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return size;
}

// XORs `count` bytes from `offset` (from the end of the page when negative)
// of a page with random non-zero values of `seed`.
inline bool flip(const QString &path, qint64 page, int offset, int count, quint32 seed)
{
    const qint64 size = pageSize(path);
    if (size <= 0 || page < 1)
        return false;
    const qint64 at = (page - 1) * size + (offset < 0 ? size + offset : offset);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at))
        return false;
    QByteArray bytes = f.read(count);
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(c ^ char(1 + random.bounded(255)));
    return bytes.size() == count && f.seek(at) && f.write(bytes) == count;
}

// Flips `count` bytes in the middle of the stored value of one row of a
// table (its column `column`), found by its bytes on the table's pages.
inline bool flipValue(const QString &path, const QByteArray &table, const QByteArray &column, qint64 rowid, int count,
                      quint32 seed)
{
    QByteArray value;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray sql = "SELECT " + column + " FROM " + table + " WHERE rowid = ?1";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, rowid);
            if (sqlite3_step(st) == SQLITE_ROW)
                value = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    const qint64 size = pageSize(path);
    if (value.size() < count + 8 || size <= 0)
        return false;
    // A value longer than a page spills: its first bytes are on a b-tree page.
    const QByteArray probe = value.left(std::min<qint64>(value.size(), 64));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const qint64 page : pagesOf(path, table)) {
        f.seek((page - 1) * size);
        const qsizetype at = f.read(size).indexOf(probe);
        if (at >= 0) {
            f.close();
            const int middle = int(std::min<qsizetype>(probe.size(), size - at) / 2 - count / 2);
            return flip(path, page, int(at) + std::max(middle, 0), count, seed);
        }
    }
    return false;
}

// True when the index's own check finds the file's search index whole.
inline bool searchIndexPassesCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
              SearchIndex::registerTokenizer(db) &&
              sqlite3_exec(db, SearchIndex::checkSql().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace PageFlip
