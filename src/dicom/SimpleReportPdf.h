#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Makes the report PDF of one filed examination; called on a worker thread,
// so it must hold copies of everything it draws.
using ReportPdfSupplier = std::function<QByteArray()>;

// The texts of a plain one-page report.
struct SimpleReport {
    QString title;
    QString particulars; // name, sex, age, department, doctors, date on one line
    QString findings;
    QString impression;
    QString remarks;
};

// A plain A4 page with the report's texts, drawn with Qt's PDF writer: the
// report the archive gets where the workstation has no printed page to give.
QByteArray simpleReportPdf(const SimpleReport &report);
