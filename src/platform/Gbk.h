#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936) conversion and byte measure. Texts live as QString inside
// the program; wherever a length, a width or a limit is counted in bytes, or a
// settings file that clinics carry over from their earlier workstations is
// read, GBK is the measure.
namespace Gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Bytes that are not valid GBK become U+FFFD, one per byte.
QString decode(const QByteArray &bytes);
// Number of bytes the text takes in GBK.
int byteLength(const QString &text);
// The longest prefix of text whose GBK form fits in maxBytes, never splitting a character.
QString truncateToBytes(const QString &text, int maxBytes);

// The same for GB18030, GBK's superset that holds every Unicode character:
// GBK text has the same bytes in both, and the characters GBK lacks take four
// bytes. Only a lone surrogate becomes '?'. Bytes that are not valid GB18030
// become U+FFFD, one per byte.
QByteArray encodeGb18030(const QString &text);
QString decodeGb18030(const QByteArray &bytes);
QString truncateToGb18030Bytes(const QString &text, int maxBytes);

} // namespace Gbk
