/*
 * Converts between 1-based list positions and one-character disease codes through one fixed
 * alphabet, and tests a ticked code text against rule conditions, reading every condition string
 * as a set of single codes.
 */
#include "CodeAlphabet.h"

namespace CodeAlphabet {

namespace {
// "ι" and "κ" are left out on purpose: the Greek part skips them.
constexpr QStringView alphabet = u"abcdefghijklmnopqrstuvwxyz0123456789~!@#$%^&*-=_+<>/\\αβγδεζηθλμ";
// Stops the build unless the alphabet length equals Size, so codeFor and positionOf agree on the
// range 1..Size.
static_assert(alphabet.size() == Size);
} // namespace

QChar codeFor(int position)
{
    if (position < 1 || position > Size)
        return {};
    return alphabet.at(position - 1);
}

int positionOf(QChar code)
{
    const auto index = alphabet.indexOf(code);
    return index < 0 ? 0 : static_cast<int>(index) + 1;
}

bool holdsAny(QStringView codes, QStringView wanted)
{
    for (QChar code : wanted) {
        if (codes.contains(code))
            return true;
    }
    return false;
}

bool ruleApplies(QStringView codes, QStringView anyOf, QStringView noneOf)
{
    // An empty anyOf always passes, and an empty noneOf never blocks.
    return (anyOf.isEmpty() || holdsAny(codes, anyOf)) && !holdsAny(codes, noneOf);
}

} // namespace CodeAlphabet
