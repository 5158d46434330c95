#pragma once

#include "PhraseResult.h"
#include "PhraseSpec.h"

#include <QStringView>

// The one procedure that runs every impression phrase builder.
namespace PhraseBuilder {

PhraseResult build(const PhraseSpec &spec, QStringView codes, QStringView prefix = {});

} // namespace PhraseBuilder
