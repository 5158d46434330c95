#pragma once

#include <QString>

class SelectionState;

// The remarks that "快速备注" writes: the limits of the examination, one
// wording for an obstetric examination after the first trimester and one
// for everything else.
namespace QuickRemarks {

QString obstetricRemark();
QString generalRemark();

// The obstetric remark when 早中孕 or 中晚孕 is ticked, the general one
// otherwise; the disease codes play no part.
QString remarkFor(const SelectionState &selection);

} // namespace QuickRemarks
