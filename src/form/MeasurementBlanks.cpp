#include "MeasurementBlanks.h"

using namespace Qt::StringLiterals;

namespace {

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == u'.' || c == u'．';
}

bool isSpace(QChar c)
{
    return c == u' ' || c == QChar(0x3000) || c == u'\t';
}

// The character before `position` that is not a space; a null QChar at the start.
QChar before(QStringView text, qsizetype position)
{
    while (position > 0 && isSpace(text.at(position - 1)))
        --position;
    return position > 0 ? text.at(position - 1) : QChar();
}

QChar at(QStringView text, qsizetype position)
{
    return position < text.size() ? text.at(position) : QChar();
}

// Units after which only a number can be missing. "cm/s" comes before "cm"
// only for clarity: both start at the same place.
constexpr QStringView units[] = {u"cm/s", u"mm", u"cm", u"ml", u"次/分", u"%"};

bool isBlank(QStringView text, qsizetype position)
{
    const QChar previous = before(text, position);
    if (isNumberChar(previous))
        return false;
    const QStringView rest = text.mid(position);
    for (QStringView unit : units) {
        if (rest.startsWith(unit))
            return true;
    }
    // "周" and "天" are units only in "孕周天" and "第天": elsewhere they are
    // words (周边, 停经孕周, 天然).
    if (rest.startsWith(u'周')) {
        const QChar following = at(text, position + 1);
        return following == u'天' || following.isDigit();
    }
    if (rest.startsWith(u'天'))
        return previous == u'第' || previous == u'周';
    return false;
}

} // namespace

namespace MeasurementBlanks {

QList<int> find(QStringView text)
{
    QList<int> blanks;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isBlank(text, i))
            blanks.append(int(i));
    }
    return blanks;
}

int next(QStringView text, int position)
{
    for (qsizetype i = std::max(position + 1, 0); i < text.size(); ++i) {
        if (isBlank(text, i))
            return int(i);
    }
    return -1;
}

int previous(QStringView text, int position)
{
    for (qsizetype i = std::min<qsizetype>(position, text.size()) - 1; i >= 0; --i) {
        if (isBlank(text, i))
            return int(i);
    }
    return -1;
}

} // namespace MeasurementBlanks
