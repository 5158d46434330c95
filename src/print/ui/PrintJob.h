#pragma once

#include "ReportLayout.h"
#include "ReportSnapshot.h"

#include <QString>

class QPrinter;

// Where a print job sends its page: the named printer, or, when no printer
// is installed, a PDF file in the report folder.
struct PrintTarget {
    QString printerName;
    QString pdfFolder;
    // The file's name without ".pdf"; a number is added when it is taken.
    QString pdfBaseName;
};

struct PrintOutcome {
    enum class Kind { Printed, SavedPdf, Failed };
    Kind kind = Kind::Failed;
    QString printerName;
    QString pdfPath;
    QString error;
};

// One print job: lays the snapshot out and prints it, all on the calling
// thread, with a printer object of its own. Runs on a worker thread; touches
// no widget.
namespace PrintJob {

PrintOutcome run(const ReportSnapshot &snapshot, const PrintTarget &target);

// Sets the printer to the page's paper as a full page without margins of its
// own and prints the page on it; false with the reason when it failed.
bool printOn(QPrinter &printer, const ReportPage &page, QString *error);

// Writes the PDF into the folder under a name no other report has; the path
// written, or empty with the reason.
QString savePdf(const QByteArray &pdf, const QString &folder, const QString &baseName, QString *error);

} // namespace PrintJob
