#pragma once

#include "FieldDef.h"

#include <QString>

class RecordEngine;

// Field names of the record table, as stored in the file.
namespace RecordField {
inline const QString 项目编号 = QStringLiteral("项目编号");
inline const QString 项目索引 = QStringLiteral("项目索引");
inline const QString 父项索引 = QStringLiteral("父项索引");
inline const QString 图片索引 = QStringLiteral("图片索引");
inline const QString 选中图片索引 = QStringLiteral("选中图片索引");
inline const QString 展开项目 = QStringLiteral("展开项目");
inline const QString 剪切项目 = QStringLiteral("剪切项目");
inline const QString 临时操作 = QStringLiteral("临时操作");
inline const QString 复制索引 = QStringLiteral("复制索引");
inline const QString 复制父项 = QStringLiteral("复制父项");
inline const QString 项目名称 = QStringLiteral("项目名称");
inline const QString 姓名 = QStringLiteral("姓名");
inline const QString 性别 = QStringLiteral("性别");
inline const QString 年龄单位 = QStringLiteral("年龄单位");
inline const QString 年龄 = QStringLiteral("年龄");
inline const QString 地址标识 = QStringLiteral("地址标识");
inline const QString 地址 = QStringLiteral("地址");
inline const QString 送检科室 = QStringLiteral("送检科室");
inline const QString 描述 = QStringLiteral("描述");
inline const QString 诊断 = QStringLiteral("诊断");
inline const QString 备注 = QStringLiteral("备注");
inline const QString 送检医师 = QStringLiteral("送检医师");
inline const QString 检查医师 = QStringLiteral("检查医师");
inline const QString 时间 = QStringLiteral("时间");
inline const QString 图象 = QStringLiteral("图象");
} // namespace RecordField

// Icons of the record tree, in the order of its image list. A node is an
// examination exactly when its icon is MaleExamination or FemaleExamination.
enum NodeIcon : int {
    MaleExamination = 0,
    MaleExaminationSelected = 1,
    FemaleExamination = 2,
    FemaleExaminationSelected = 3,
    ClosedFolder = 4,
    ClosedFolderSelected = 5,
    OpenFolder = 6,
    OpenFolderSelected = 7,
};

inline bool isExaminationIcon(int icon)
{
    return icon == MaleExamination || icon == FemaleExamination;
}

namespace RecordSchema {

// The alias under which the workstation keeps its record database open.
inline const QString DatabaseAlias = QStringLiteral("超声库");

// The 25 fields in their order; the tree and lookup fields are indexed.
const FieldList &fields();

// Texts of the node kinds.
QString yearFolderName(int year);
QString monthFolderName(int month);
QString examinationName(int day, const QString &name);

} // namespace RecordSchema

bool CreateRecordDatabase(RecordEngine &engine, const QString &path);
