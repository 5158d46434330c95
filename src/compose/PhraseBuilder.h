#pragma once

#include "PhraseResult.h"
#include "PhraseSpec.h"

#include <QStringView>

// The impression phrase builders: one procedure over the list builders'
// tables, and the two organs whose phrases follow rules of their own.
namespace PhraseBuilder {

PhraseResult build(const PhraseSpec &spec, QStringView codes, QStringView prefix = {});

// 右肾 / 左肾; prefix "右", "左" or "双". Reports whether the ureter is normal.
PhraseResult kidney(QStringView codes, QStringView prefix);

// 颈部血管: findings of both sides merged, and the side whose arteries are normal.
PhraseResult neckVessels(QStringView codes);

} // namespace PhraseBuilder
