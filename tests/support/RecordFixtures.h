#pragma once

#include "RecordEngine.h"
#include "RecordSchema.h"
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
