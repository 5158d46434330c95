#pragma once

#include <QByteArray>
#include <QString>

// Breaks a report text into lines of at most `width` GBK bytes with Chinese
// line-breaking rules: a double-byte character is never split, existing
// "\r\n" breaks are kept, an ASCII word that crosses the width moves to the
// next line whole unless it starts the line, an opening mark never ends a
// line and a closing mark never begins one (it takes the character or the
// ASCII word before it along, never part of either). Every line takes at
// least one character, so no text can keep the wrapping from ending.

// The text as GBK bytes; character boundaries come from the GBK lead bytes.
QByteArray WrapReportText(const QByteArray &gbk, int width);
// The same breaks, measured on the text's GBK form; characters GBK cannot
// hold count as one byte and are kept as they are.
QString WrapReportText(const QString &text, int width);
