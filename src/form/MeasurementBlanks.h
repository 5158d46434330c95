#pragma once

#include <QList>
#include <QStringView>

// The places in a report text where a measurement is still to be typed: in
// front of a unit with no number before it ("双顶径mm", both blanks of
// "大小mmXmm", "Vmaxcm/s", "胎心次/分", "狭窄程度约%", "孕周天", "月经第天").
// A place is the position of the unit's first character, where the number goes.
namespace MeasurementBlanks {

// Every blank, in ascending order.
QList<int> find(QStringView text);
// The first blank after `position`, or -1.
int next(QStringView text, int position);
// The last blank before `position`, or -1.
int previous(QStringView text, int position);

} // namespace MeasurementBlanks
