#pragma once

#include <QList>
#include <QString>

// The value kinds a record field can hold. The numbers are stored in the file.
enum class FieldType : int { Integer = 1, Logical = 2, Text = 3, Memo = 4, DateTime = 5, Bytes = 6 };

// One field of a record layout. `length` is the declared GBK byte length of a
// text field; `indexed` asks the engine to keep an index so that conditions on
// the field do not scan the table.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int length = 0;
    bool indexed = false;

    bool operator==(const FieldDef &) const = default;
};

using FieldList = QList<FieldDef>;

// Memo and byte values are kept apart from the rows that scans read.
inline bool isLargeField(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::Bytes;
}
inline bool isNumericField(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Logical;
}
