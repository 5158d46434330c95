#pragma once

#include <QChar>
#include <QStringView>

// The one-character disease codes: the disease in position i (from 1) of an
// organ's list has the i-th code.
namespace CodeAlphabet {

constexpr int Size = 63;

// The code of list position `position` (1-based); a null QChar outside 1..63.
QChar codeFor(int position);

// The list position (1-based) of `code`, or 0 when it is not in the alphabet.
int positionOf(QChar code);

// Whether the code text `codes` holds any of the codes in `wanted`.
bool holdsAny(QStringView codes, QStringView wanted);

// A rule's condition on a code text: one of `anyOf` is ticked (or `anyOf`
// is empty) and none of `noneOf` is.
bool ruleApplies(QStringView codes, QStringView anyOf, QStringView noneOf);

} // namespace CodeAlphabet
