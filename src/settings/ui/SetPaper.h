#pragma once

#include "PageContext.h"

#include <QString>

// Chooses the paper reports print on, for the print button's paper menu and
// the settings page alike: the process-wide value, the settings file, the
// settings page's paper list and the hint line all follow. False when the
// settings file refused the change (the user has been told); the paper is
// used for this session all the same.
bool SetPaper(const PageContext &context, bool a4);

// The hint line's words about the paper the report prints on.
QString paperHint(bool a4);
