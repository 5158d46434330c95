#pragma once

#include "PhraseResult.h"
#include "PhraseSpec.h"

#include <QStringView>

// The impression phrase builder of each organ kind.
namespace PhraseTables {

// The list builder of organ `organ`; nullptr for the kidneys and the neck
// vessels, whose phrases follow rules of their own, and for organs without
// a list.
const PhraseSpec *listFor(int organ);

// Runs the phrase builder of organ `organ` with the side prefix `prefix`.
PhraseResult build(int organ, QStringView codes, QStringView prefix = {});

} // namespace PhraseTables
