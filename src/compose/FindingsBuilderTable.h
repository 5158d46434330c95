#pragma once

#include "BuilderResult.h"
#include "BuilderSpec.h"

#include <QStringList>
#include <QStringView>

#include <optional>

// The findings builder of each organ kind; both members of a pair share one.
namespace FindingsBuilderTable {

// The builder of organ `organ`, or nullptr for the organs without a
// disease list (测排卵 and the effusions).
const BuilderSpec *forOrgan(int organ);

// Runs the organ's builder, with the department's own sentences of the
// ticked codes (see FindingsBuilder::build); no result when the organ has no
// builder.
std::optional<BuilderResult> build(int organ, QStringView codes, QStringView sideWord = {},
                                   const QStringList &ownSentences = {});

} // namespace FindingsBuilderTable
