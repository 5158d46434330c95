/*
 * Copies the text, dropping each U+0020 and U+3000; other whitespace stays.
 */
#include "TextSpaces.h"

QString withoutSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != QChar(0x3000))
            out.append(c);
    }
    return out;
}
