#pragma once

#include "BuilderSpec.h"

// Findings builders of the abdominal, urinary and male organs.
namespace AbdominalBuilders {

BuilderSpec stomach();
BuilderSpec liver();
BuilderSpec gallbladder();
BuilderSpec pancreas();
BuilderSpec spleen();
BuilderSpec kidney(); // side word "右" or "左"
BuilderSpec bladder();
BuilderSpec prostate();
BuilderSpec testis(); // side word "右", "左" or "双"
BuilderSpec appendix();
BuilderSpec bowel();

} // namespace AbdominalBuilders
