#pragma once

#include "BuilderResult.h"
#include "BuilderSpec.h"

#include <QStringView>

#include <optional>

// The findings builder of each organ kind; both members of a pair share one.
namespace FindingsBuilderTable {

// The builder of organ `organ`, or nullptr while that organ has none.
const BuilderSpec *forOrgan(int organ);

// Runs the organ's builder; no result when the organ has no builder.
std::optional<BuilderResult> build(int organ, QStringView codes, QStringView sideWord = {});

} // namespace FindingsBuilderTable
