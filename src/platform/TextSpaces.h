#pragma once

#include <QString>

// The ASCII space and the ideographic space (U+3000) removed wherever they
// stand, as names, ages, addresses, departments and doctors are stored,
// compared and searched.
QString withoutSpaces(const QString &text);
