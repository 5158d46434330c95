#pragma once

#include "BuilderSpec.h"

// Findings builders of the fetus, the uterus, the early pregnancy stages and
// the adnexa.
namespace ObstetricBuilders {

BuilderSpec earlyMidPregnancy();
BuilderSpec midLatePregnancy();
BuilderSpec uterus();
BuilderSpec veryEarlyPregnancy();
BuilderSpec earlyPregnancy();
BuilderSpec adnexa(); // answers "bilateral" when its text speaks of both ovaries

} // namespace ObstetricBuilders
