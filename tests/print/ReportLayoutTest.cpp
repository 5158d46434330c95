// The report page read back from PDF: every text at its position on both
// papers (from the margins exactly), the title's size and place by its
// length, the address captions of two and three characters, the record
// report's examining doctor, the lines and the picture, and text that
// extracts as it was typed. Pages are made both by renderReportPdf and by
// the print job on a QPrinter, which must agree.
#include "ReportLayout.h"
#include "PdfWords.h"
#include "PrintJob.h"
#include "ReportPainter.h"
#include "WrapReportText.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ±0.05 mm.
constexpr double Tolerance = 5;

struct PaperRows {
    double widthMm, heightMm;
    int left, top, title, findingsLabel, findings, impressionLabel, impression, remarksLabel, remarks, bottom,
        examining, underline, disclaimer;
};
const PaperRows K16{197, 271, 1700, 1000, 180, 9150, 9750, 16900, 17500, 20410, 21010, 23160, 23150, 23710, 23980};
const PaperRows A4{210, 297, 1800, 2100, 0, 9150, 9750, 17400, 18000, 20910, 21510, 23860, 23850, 24410, 24680};

struct Expected {
    QString text;
    int x;
    int y;
    int points;
};

ReportSnapshot sample(bool a4, ReportKind kind, const QString &caption)
{
    ReportSnapshot s;
    s.kind = kind;
    s.paperA4 = a4;
    s.title = u"超声影像报告单"_s;
    s.name = u"张 三"_s;
    s.sex = u" 男"_s;
    s.age = u"4 5"_s;
    s.ageUnit = u"岁"_s;
    s.addressCaption = caption;
    s.address = u"12 床"_s;
    s.department = u"内　科"_s;
    s.findings = u"肝脏大小形态正常，包膜光整，实质回声均匀，肝内管道结构清晰。胆囊大小约65mm×25mm，壁厚3mm，"
                 "囊内可见数个强回声，最大约12mm×8mm，后伴声影。\n见大小"_s;
    s.impression = u"1.胆囊结石\n2.肝脏未见明显异常"_s;
    s.remarks = u"请结合临床，必要时复查。"_s.repeated(5);
    s.date = QDate(2026, 3, 5);
    s.referringDoctor = u"李四"_s;
    s.examiningDoctor = u"王五"_s;
    return s;
}

QByteArray printedPdf(const ReportSnapshot &s, bool throughPrinter)
{
    if (!throughPrinter)
        return renderReportPdf(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"printer.pdf"_s);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QString error;
        if (!PrintJob::printOn(printer, ReportLayout::layout(s), &error))
            qFatal("printing failed: %s", qPrintable(error));
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no PDF from the printer");
    return f.readAll();
}

// Compares one word's top-left corner with a position in 0.01 mm inside the margins.
bool at(const PdfPage &page, const PaperRows &paper, const QString &text, int x, int y, QString *why)
{
    const PdfWord *w = page.find(text);
    if (!w) {
        *why = u"\"%1\" not found"_s.arg(text);
        return false;
    }
    const double dx = w->xMin - unitsToPoints(paper.left + x);
    const double dy = w->yMin - unitsToPoints(paper.top + y);
    if (qAbs(dx) > unitsToPoints(Tolerance) || qAbs(dy) > unitsToPoints(Tolerance)) {
        *why = u"\"%1\" off by %2, %3 mm"_s.arg(text).arg(dx * 25.4 / 72, 0, 'f', 3).arg(dy * 25.4 / 72, 0, 'f', 3);
        return false;
    }
    return true;
}

// A word's font size in points, measured against the 16 pt label "姓名".
double pointsOf(const PdfPage &page, const QString &text)
{
    const PdfWord *label = page.find(u"姓名"_s);
    const PdfWord *w = page.find(text);
    if (!label || !w)
        return 0;
    return (w->yMax - w->yMin) / (label->yMax - label->yMin) * 16;
}

} // namespace

class ReportLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void reportFace();
    void positions_data();
    void positions();
    void titleByLength_data();
    void titleByLength();
    void captionOfAnotherLength();
    void linesAndPicture_data();
    void linesAndPicture();
    void extractsAsTyped();
    void rendersOnAnyThread();
};

void ReportLayoutTest::reportFace()
{
    QCOMPARE(QFontInfo(ReportPainter::font(13, false)).family(), u"AR PL UMing CN"_s);
}

void ReportLayoutTest::positions_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("throughPrinter");
    for (bool printer : {false, true}) {
        const char *device = printer ? "printer" : "pdf";
        QTest::addRow("16K diagnosis 地址 %s", device) << false << false << u"地址"_s << printer;
        QTest::addRow("16K record 住院号 %s", device) << false << true << u"住院号"_s << printer;
        QTest::addRow("A4 diagnosis 门诊号 %s", device) << true << false << u"门诊号"_s << printer;
        QTest::addRow("A4 record 床号 %s", device) << true << true << u"床号"_s << printer;
    }
}

void ReportLayoutTest::positions()
{
    QFETCH(bool, a4);
    QFETCH(bool, record);
    QFETCH(QString, caption);
    QFETCH(bool, throughPrinter);
    const ReportSnapshot s = sample(a4, record ? ReportKind::Record : ReportKind::Diagnosis, caption);
    const PdfPage page = readPdfWords(printedPdf(s, throughPrinter));
    const PaperRows &p = a4 ? A4 : K16;

    // Qt rounds the page to whole points.
    QVERIFY2(qAbs(page.width - p.widthMm / 25.4 * 72) <= 0.5, qPrintable(QString::number(page.width)));
    QVERIFY2(qAbs(page.height - p.heightMm / 25.4 * 72) <= 0.5, qPrintable(QString::number(page.height)));

    const bool three = caption.size() == 3;
    const int address = three ? 10814 : 10250;
    const QList<Expected> items = {
        {u"超声影像报告单"_s, 8350 - 14 * 850 / 4, p.title, 24},
        {u"姓名"_s, 0, 1880, 16},
        {u"性别"_s, 4000, 1880, 16},
        {u"年龄"_s, 6500, 1880, 16},
        {caption, 9000, 1880, 16},
        {u"科室"_s, three ? 13564 : 13000, 1880, 16},
        {u"超声所见："_s, 0, p.findingsLabel, 16},
        {u"超声提示："_s, 0, p.impressionLabel, 16},
        {u"备注："_s, 0, p.remarksLabel, 16},
        {u"检查日期"_s, 0, p.bottom, 16},
        {u"送检医师"_s, 5500, p.bottom, 16},
        {u"检查医师"_s, 11000, p.bottom, 16},
        {u"张三"_s, 1250, 1880, 13},
        {u"男"_s, 5250, 1880, 13},
        {u"45岁"_s, 7750, 1880, 13},
        {u"12床"_s, address, 1880, 13},
        {u"内科"_s, address + 4000, 1880, 13},
        {u"2026年3月5日"_s, 2300, p.bottom, 13},
        {u"李四"_s, 7800, p.bottom, 13},
        {u"王五"_s, 13300, record ? p.bottom : p.examining, 13},
        {u"(仅供疾病诊断参考，不作证明用）"_s, 1500, p.disclaimer, 12},
    };
    QString why;
    for (const Expected &e : items) {
        QVERIFY2(at(page, p, e.text, e.x, e.y, &why), qPrintable(why));
        QVERIFY2(qAbs(pointsOf(page, e.text) - e.points) < 0.25, qPrintable(e.text));
    }

    // Wrapped texts: the first line at the start, each next one a line lower.
    const struct {
        QString text;
        int width;
        int y;
        int points;
    } blocks[] = {
        {s.findings, 74, p.findings, 13}, {s.impression, 74, p.impression, 13}, {s.remarks, 97, p.remarks, 10}};
    for (const auto &b : blocks) {
        const QStringList lines = WrapReportText(ReportLayout::withCrLf(b.text), b.width).split(u"\r\n"_s);
        QVERIFY(lines.size() >= 2);
        const PdfWord *first = page.find(lines.first());
        QVERIFY2(first, qPrintable(lines.first()));
        QVERIFY2(at(page, p, lines.first(), 0, b.y, &why), qPrintable(why));
        const PdfWord *second = page.find(lines.at(1));
        QVERIFY2(second, qPrintable(lines.at(1)));
        const double step = second->yMin - first->yMin;
        QVERIFY2(step > b.points && step < b.points * 1.3, qPrintable(QString::number(step)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QVERIFY2(at(page, p, lines.at(i), 0, qRound(b.y + i * step / 72 * 2540), &why), qPrintable(why));
            QVERIFY2(qAbs(pointsOf(page, lines.at(i)) - b.points) < 0.25, qPrintable(lines.at(i)));
        }
    }
}

void ReportLayoutTest::titleByLength_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("points");
    QTest::newRow("29 bytes") << u"B"_s + u"超"_s.repeated(14) << 2187 << 24;
    QTest::newRow("30 bytes at 24 pt") << u"超"_s.repeated(15) << 1975 << 24;
    QTest::newRow("31 bytes at 22 pt") << u"B"_s + u"超"_s.repeated(15) << 2305 << 22;
    QTest::newRow("32 bytes at 22 pt") << u"超"_s.repeated(16) << 2110 << 22;
    QTest::newRow("42 bytes") << u"超"_s.repeated(21) << 160 << 22;
    QTest::newRow("44 bytes start at the margin") << u"超"_s.repeated(22) << 0 << 22;
}

