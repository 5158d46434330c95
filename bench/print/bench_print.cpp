// Report printing: one page drawn into a PDF in memory, beside a page that
// holds one word (the floor of any PDF page) in the same run; and typing into
// the findings box of the real main window while print jobs run, beside the
// same typing with no job (the UI thread must never wait on a job), with the
// cost of the click itself.
#include "BenchFigures.h"
#include "BenchWindow.h"
#include "Canvas.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "PrintController.h"
#include "ProcessValues.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "ReportPainter.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Bench::timeMs;

void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    Bench::row(out, what, ours, floor, unit, 46, 3);
}

struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Sorts the copy and picks the middle value, the 99th percentile and the largest. For 400 samples,
// p99 is index 396. For 15, 15 * 99 / 100 is 14, which is the largest value.
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

// A report as doctors fill it, with a picture the size of the hidden board
// of a 1280 x 720 device.
ReportSnapshot fullReport()
{
    ReportSnapshot s;
    s.title = u"某某市第一人民医院超声影像报告单"_s;
    s.name = u"王小明"_s;
    s.sex = u"女"_s;
    s.age = u"35"_s;
    s.ageUnit = u"岁"_s;
    s.addressCaption = u"住院号"_s;
    s.address = u"2026001234"_s;
    s.department = u"消化内科"_s;
    s.findings = u"肝脏大小形态正常，包膜光整，实质回声均匀，肝内管道结构清晰，门静脉内径正常。胆囊大小约65mm×25mm，"
                 "壁厚3mm，囊内可见数个强回声，最大约12mm×8mm，后伴声影，可随体位改变而移动。\n"_s.repeated(4);
    s.impression = u"1.胆囊多发结石\n2.肝脏、胰腺、脾脏未见明显异常\n"_s;
    s.remarks = u"请结合临床及其他检查，必要时复查。"_s.repeated(3);
    s.date = QDate(2026, 12, 13);
    s.referringDoctor = u"李医生"_s;
    s.examiningDoctor = u"赵医生"_s;
    // 1847 x 720 with 400 ellipses from seed 7: enough detail to make encoding cost something, and
    // the same in every run.
    QImage picture(1847, 720, QImage::Format_RGB32);
    QRandomGenerator gen(7);
    QPainter p(&picture);
    picture.fill(Qt::black);
    for (int i = 0; i < 400; ++i) {
        p.setPen(QColor::fromRgb(gen.bounded(256), gen.bounded(256), gen.bounded(256)));
        p.drawEllipse(gen.bounded(1847), gen.bounded(720), gen.bounded(200), gen.bounded(200));
    }
    s.picture = picture;
    return s;
}

// The floor is a page at the report's paper size, resolution and font with a single word, so the
// gap to it is the report's own content.
QByteArray oneWordPdf()
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(ReportPainter::pageSize(ReportLayout::paper(false)));
    QPainter painter(&writer);
    painter.setFont(ReportPainter::font(13, false));
    painter.drawText(QPointF(2000, 2000), u"报告"_s);
    painter.end();
    return pdf;
}

void benchRendering()
{
    const ReportSnapshot full = fullReport();
    ReportSnapshot textOnly = full;
    // A null image, so the texts-only row shows what the picture adds.
    textOnly.picture = QImage();
    // Warm the fonts once.
    renderReportPdf(full);
    // The floor is warmed too, so neither side's first timed run carries one-off setup.
    oneWordPdf();
    std::vector<double> fullTimes, textTimes, floorTimes;
    qsizetype size = 0;
    // The three renderings are interleaved in each iteration, so a slowdown of the machine hits
    // all of them alike.
    for (int i = 0; i < 15; ++i) {
        fullTimes.push_back(timeMs([&] { size = renderReportPdf(full).size(); }));
        textTimes.push_back(timeMs([&] { renderReportPdf(textOnly); }));
        floorTimes.push_back(timeMs([] { oneWordPdf(); }));
    }
    const double floor = stats(floorTimes).median;
    row(u"report page to PDF, with picture (median)"_s, stats(fullTimes).median, floor);
    row(u"report page to PDF, texts only (median)"_s, stats(textTimes).median, floor);
    out << "  PDF size with picture: " << size / 1024 << " KiB" << Qt::endl;
}

