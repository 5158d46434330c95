#pragma once

#include "ReportLayout.h"
#include "ReportSnapshot.h"

#include <QByteArray>
#include <QFont>
#include <QPageSize>

class QPainter;

namespace ReportPainter {

// The report face at `points`, sized in the page's units of 0.01 mm.
QFont font(int points, bool bold);

// The paper as a page size of its own (never replaced by a near standard size).
QPageSize pageSize(const ReportPaper &paper);

// Draws the page on the painter's device, whose origin must be the paper's
// top-left corner (a full page, no margins of the device's own): one unit is
// 0.01 mm, and the paper's margins are added here exactly. Any paint device
// and any thread will do.
void paint(QPainter &painter, const ReportPage &page);

} // namespace ReportPainter

// The printed page as a PDF document in memory, drawn exactly as the printer
// draws it. Callable from any thread; empty when the PDF could not be made.
QByteArray renderReportPdf(const ReportSnapshot &snapshot);
