#pragma once

#include "ReportLayout.h"
#include "ReportSnapshot.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPageSize>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace ReportPainter {

// The report face at `points`, sized in the page's units of 0.01 mm.
QFont font(int points, bool bold);

// The paper as a page size of its own (never replaced by a near standard size).
QPageSize pageSize(const ReportPaper &paper);

// The sheets the page takes, measured with the device's fonts: each
// particular cut between characters where it would reach the next caption,
// and a section text that does not end above the next heading continued on
// further sheets, which repeat the particulars row and the headings and
// carry the page number. A page that fits stays one sheet, as laid out.
QList<ReportPage> sheets(const ReportPage &page, const QPaintDevice *device);

// Draws one sheet on the painter's device, whose origin must be the paper's
// top-left corner (a full page, no margins of the device's own): one unit is
// 0.01 mm, and the paper's margins are added here exactly. Any paint device
// and any thread will do.
void paint(QPainter &painter, const ReportPage &sheet);

// Draws every sheet of the page, starting a new page of the device for each
// after the first; false when the device would not start one.
bool paintSheets(QPainter &painter, QPagedPaintDevice &device, const ReportPage &page);

} // namespace ReportPainter

// The printed page as a PDF document in memory, drawn exactly as the printer
// draws it. Callable from any thread; empty when the PDF could not be made.
QByteArray renderReportPdf(const ReportSnapshot &snapshot);
