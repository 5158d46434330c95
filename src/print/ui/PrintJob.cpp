/*
 * Carries out one report job on the calling thread. With a printer name it lays the snapshot out
 * and paints it on a QPrinter; otherwise it renders a PDF and stores it under a free name in the
 * target folder. Each failure returns a PrintOutcome whose kind stays Failed and whose error holds
 * a short reason.
 */
#include "PrintJob.h"

#include "AtomicFile.h"
#include "ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace PrintJob {

bool printOn(QPrinter &printer, const ReportPage &page, QString *error)
{
    // A full page with zero margins makes the printer's coordinates start at the paper's corner,
    // leaving all placement to ReportPainter.
    printer.setFullPage(true);
    printer.setPageSize(ReportPainter::pageSize(page.paper));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(page.title.isEmpty() ? u"超声检查报告"_s : page.title);
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = u"打印机不能开始打印"_s;
        return false;
    }
    const bool allSheets = ReportPainter::paintSheets(painter, printer, page);
    // end() is called even when a sheet failed, so the print job is closed before the error is
    // reported.
    if (!painter.end() || !allSheets || printer.printerState() == QPrinter::Error) {
        *error = u"打印机报告了错误"_s;
        return false;
    }
    return true;
}

QString savePdf(const QByteArray &pdf, const QString &folder, const QString &baseName, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = u"不能建立文件夹"_s;
        return {};
    }
    const QDir dir(folder);
    // The name is taken by creating the file, so that two jobs of the same
    // second never write over each other.
    for (int n = 1; n < 1000; ++n) {
        // For a base name B the names tried are B.pdf, then B（2）.pdf and so on up to B（999）.pdf.
        const QString name = n == 1 ? baseName : u"%1（%2）"_s.arg(baseName).arg(n);
        const QString path = dir.filePath(name + u".pdf"_s);
        QFile reserve(path);
        // NewOnly fails when the file exists; only then is the next number tried, and any other
        // open error ends the search.
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path))
                continue;
            *error = reserve.errorString();
            return {};
        }
        reserve.close();
        if (!AtomicFile::write(path, pdf)) {
            // Removing the empty reservation frees the name for a later job.
            QFile::remove(path);
            *error = u"文件未能写完（磁盘已满或不可写）"_s;
            return {};
        }
        return path;
    }
    *error = u"同名文件过多"_s;
    return {};
}

PrintOutcome run(const ReportSnapshot &snapshot, const PrintTarget &target)
{
    PrintOutcome outcome;
    outcome.printerName = target.printerName;
    if (!target.printerName.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(target.printerName);
        if (!printer.isValid()) {
            outcome.error = u"打印机不可用"_s;
            return outcome;
        }
        if (printOn(printer, ReportLayout::layout(snapshot), &outcome.error))
            outcome.kind = PrintOutcome::Kind::Printed;
        return outcome;
    }

    const QByteArray pdf = renderReportPdf(snapshot);
    if (pdf.isEmpty()) {
        outcome.error = u"PDF文件未能生成"_s;
        return outcome;
    }
    outcome.pdfPath = savePdf(pdf, target.pdfFolder, target.pdfBaseName, &outcome.error);
    if (!outcome.pdfPath.isEmpty())
        outcome.kind = PrintOutcome::Kind::SavedPdf;
    return outcome;
}

} // namespace PrintJob