void ReportLayoutTest::titleByLength()
{
    QFETCH(QString, title);
    QFETCH(int, x);
    QFETCH(int, points);
    for (bool a4 : {false, true}) {
        ReportSnapshot s = sample(a4, ReportKind::Diagnosis, u"地址"_s);
        s.title = title;
        const PdfPage page = readPdfWords(renderReportPdf(s));
        const PaperRows &p = a4 ? A4 : K16;
        // The PDF's reader splits a word where Latin meets Chinese.
        const QString first = title.startsWith(u'B') ? u"B"_s : title;
        QString why;
        QVERIFY2(at(page, p, first, x, p.title, &why), qPrintable(why));
        QVERIFY2(qAbs(pointsOf(page, first) - points) < 0.25, qPrintable(QString::number(pointsOf(page, first))));
    }
}

void ReportLayoutTest::captionOfAnotherLength()
{
    // Neither the address nor the department, nor their underlines.
    const ReportSnapshot s = sample(false, ReportKind::Diagnosis, u"家庭住址"_s);
    const ReportPage layout = ReportLayout::layout(s);
    QCOMPARE(layout.lines.size(), 6);
    const PdfPage page = readPdfWords(renderReportPdf(s));
    QString why;
    QVERIFY2(at(page, K16, u"家庭住址"_s, 9000, 1880, &why), qPrintable(why));
    QVERIFY(!page.find(u"12床"_s));
    QVERIFY(!page.find(u"内科"_s));
}

void ReportLayoutTest::linesAndPicture_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QString>("caption");
    QTest::newRow("16K, two characters") << false << u"地址"_s;
    QTest::newRow("A4, three characters") << true << u"住院号"_s;
}

