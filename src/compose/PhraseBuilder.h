#pragma once

#include "PhraseResult.h"
#include "PhraseSpec.h"

#include <QStringList>
#include <QStringView>

// The one procedure that runs every impression phrase builder.
namespace PhraseBuilder {

// `ownPhrases` (without "。") follow the built-in phrases, joined and
// prefixed as they are; each counts as a finding.
PhraseResult build(const PhraseSpec &spec, QStringView codes, QStringView prefix = {},
                   const QStringList &ownPhrases = {});

} // namespace PhraseBuilder
