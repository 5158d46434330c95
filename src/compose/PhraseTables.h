#pragma once

#include "PhraseResult.h"
#include "PhraseSpec.h"

#include <QStringList>
#include <QStringView>

// The impression phrase builder of each organ kind; both members of a pair
// share one.
namespace PhraseTables {

// The builder of organ `organ`, or nullptr for organs without a list.
const PhraseSpec *forOrgan(int organ);

// Runs the phrase builder of organ `organ` with the side prefix `prefix` and
// the department's own phrases of the ticked codes.
PhraseResult build(int organ, QStringView codes, QStringView prefix = {}, const QStringList &ownPhrases = {});

} // namespace PhraseTables
