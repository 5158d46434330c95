// Stand-in until the shared helper lands on main: counts a non-ASCII BMP
// character as two bytes, which is what GBK does for every character it holds.
#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Gbk {

QByteArray encode(const QString &text)
{
    QStringEncoder enc("GB18030");
    return enc.isValid() ? QByteArray(enc(text)) : text.toLocal8Bit();
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder dec("GB18030");
    return dec.isValid() ? QString(dec(bytes)) : QString::fromLocal8Bit(bytes);
}

int byteLength(const QString &text)
{
    int n = 0;
    for (QChar ch : text)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}

QString truncateToBytes(const QString &text, int maxBytes)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int w = text.at(i).unicode() < 0x80 ? 1 : 2;
        if (n + w > maxBytes)
            return text.left(i);
        n += w;
    }
    return text;
}

} // namespace Gbk
