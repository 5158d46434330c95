#pragma once

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "SearchIndex.h"

#include <QFile>
#include <QList>
#include <QString>

#include <sqlite3.h>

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
