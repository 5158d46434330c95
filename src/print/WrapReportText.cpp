#include "WrapReportText.h"

#include "Gbk.h"

#include <QList>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

bool isLead(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isTrail(uchar b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// One line of the result: its bytes [start, end) of the text, and whether a
// "\r\n" follows that the text does not hold there.
struct Line {
    qsizetype start;
    qsizetype end;
    bool addBreak;
};

class Wrapper {
public:
    Wrapper(const QByteArray &text, int width) : m_s(text), m_width(qMax(width, 1)) {}

    QList<Line> lines()
    {
        QList<Line> out;
        qsizetype p = 0;
        while (m_s.size() - p > m_width) {
            const qsizetype e = lineLength(p);
            out.append({p, p + e, p + e < m_s.size() && !endsWithBreak(p, e)});
            p += e;
        }
        if (p < m_s.size() || out.isEmpty())
            out.append({p, m_s.size(), false});
        return out;
    }

private:
    uchar at(qsizetype i) const { return i < m_s.size() ? uchar(m_s.at(i)) : 0; }

    int charLength(qsizetype i) const { return i + 1 < m_s.size() && isLead(at(i)) && isTrail(at(i + 1)) ? 2 : 1; }

    bool isBreak(qsizetype i) const { return at(i) == '\r' && i + 1 < m_s.size() && at(i + 1) == '\n'; }

    bool endsWithBreak(qsizetype p, qsizetype e) const { return e >= 2 && isBreak(p + e - 2); }

    bool isMark(qsizetype i, int length, const QList<QByteArray> &marks) const
    {
        if (length != 2)
            return false;
        for (const QByteArray &m : marks) {
            if (at(i) == uchar(m.at(0)) && at(i + 1) == uchar(m.at(1)))
                return true;
        }
        return false;
    }

    // The number of bytes the line starting at p takes.
    qsizetype lineLength(qsizetype p) const
    {
        static const QList<QByteArray> opening = marks({u"《"_s, u"（"_s, u"“"_s, u"〈"_s, u"‘"_s});
        static const QList<QByteArray> closing =
            marks({u"》"_s, u"）"_s, u"”"_s, u"〉"_s, u"，"_s, u"。"_s, u"？"_s, u"："_s, u"’"_s, u"；"_s, u"、"_s});

        qsizetype e = 0;
        qsizetype wordStart = 0;
        bool inWord = false;
        qsizetype lastStart = 0; // where the line's last character starts
        bool ranToWidth = true;
        bool atBreak = false;
        while (e < m_width) {
            const qsizetype i = p + e;
            if (charLength(i) == 2) {
                if (e == m_width - 1) {
                    ranToWidth = false;
                    break;
                }
                lastStart = e;
                e += 2;
                inWord = false;
            } else if (isBreak(i)) {
                lastStart = e;
                e += 2;
                ranToWidth = false;
                atBreak = true;
                break;
            } else if (at(i) == ' ') {
                lastStart = e;
                e += 1;
                inWord = false;
            } else {
                if (!inWord) {
                    inWord = true;
                    wordStart = e;
                }
                lastStart = e;
                e += 1;
            }
        }
        if (atBreak)
            return e; // the line ends at the text's own break

        if (ranToWidth) {
            e = m_width;
            // A word that goes on past the width moves whole, unless it starts the line.
            const qsizetype next = p + e;
            const bool wordGoesOn = charLength(next) == 1 && at(next) != ' ' && !isBreak(next);
            if (inWord && wordStart > 0 && wordGoesOn) {
                e = wordStart;
                lastStart = previousStart(p, e);
                inWord = false;
            }
        }
        if (e == 0)
            return charLength(p);

        // An opening mark at the end moves to the next line. A closing mark
        // that would begin the next line takes the last character along, or
        // the whole ASCII word the line ends in: a unit or a number split as
        // "m" / "m" or "12." / "5" misreads. The line keeps at least one
        // character and the word it starts with.
        const int lastLength = int(e - lastStart);
        if (lastStart > 0) {
            if (isMark(p + lastStart, lastLength, opening))
                e = lastStart;
            else if (isMark(p + e, charLength(p + e), closing)) {
                const qsizetype moved = inWord ? wordStart : lastStart;
                if (moved > 0)
                    e = moved;
            }
        }
        return e;
    }

    // The start of the character that ends at `end`, walking from the line's start.
    qsizetype previousStart(qsizetype p, qsizetype end) const
    {
        qsizetype i = 0;
        qsizetype last = 0;
        while (i < end) {
            last = i;
            i += isBreak(p + i) ? 2 : charLength(p + i);
        }
        return last;
    }

    static QList<QByteArray> marks(std::initializer_list<QString> texts)
    {
        QList<QByteArray> out;
        for (const QString &t : texts)
            out.append(Gbk::encode(t));
        return out;
    }

    const QByteArray &m_s;
    const int m_width;
};

} // namespace

QByteArray WrapReportText(const QByteArray &gbk, int width)
{
    QByteArray out;
    out.reserve(gbk.size() + gbk.size() / qMax(width, 1) * 2 + 2);
    for (const Line &line : Wrapper(gbk, width).lines()) {
        out.append(gbk.constData() + line.start, line.end - line.start);
        if (line.addBreak)
            out.append("\r\n", 2);
    }
    return out;
}

QString WrapReportText(const QString &text, int width)
{
    const QByteArray gbk = Gbk::encode(text);
    // Where each GBK byte offset that starts a character begins in the text:
    // a character takes two bytes when GBK holds it, one ('?') otherwise.
    QList<qsizetype> textAt(gbk.size() + 1, -1);
    qsizetype b = 0;
    for (qsizetype i = 0; i < text.size() && b < gbk.size();) {
        textAt[b] = i;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        b += (isLead(uchar(gbk.at(b))) && b + 1 < gbk.size() && isTrail(uchar(gbk.at(b + 1)))) ? 2 : 1;
    }
    textAt[gbk.size()] = text.size();

    QString out;
    out.reserve(text.size() + text.size() / qMax(width, 1) * 2 + 2);
    for (const Line &line : Wrapper(gbk, width).lines()) {
        const qsizetype from = textAt.at(line.start);
        const qsizetype to = textAt.at(line.end);
        out.append(QStringView(text).mid(from, to - from));
        if (line.addBreak)
            out.append(u"\r\n"_s);
    }
    return out;
}
