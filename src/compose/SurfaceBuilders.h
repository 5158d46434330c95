#pragma once

#include "BuilderSpec.h"

// Findings builders of the heart, the neck vessels, the eyes, the thyroid,
// the breasts and the body surface.
namespace SurfaceBuilders {

BuilderSpec heart();
BuilderSpec neckVessels(); // two paragraphs, each followed by a line break
BuilderSpec eye();         // side word "右" or "左"
BuilderSpec thyroid();
BuilderSpec breast(); // the composer puts "右侧" or "左侧" in front
BuilderSpec bodySurface();

} // namespace SurfaceBuilders
