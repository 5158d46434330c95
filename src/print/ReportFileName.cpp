#include "ReportFileName.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace ReportFileName {

namespace {

bool dropped(char32_t c)
{
    // Control characters (C0, DEL, C1), the line and paragraph separators,
    // and format characters (U+202E and the other bidirectional controls,
    // zero-width spaces and joiners, the byte-order mark, the soft hyphen).
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
        return true;
    if (QChar::category(c) == QChar::Other_Format)
        return true;
    return c < 0x10000 && QChar(char16_t(c)).isSurrogate(); // a lone half of a pair
}

} // namespace

QString fromPatientName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (!dropped(code))
                out += QStringView(name).sliced(i, 2);
            i += 2;
            continue;
        }
        if (!dropped(c.unicode()) && !u"/\\:*?\"<>| \u3000"_s.contains(c))
            out += c;
        ++i;
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    if (out.size() > MaxUnits) {
        // The last character boundary within the limit: an emoji, or a
        // letter with its accents, is kept whole or left out whole.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, out);
        characters.setPosition(MaxUnits);
        if (!characters.isAtBoundary())
            characters.toPreviousBoundary();
        out.truncate(std::max<qsizetype>(characters.position(), 0));
    }
    return out.isEmpty() ? u"未填姓名"_s : out;
}

} // namespace ReportFileName
