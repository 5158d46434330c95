#include "FieldCodec.h"

#include "Gbk.h"
#include "SqlStatement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace FieldCodec {

namespace {
const auto DateFormat = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;
} // namespace

// A stored text longer than its field holds came from somewhere else than
// Write (a forged or hand-edited file); cut it as Write would have, without
// first decoding megabytes that no one will see. A character takes at least
// one GBK byte and at most four UTF-8 bytes, and never more GBK bytes than
// UTF-8 bytes.
QString textWithin(QByteArrayView utf8, int maxBytes)
{
    if (utf8.size() <= maxBytes)
        return QString::fromUtf8(utf8);
    qsizetype end = std::min<qsizetype>(utf8.size(), qsizetype(maxBytes) * 4);
    while (end > 0 && end < utf8.size() && (quint8(utf8.at(end)) & 0xc0) == 0x80)
        --end; // not inside a character
    return Gbk::truncateToBytes(QString::fromUtf8(utf8.first(end)), maxBytes);
}

QString dateText(const QDateTime &value)
{
    return value.toString(DateFormat);
}

namespace {

// The digits at [from, from + count), or -1 when any is no digit.
int digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QDateTime dateFromText(QByteArrayView stored)
{
    // Far longer than any date we write: not one of ours.
    if (stored.size() > 64)
        return QDateTime();
    if (stored.size() == DateFormat.size()) {
        // What dateText() writes, yyyy-MM-ddTHH:mm:ss.zzz, is read field by
        // field: a search reads hundreds of thousands of them.
        auto at = [&](qsizetype i, char c) { return stored[i] == c; };
        const int parts[] = {digitsAt(stored, 0, 4),  digitsAt(stored, 5, 2),  digitsAt(stored, 8, 2),
                             digitsAt(stored, 11, 2), digitsAt(stored, 14, 2), digitsAt(stored, 17, 2),
                             digitsAt(stored, 20, 3)};
        if (at(4, '-') && at(7, '-') && at(10, 'T') && at(13, ':') && at(16, ':') && at(19, '.') &&
            std::all_of(std::begin(parts), std::end(parts), [](int v) { return v >= 0; })) {
            const QDate date(parts[0], parts[1], parts[2]);
            const QTime time(parts[3], parts[4], parts[5], parts[6]);
            if (date.isValid() && time.isValid())
                return QDateTime(date, time);
        }
        // Other ISO 8601 forms of the same length (a 24:00 end of day).
        const QDateTime iso = QDateTime::fromString(QString::fromLatin1(stored), Qt::ISODateWithMs);
        if (iso.isValid() && iso.timeSpec() == Qt::LocalTime)
            return iso;
    }
    return QDateTime::fromString(QString::fromUtf8(stored), DateFormat);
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
    case FieldType::Text: {
        const QByteArrayView utf8 = stmt.columnUtf8(col);
        return utf8.data() ? textWithin(utf8, def.length) : QString();
    }
    case FieldType::Memo:
        return stmt.columnText(col);
    case FieldType::DateTime: {
        const QByteArrayView utf8 = stmt.columnUtf8(col);
        return utf8.data() ? dateFromText(utf8) : QDateTime();
    }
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