void type(QWidget *box, int keys, std::vector<double> *times, const std::function<void(int)> &between)
{
    for (int i = 0; i < keys; ++i) {
        // between runs outside the timing, so the busy pass times only the keystrokes; the click
        // is timed on its own.
        between(i);
        times->push_back(timeMs([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"声"_s);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, u"声"_s);
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
            // processEvents inside the timing lets any work queued on the UI thread count against
            // this keystroke.
            QApplication::processEvents();
        }));
    }
}

void benchTypingWhilePrinting()
{
    QTemporaryDir run, desktop, documents;
    // The database is created, and its engine closed, before the window logs in to it.
    const QString db = documents.filePath(u"records.edb"_s);
    {
        RecordEngine engine;
        if (!CreateRecordDatabase(engine, db))
            qFatal("cannot create the database");
    }
    const std::unique_ptr<MainWindow> window = Bench::loggedInWindow(run.path(), db, desktop.path(), documents.path());
    if (!window)
        qFatal("login failed");
    MainWindow &w = *window;
    PrintController *printing = w.printing();
    // Replaces the printer lookup with one returning an empty name. The real lookup is timed
    // separately below.
    printing->setPrinterLookup([] { return QString(); });
    // Gives the window the full picture and findings, so each print job has as much to draw as in
    // the rendering figures.
    w.findChild<Canvas *>(u"模拟诊断画板"_s)->setImage(fullReport().picture);
    auto *box = w.findChild<QPlainTextEdit *>(u"超声所见编辑框"_s);
    box->setPlainText(fullReport().findings);
    box->setFocus();
    QApplication::processEvents();

    constexpr int Keys = 400;
    constexpr int KeysPerJob = 20;
    std::vector<double> quiet, busy, clicks;
    // The quiet pass runs first, with no job started, as the baseline for every keystroke row.
    type(box, Keys, &quiet, [](int) {});
    int jobs = 0;
    type(box, Keys, &busy, [&](int i) {
        // One job every 20 keys, so 400 keystrokes start 20 jobs.
        if (i % KeysPerJob == 0) {
            clicks.push_back(timeMs([&] { printing->PrintDiagnosisReport(); }));
            ++jobs;
        }
    });
    // Waits without a timeout for the jobs still running. The time is how long printing went on
    // after typing stopped.
    const double typedWhile = timeMs([&] { printing->waitForJobs(-1); });
    QApplication::processEvents();

    const Stats q = stats(quiet), b = stats(busy), c = stats(clicks);
    row(u"keystroke while printing (median)"_s, b.median, q.median);
    row(u"keystroke while printing (99th percentile)"_s, b.p99, q.p99);
    row(u"keystroke while printing (slowest)"_s, b.max, q.max);
    // The click rows are set against a quiet keystroke, so they read as multiples of one
    // keystroke.
    row(u"click on 打印报告 (median, UI thread)"_s, c.median, q.median);
    row(u"click on 打印报告 (slowest, UI thread)"_s, c.max, q.max);
    // The one printer query the click makes on the UI thread.
    std::vector<double> lookups;
    for (int i = 0; i < 5; ++i)
        lookups.push_back(timeMs([] { QPrinterInfo::defaultPrinterName(); }));
    row(u"default printer lookup (CUPS, median)"_s, stats(lookups).median, q.median);
    out << "  " << jobs << " jobs during " << Keys << " keystrokes; the last ended " << typedWhile
        << " ms after typing stopped; " << QDir(desktop.filePath(u"超声检查报告"_s)).entryList(QDir::Files).size()
        << " PDF files written" << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is constructed, so the window runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyWorkstationLook(app);
    benchRendering();
    benchTypingWhilePrinting();
    return 0;
}
