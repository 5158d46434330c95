#include "FieldCodec.h"

#include "Gbk.h"
#include "SqlStatement.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace FieldCodec {

namespace {
const auto DateFormat = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;
} // namespace

QString dateText(const QDateTime &value)
{
    return value.toString(DateFormat);
}

QVariant emptyValue(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return 0;
    case FieldType::Logical:
        return false;
    case FieldType::Text:
    case FieldType::Memo:
        return QString();
    case FieldType::DateTime:
        return QDateTime();
    case FieldType::Bytes:
        return QByteArray();
    }
    return {};
}

QVariant fromColumn(const FieldDef &def, const SqlStatement &stmt, int col)
{
    switch (def.type) {
    case FieldType::Integer:
        return int(stmt.columnInt(col));
    case FieldType::Logical:
        return stmt.columnInt(col) != 0;
    case FieldType::Text:
    case FieldType::Memo:
        return stmt.columnText(col);
    case FieldType::DateTime:
        return stmt.columnIsNull(col) ? QDateTime() : QDateTime::fromString(stmt.columnText(col), DateFormat);
    case FieldType::Bytes:
        return stmt.columnBlob(col);
    }
    return {};
}

QVariant convertForStorage(const FieldDef &def, const QVariant &value, bool *ok)
{
    *ok = true;
    switch (def.type) {
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::Bool)
            return int(value.toBool());
        const double d = value.toDouble(ok);
        if (!*ok || !std::isfinite(d) || d > std::numeric_limits<qint32>::max() ||
            d < std::numeric_limits<qint32>::min()) {
            *ok = false;
            return {};
        }
        return qint32(d);
    }
    case FieldType::Logical:
        return value.toBool() ? 1 : 0;
    case FieldType::Text:
        return Gbk::truncateToBytes(value.toString(), def.length);
    case FieldType::Memo:
        return value.toString();
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(dateText(dt)) : QVariant();
    }
    case FieldType::Bytes:
        return value.toByteArray();
    }
    *ok = false;
    return {};
}

void bindValue(SqlStatement &stmt, int index, const FieldDef &def, const QVariant &stored)
{
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Logical:
        stmt.bindInt(index, stored.toLongLong());
        break;
    case FieldType::Text:
    case FieldType::Memo:
        stmt.bindText(index, stored.toString());
        break;
    case FieldType::DateTime:
        if (stored.isNull())
            stmt.bindNull(index);
        else
            stmt.bindText(index, stored.toString());
        break;
    case FieldType::Bytes:
        stmt.bindBlob(index, stored.toByteArray());
        break;
    }
}

} // namespace FieldCodec
