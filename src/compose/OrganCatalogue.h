#pragma once

#include "Organ.h"

#include <QList>
#include <QPoint>

// The fixed table of the 31 organs of the quick-selection panel: the panel,
// the composers and the tests all read it.
namespace OrganCatalogue {

// All 31 organs in the order of their numbers.
const QList<Organ> &organs();

// The organ with `number` (1..31); nullptr for any other number.
const Organ *organ(int number);

// The organ whose check box is named `checkBoxName`; nullptr when none is.
const Organ *organByBoxName(const QString &checkBoxName);

// Where the disease panel of `organ` opens on the diagnosis page, given the
// position of the quick-selection group box. The tab control's own offset is
// deliberately not added.
QPoint panelPosition(const Organ &organ, QPoint groupBoxPosition);

constexpr int PanelWidth = 212;
constexpr int PanelHeight = 240;

} // namespace OrganCatalogue
