#pragma once

#include "BuilderResult.h"
#include "BuilderSpec.h"

#include <QStringView>

// The one procedure that runs every findings builder: copy the defaults,
// apply the rules in order, join the slots and finish the text.
namespace FindingsBuilder {

BuilderResult build(const BuilderSpec &spec, QStringView codes, QStringView sideWord = {});

// The finishing steps on their own, for builders and tests.
QString finish(QString text, Finishing finishing);

} // namespace FindingsBuilder
