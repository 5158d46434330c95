/*
 * Holds the record table's fixed field list and the texts used to name year, month and examination
 * nodes, and creates a database file from that list through RecordEngine. The list is built once,
 * in a function-local static, and every caller gets a reference to that one object. Its order is
 * its meaning: storage numbers the columns by position.
 */
#include "RecordSchema.h"

#include "RecordEngine.h"

using namespace Qt::StringLiterals;

namespace RecordSchema {

const FieldList &fields()
{
    using namespace RecordField;
    // Order fixes each field's column or side-table number in the file, so inserting or reordering
    // entries changes the layout of new files. Only the first three fields are indexed.
    static const FieldList list = {
        {项目编号, FieldType::Integer, 0, true},
        {项目索引, FieldType::Integer, 0, true},
        {父项索引, FieldType::Integer, 0, true},
        {图片索引, FieldType::Integer, 0, false},
        {选中图片索引, FieldType::Integer, 0, false},
        {展开项目, FieldType::Logical, 0, false},
        {剪切项目, FieldType::Logical, 0, false},
        {临时操作, FieldType::Logical, 0, false},
        {复制索引, FieldType::Text, 20, false},
        {复制父项, FieldType::Text, 20, false},
        {项目名称, FieldType::Text, 30, false},
        {姓名, FieldType::Text, 30, false},
        {性别, FieldType::Integer, 0, false},
        {年龄单位, FieldType::Integer, 0, false},
        {年龄, FieldType::Text, 20, false},
        {地址标识, FieldType::Integer, 0, false},
        {地址, FieldType::Text, 40, false},
        {送检科室, FieldType::Text, 30, false},
        {描述, FieldType::Memo, 0, false},
        {诊断, FieldType::Memo, 0, false},
        {备注, FieldType::Memo, 0, false},
        {送检医师, FieldType::Text, 30, false},
        {检查医师, FieldType::Text, 30, false},
        {时间, FieldType::DateTime, 0, false},
        {图象, FieldType::Bytes, 0, false},
    };
    return list;
}

QString yearFolderName(int year)
{
    return QString::number(year) + u"年"_s;
}

QString monthFolderName(int month)
{
    return QString::number(month) + u"月"_s;
}

QString examinationName(int day, const QString &name)
{
    // examinationName(5, n) gives "5—" followed by n.
    return QString::number(day) + u"—"_s + name;
}

} // namespace RecordSchema

// Passes the fixed field list to the engine's Create and returns its result unchanged.
bool CreateRecordDatabase(RecordEngine &engine, const QString &path)
{
    return engine.Create(path, RecordSchema::fields());
}
