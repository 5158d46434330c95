#pragma once

#include "BuilderResult.h"
#include "BuilderSpec.h"

#include <QStringList>
#include <QStringView>

// The one procedure that runs every findings builder: copy the defaults,
// apply the rules in order, join the slots and finish the text.
namespace FindingsBuilder {

// `ownSentences` (each closed with "。") follow the slots inside the finished
// part, as a rule's added text would; a text that replaces the whole output
// leaves them out, as it leaves out every slot. One that speaks of CDFI
// answers yes.
BuilderResult build(const BuilderSpec &spec, QStringView codes, QStringView sideWord = {},
                    const QStringList &ownSentences = {});

// The finishing steps on their own, for builders and tests.
QString finish(QString text, Finishing finishing);

} // namespace FindingsBuilder
