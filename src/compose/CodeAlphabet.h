#pragma once

#include <QChar>

// The one-character disease codes: the disease in position i (from 1) of an
// organ's list has the i-th code.
namespace CodeAlphabet {

constexpr int Size = 63;

// The code of list position `position` (1-based); a null QChar outside 1..63.
QChar codeFor(int position);

// The list position (1-based) of `code`, or 0 when it is not in the alphabet.
int positionOf(QChar code);

} // namespace CodeAlphabet
