#pragma once

#include "FieldDef.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

class SqlStatement;

// How the values of each field type are held in the file: the value an empty
// field reads as, the stored form of a written value, and the way back from a
// column. Dates are stored as sortable text, so that comparisons in SQL order
// them as dates.
namespace FieldCodec {

QVariant emptyValue(FieldType type);
// The stored form of `value`, or *ok false when it does not fit the field
// (a number out of range or not a number). Text is cut to the field's GBK length.
QVariant convertForStorage(const FieldDef &def, const QVariant &value, bool *ok);
// Binds a value returned by convertForStorage.
void bindValue(SqlStatement &stmt, int index, const FieldDef &def, const QVariant &stored);
QVariant fromColumn(const FieldDef &def, const SqlStatement &stmt, int col);
// A text field's stored UTF-8 as a string no longer than the field holds
// (a longer one came from a forged or hand-edited file and is cut as Write
// would have cut it).
QString textWithin(QByteArrayView utf8, int maxBytes);
// The stored text of a date, as conditions compare against it.
QString dateText(const QDateTime &value);
// A date read back from its stored text; invalid for a text that is none.
QDateTime dateFromText(QByteArrayView stored);

} // namespace FieldCodec