void ReportLayoutTest::linesAndPicture()
{
    QFETCH(bool, a4);
    QFETCH(QString, caption);
    ReportSnapshot s = sample(a4, ReportKind::Diagnosis, caption);
    s.findings.clear();
    QImage black(640, 250, QImage::Format_RGB32);
    black.fill(Qt::black);
    s.picture = black;
    const PaperRows &p = a4 ? A4 : K16;

    // At 254 dots per inch one pixel is 0.1 mm, ten units.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"page.pdf"_s);
    {
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(renderReportPdf(s));
    }
    QProcess raster;
    raster.start(u"pdftoppm"_s, {u"-r"_s, u"254"_s, u"-gray"_s, u"-singlefile"_s, pdf, dir.filePath(u"page"_s)});
    QVERIFY(raster.waitForFinished(60000) && raster.exitCode() == 0);
    const QImage image(dir.filePath(u"page.pgm"_s));
    QVERIFY(!image.isNull());
    const auto dark = [&](int x, int y) { return qGray(image.pixel((p.left + x) / 10, (p.top + y) / 10)) < 128; };

    const bool three = caption.size() == 3;
    const QList<std::pair<int, int>> particulars = {{1050, 3900},
                                                    {5050, 6400},
                                                    {7550, 8900},
                                                    {three ? 10664 : 10100, three ? 13464 : 12900},
                                                    {three ? 14664 : 14100, 16630}};
    const QList<std::pair<int, int>> bottom = {{2100, 5400}, {7600, 10900}, {13100, 16600}};
    for (const auto &[rowY, spans] : {std::pair{2430, particulars}, std::pair{p.underline, bottom}}) {
        for (const auto &[from, to] : spans) {
            for (int x : {from + 30, (from + to) / 2, to - 30})
                QVERIFY2(dark(x, rowY), qPrintable(u"line at %1, %2"_s.arg(x).arg(rowY)));
            QVERIFY(!dark((from + to) / 2, rowY + 60));
            QVERIFY(!dark((from + to) / 2, rowY - 60));
            QVERIFY(!dark(from - 60, rowY));
            QVERIFY(!dark(to + 60, rowY));
        }
    }
    // 472 x 184 pixels at 0.352 mm each: 16614 x 6476 from (30, 2590).
    const QRect picture(30, 2590, 16614, 6476);
    for (const QPoint &inside : {picture.topLeft() + QPoint(20, 20), picture.bottomRight() - QPoint(20, 20)})
        QVERIFY(dark(inside.x(), inside.y()));
    QVERIFY(!dark(picture.right() + 40, picture.center().y()));
    QVERIFY(!dark(picture.center().x(), picture.bottom() + 40));
    QVERIFY(!dark(picture.center().x(), picture.top() - 40));
}

void ReportLayoutTest::extractsAsTyped()
{
    // Characters that other faces give as radicals (⻅, ⼤, ⼩) in a PDF.
    ReportSnapshot s = sample(false, ReportKind::Diagnosis, u"地址"_s);
    const QString typed = u"见大小长门马鱼龙齿黄青非麦鼠鼻齐骨高鬼食首香"_s;
    s.findings = typed;
    const PdfPage page = readPdfWords(renderReportPdf(s));
    QVERIFY(page.find(typed));
    for (const PdfWord &w : page.words) {
        for (const QChar c : w.text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(w.text));
    }
}

void ReportLayoutTest::rendersOnAnyThread()
{
    // Pages made on several threads at once read back as the page made here.
    ReportSnapshot s = sample(true, ReportKind::Record, u"住院号"_s);
    s.picture = QImage(400, 156, QImage::Format_RGB32);
    s.picture.fill(Qt::gray);
    // A text far longer than the page draws what fits.
    s.remarks = u"复查。"_s.repeated(20000);
    const PdfPage here = readPdfWords(renderReportPdf(s));
    QVERIFY(here.find(u"张三"_s));
    QList<QByteArray> pdfs(3);
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        threads.emplace_back(QThread::create([&s, &pdfs, i] { pdfs[i] = renderReportPdf(s); }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(60000));
    for (const QByteArray &pdf : std::as_const(pdfs)) {
        const PdfPage there = readPdfWords(pdf);
        QCOMPARE(there.words.size(), here.words.size());
        for (qsizetype i = 0; i < here.words.size(); ++i) {
            QCOMPARE(there.words.at(i).text, here.words.at(i).text);
            QCOMPARE(there.words.at(i).yMin, here.words.at(i).yMin);
        }
    }
}

QTEST_MAIN(ReportLayoutTest)
#include "ReportLayoutTest.moc"
