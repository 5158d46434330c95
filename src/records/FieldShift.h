#pragma once

#include "Condition.h"

#include <QString>

#include <optional>

// A number field moved by `delta` in many records at once; with `onlyIf`, only
// in the records where that clause holds as well. Renumbering after a
// deletion moves 项目索引 of every later record, and 父项索引 of those whose
// parent moved too.
struct FieldShift {
    QString field;
    qint64 delta = 0;
    std::optional<Condition::Clause> onlyIf;
};
