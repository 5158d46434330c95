/*
 * Decodes texts from DICOM datasets and formats names, sex, age, dates and times for display. A
 * Decoder checks the declared character set against the supported list once and builds the
 * toolkit's converter for it. decode then passes pure ASCII through unchanged and sends everything
 * else through that converter. The other functions work on strings that are already decoded.
 */
#include "DicomText.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcspchrs.h>

using namespace Qt::StringLiterals;

namespace DicomText {

const QStringList &supportedCharacterSets()
{
    static const QStringList sets = {u"ISO_IR 192"_s,     u"GB18030"_s,        u"GBK"_s,
                                     u"ISO 2022 IR 58"_s, u"ISO_IR 100"_s,     u"ISO 2022 IR 100"_s,
                                     u"ISO_IR 6"_s,       u"ISO 2022 IR 6"_s};
    return sets;
}

Decoder::Decoder(const QByteArray &declared) : m_declared(QString::fromLatin1(declared).trimmed())
{
    // Every value of a multi-valued set must be known; an empty first value
    // means the default repertoire.
    const QStringList values = m_declared.split(u'\\');
    // Starts true, and any unknown value turns it false; "\ISO 2022 IR 58" is supported, because
    // its empty first value stands for the default repertoire.
    m_supported = true;
    for (int i = 0; i < values.size(); ++i) {
        const QString v = values.at(i).trimmed();
        if (!(v.isEmpty() && i == 0) && !supportedCharacterSets().contains(v))
            m_supported = false;
    }
    // With an empty declaration there is no converter: only ASCII decodes, and any other bytes
    // give a null string.
    if (!m_supported || m_declared.isEmpty())
        return;
    m_converter = std::make_unique<DcmSpecificCharacterSet>();
    // The toolkit gets the raw bytes, not the trimmed m_declared; if it refuses them, the set is
    // marked unsupported as well.
    if (m_converter->selectCharacterSet(OFString(declared.constData(), size_t(declared.size()))).bad()) {
        m_converter.reset();
        m_supported = false;
    }
}

Decoder::~Decoder() = default;

QString Decoder::decode(const QByteArray &raw, const char *delimiters) const
{
    bool ascii = true;
    for (const char c : raw) {
        // ESC (0x1b) starts an ISO 2022 escape, so text containing it needs the converter even
        // though every byte is below 0x80.
        if (static_cast<unsigned char>(c) >= 0x80 || c == 0x1b) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(raw);
    if (!m_converter)
        return {};
    OFString out;
    if (m_converter->convertString(raw.constData(), size_t(raw.size()), out, delimiters).bad())
        return {};
    QString text = QString::fromUtf8(out.c_str(), qsizetype(out.length()));
    // A replacement character means the conversion lost bytes, so the value is treated as
    // unreadable.
    if (text.contains(QChar::ReplacementCharacter))
        return {};
    return text;
}

QString displayName(const QString &personName)
{
    const QStringList groups = personName.split(u'=');
    // Takes the second, ideographic group when it has text, else the first: "A^B=甲^乙" gives "甲乙".
    QString chosen = groups.size() > 1 && !groups.at(1).trimmed().isEmpty() ? groups.at(1) : groups.at(0);
    QStringList parts;
    for (const QString &p : chosen.split(u'^')) {
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    }
    bool chinese = false;
    for (const QChar c : std::as_const(chosen)) {
        // Any character from U+2E80 up counts as CJK and makes the parts join without a space.
        if (c.unicode() >= 0x2e80)
            chinese = true;
    }
    // Family and given name only: prefixes, suffixes and middle names of
    // foreign names are kept in order after them.
    return parts.join(chinese ? QString() : u" "_s);
}

QString sexText(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == u"M"_s)
        return u"男"_s;
    if (c == u"F"_s)
        return u"女"_s;
    return {};
}

Age ageAt(const QDate &birth, const QDate &examination)
{
    Age age;
    if (!birth.isValid() || !examination.isValid() || birth > examination)
        return age;
    // Counts calendar months and drops one if the birth day of the month has not yet been reached:
    // born on the 15th and examined on the 14th twelve months later gives 11 months.
    int months = (examination.year() - birth.year()) * 12 + examination.month() - birth.month();
    if (examination.day() < birth.day())
        --months;
    if (months >= 12) {
        age.value = months / 12;
        age.unit = u"岁"_s;
    } else if (months >= 1) {
        age.value = months;
        age.unit = u"月"_s;
    } else {
        // Under one month the age is the exact day count, which is 0 on the day of birth.
        age.value = int(birth.daysTo(examination));
        age.unit = u"天"_s;
    }
    return age;
}

QDate parseDate(const QString &da)
{
    const QString t = da.trimmed();
    // Only the 8-digit form is accepted; anything else, such as a range, gives an invalid date.
    if (t.size() != 8)
        return {};
    return QDate::fromString(t, u"yyyyMMdd"_s);
}

QString timeText(const QString &tm)
{
    const QString t = tm.trimmed();
    // Needs at least HHMM, and seconds or fractions after it are ignored; a colon form such as
    // "10:30" fails the number check on ":3".
    if (t.size() < 4)
        return {};
    bool okH = false, okM = false;
    const int h = t.left(2).toInt(&okH);
    const int m = t.mid(2, 2).toInt(&okM);
    if (!okH || !okM || h > 23 || m > 59)
        return {};
    return QString::asprintf("%02d:%02d", h, m);
}

} // namespace DicomText
