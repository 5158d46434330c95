#pragma once

#include "RecordEngine.h"
#include "RecordSchema.h"

#include <QString>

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
