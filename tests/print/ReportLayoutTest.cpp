// The report page read back from PDF: every text at its position on both
// papers (from the margins exactly), the title's size and place by its
// length, the address captions of two and three characters, the record
// report's examining doctor, the lines and the picture, and text that
// extracts as it was typed; particulars cut before the next caption, long
// sections continued on further sheets, measurements never split by the
// wrap. Pages are made both by renderReportPdf and by the print job on a
// QPrinter, which must agree.
#include "ReportLayout.h"
#include "PdfWords.h"
#include "PrintJob.h"
#include "ReportPainter.h"
#include "WrapReportText.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTest>
#include <QThread>

#include <algorithm>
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

// The words printed on the line whose top is at `top` (in points on the
// page), from x `from` on and starting before x `before` (in 0.01 mm inside
// the margins), left to right and joined (the reader splits a line into
// words where Latin meets Chinese and drops spaces), with the box they take
// in points.
struct PrintedRow {
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};
PrintedRow rowAt(const PdfPage &page, const PaperRows &paper, double top, int from = 0, int before = 1 << 30)
{
    QList<const PdfWord *> words;
    for (const PdfWord &w : page.words) {
        if (qAbs(w.yMin - top) <= unitsToPoints(Tolerance) && w.xMin >= unitsToPoints(paper.left + from - Tolerance) &&
            w.xMin < unitsToPoints(paper.left + before - Tolerance))
            words.append(&w);
    }
    std::sort(words.begin(), words.end(), [](const PdfWord *a, const PdfWord *b) { return a->xMin < b->xMin; });
    PrintedRow row;
    for (const PdfWord *w : std::as_const(words))
        row.text += w->text;
    if (!words.isEmpty())
        row = {row.text, words.first()->xMin, words.last()->xMax, words.first()->yMin, words.first()->yMax};
    return row;
}
// The same for a line whose top is at y in 0.01 mm inside the margins.
PrintedRow rowOn(const PdfPage &page, const PaperRows &paper, int y, int from = 0, int before = 1 << 30)
{
    return rowAt(page, paper, unitsToPoints(paper.top + y), from, before);
}

// The nearest line under the one whose top is at `top` (in points) that
// starts at the left margin; empty when there is none.
PrintedRow rowBelow(const PdfPage &page, const PaperRows &paper, double top)
{
    double below = 0;
    for (const PdfWord &w : page.words) {
        if (qAbs(w.xMin - unitsToPoints(paper.left)) <= unitsToPoints(Tolerance) &&
            w.yMin > top + unitsToPoints(Tolerance) && (below == 0 || w.yMin < below))
            below = w.yMin;
    }
    return below == 0 ? PrintedRow() : rowAt(page, paper, below);
}

QString findingsFixture()
{
    // What "快速描述" writes with every organ of the first two rows, both
    // adnexa, 测排卵 and both breasts ticked: more than the findings section holds.
    QFile f(QStringLiteral(CHENGYING_TEST_DATA "/print/findings-of-every-organ.txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no findings fixture");
    return QString::fromUtf8(f.readAll());
}

// Where a section's text starts and the heading below it stands.
struct Section {
    int start;
    int nextHeading;
    int width;
};
Section section(const PaperRows &p, const QString &name, bool record)
{
    if (name == u"findings"_s)
        return {p.findings, p.impressionLabel, 74};
    if (name == u"impression"_s)
        return {p.impression, p.remarksLabel, 74};
    return {p.remarks, record ? p.bottom : p.examining, 97};
}

// The sheets the page takes on a PDF device, as the printed PDF takes them.
QList<ReportPage> sheetsOnPdf(const ReportSnapshot &s)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    return ReportPainter::sheets(ReportLayout::layout(s), &writer);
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
    void particularsEndBeforeTheNextCaption_data();
    void particularsEndBeforeTheNextCaption();
    void longSectionsGoOnOnFurtherSheets_data();
    void longSectionsGoOnOnFurtherSheets();
    void aFullSectionStaysOnePage_data();
    void aFullSectionStaysOnePage();
    void measurementsWrapWhole();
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
    const QList<PdfPage> here = readPdfPages(renderReportPdf(s));
    QVERIFY(here.first().find(u"张三"_s));
    QList<QByteArray> pdfs(3);
    std::vector<std::unique_ptr<QThread>> threads;
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        threads.emplace_back(QThread::create([&s, &pdfs, i] { pdfs[i] = renderReportPdf(s); }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        QVERIFY(t->wait(60000));
    for (const QByteArray &pdf : std::as_const(pdfs)) {
        const QList<PdfPage> there = readPdfPages(pdf);
        QCOMPARE(there.size(), here.size());
        for (qsizetype p = 0; p < here.size(); ++p) {
            QCOMPARE(there.at(p).words.size(), here.at(p).words.size());
            for (qsizetype i = 0; i < here.at(p).words.size(); ++i) {
                QCOMPARE(there.at(p).words.at(i).text, here.at(p).words.at(i).text);
                QCOMPARE(there.at(p).words.at(i).yMin, here.at(p).words.at(i).yMin);
            }
        }
    }
}

void ReportLayoutTest::particularsEndBeforeTheNextCaption_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("printed");

    // A Chinese character at 13 pt is 4.59 mm wide: five fit in the 27.5 mm
    // before "性别" or "科室" (and a narrow "·" besides), two in the 12.5 mm
    // before "年龄" or the address caption.
    const QString fault = u"城关镇幸福路12号"_s;
    QTest::newRow("the address of the fault, 16K")
        << false << false << u"地址"_s << u"address"_s << fault << u"城关镇幸福"_s;
    QTest::newRow("the address after 住院号, A4 record")
        << true << true << u"住院号"_s << u"address"_s << fault << u"城关镇幸福"_s;
    QTest::newRow("an address that fits stays whole")
        << true << false << u"门诊号"_s << u"address"_s << u"A座12号"_s << u"A座12号"_s;
    QTest::newRow("a long name") << false << true << u"地址"_s << u"name"_s << u"古丽米拉·艾买提"_s << u"古丽米拉·艾"_s;
    QTest::newRow("a name of five characters fits")
        << true << false << u"地址"_s << u"name"_s << u"欧阳建国华"_s << u"欧阳建国华"_s;
    QTest::newRow("sex") << true << true << u"床号"_s << u"sex"_s << u"女性患者"_s << u"女性"_s;
    QTest::newRow("age with its unit") << false << false << u"地址"_s << u"age"_s << u"1岁6月"_s << u"1岁6"_s;
    // The department, last of the row, ends at the paper's right edge.
    const QString department = u"心血管内科介入治疗中心"_s;
    QTest::newRow("department, 16K") << false << false << u"地址"_s << u"department"_s << department
                                     << u"心血管内科介入治"_s;
    QTest::newRow("department after 住院号, 16K")
        << false << true << u"住院号"_s << u"department"_s << department << u"心血管内科介"_s;
    QTest::newRow("department, A4") << true << false << u"地址"_s << u"department"_s << department
                                    << u"心血管内科介入治疗中"_s;
    QTest::newRow("a department that fits stays whole")
        << false << true << u"住院号"_s << u"department"_s << u"消化内科"_s << u"消化内科"_s;
}

void ReportLayoutTest::particularsEndBeforeTheNextCaption()
{
    QFETCH(bool, a4);
    QFETCH(bool, record);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, printed);
    ReportSnapshot s = sample(a4, record ? ReportKind::Record : ReportKind::Diagnosis, caption);
    const PaperRows &p = a4 ? A4 : K16;
    const int address = caption.size() == 3 ? 10814 : 10250;
    int x = 0;
    int next = 0;
    if (field == u"name"_s) {
        s.name = value;
        x = 1250, next = 4000;
    } else if (field == u"sex"_s) {
        s.sex = value;
        x = 5250, next = 6500;
    } else if (field == u"age"_s) {
        s.age = value.chopped(1);
        s.ageUnit = value.right(1);
        x = 7750, next = 9000;
    } else if (field == u"address"_s) {
        s.address = value;
        x = address, next = address + 2750;
    } else {
        s.department = value;
        x = address + 4000, next = qRound(p.widthMm * 100) - p.left;
    }
    for (bool printer : {false, true}) {
        const PdfPage page = readPdfWords(printedPdf(s, printer));
        const PrintedRow row = rowOn(page, p, 1880, x, next);
        QCOMPARE(row.text, printed);
        QVERIFY(qAbs(row.left - unitsToPoints(p.left + x)) <= unitsToPoints(Tolerance));
        QVERIFY2(row.right <= unitsToPoints(p.left + next + Tolerance),
                 qPrintable(u"%1 mm past the caption"_s.arg((row.right - unitsToPoints(p.left + next)) * 25.4 / 72)));
    }
}

void ReportLayoutTest::longSectionsGoOnOnFurtherSheets_data()
{
    QTest::addColumn<bool>("a4");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    const QString findings = findingsFixture();
    QTest::newRow("findings of every organ, A4") << true << false << u"findings"_s << findings;
    QTest::newRow("findings of every organ, 16K record") << false << true << u"findings"_s << findings;
    QStringList impression;
    for (int i = 1; i <= 12; ++i)
        impression << u"%1.胆囊结石（多发），最大约12.5mm×8mm"_s.arg(i);
    QTest::newRow("impression of twelve lines, 16K") << false << false << u"impression"_s << impression.join(u'\n');
    QTest::newRow("remarks over several sheets, A4 record")
        << true << true << u"remarks"_s << u"请结合临床及其他检查，必要时复查。"_s.repeated(40);
}

void ReportLayoutTest::longSectionsGoOnOnFurtherSheets()
{
    QFETCH(bool, a4);
    QFETCH(bool, record);
    QFETCH(QString, name);
    QFETCH(QString, text);
    ReportSnapshot s = sample(a4, record ? ReportKind::Record : ReportKind::Diagnosis, u"住院号"_s);
    (name == u"findings"_s ? s.findings : name == u"impression"_s ? s.impression : s.remarks) = text;
    const PaperRows &p = a4 ? A4 : K16;
    const Section sec = section(p, name, record);
    const QStringList lines = WrapReportText(ReportLayout::withCrLf(text), sec.width).split(u"\r\n"_s);
    const double start = unitsToPoints(p.top + sec.start);
    const double heading = unitsToPoints(p.top + sec.nextHeading);

    for (bool printer : {false, true}) {
        const QList<PdfPage> pages = readPdfPages(printedPdf(s, printer));
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        const double top = rowAt(pages.first(), p, start).top;
        const double step = rowBelow(pages.first(), p, top).top - top;
        QVERIFY(step > 0);

        // Every line once, in order, each sheet's from the section's start
        // on, each ending above the next heading.
        qsizetype sheet = 0;
        int row = 0;
        for (const QString &line : lines) {
            const QString words = QString(line).remove(u' ');
            PrintedRow printed = rowAt(pages.at(sheet), p, top + row * step);
            if (printed.text != words) {
                ++sheet, row = 0;
                QVERIFY2(sheet < pages.size(), qPrintable(line));
                printed = rowAt(pages.at(sheet), p, start);
            }
            QCOMPARE(printed.text, words);
            QVERIFY2(printed.bottom <= heading + unitsToPoints(Tolerance), qPrintable(line));
            ++row;
        }
        QCOMPARE(sheet, pages.size() - 1);

        for (qsizetype i = 0; i < pages.size(); ++i) {
            const PdfPage &page = pages.at(i);
            // The particulars row and the headings on every sheet.
            QString why;
            for (const Expected &e :
                 {Expected{u"姓名"_s, 0, 1880, 16}, Expected{u"张三"_s, 1250, 1880, 13},
                  Expected{u"住院号"_s, 9000, 1880, 16}, Expected{u"12床"_s, 10814, 1880, 13},
                  Expected{u"科室"_s, 13564, 1880, 16}, Expected{u"内科"_s, 14814, 1880, 13},
                  Expected{u"超声所见："_s, 0, p.findingsLabel, 16},
                  Expected{u"超声提示："_s, 0, p.impressionLabel, 16}, Expected{u"备注："_s, 0, p.remarksLabel, 16}})
                QVERIFY2(at(page, p, e.text, e.x, e.y, &why), qPrintable(why));
            // The page number at the bottom, under the title's centre.
            const PrintedRow number = rowOn(page, p, p.disclaimer + 700);
            QCOMPARE(number.text, u"第%1页共%2页"_s.arg(i + 1).arg(pages.size()));
            QVERIFY(qAbs((number.left + number.right) / 2 - unitsToPoints(p.left + 8350)) <= unitsToPoints(Tolerance));
        }
        // The rest of the report on the first sheet only.
        QVERIFY(pages.first().find(u"超声影像报告单"_s));
        QVERIFY(!pages.last().find(u"超声影像报告单"_s));
        QVERIFY(!pages.last().find(u"检查日期"_s));
    }
}

void ReportLayoutTest::aFullSectionStaysOnePage_data()
{
    QTest::addColumn<bool>("a4");
    QTest::newRow("16K") << false;
    QTest::newRow("A4") << true;
}

void ReportLayoutTest::aFullSectionStaysOnePage()
{
    QFETCH(bool, a4);
    const PaperRows &p = a4 ? A4 : K16;
    ReportSnapshot s = sample(a4, ReportKind::Diagnosis, u"地址"_s);
    const QString findings = findingsFixture();
    const QStringList lines = WrapReportText(findings, 74).split(u"\r\n"_s);
    const double start = unitsToPoints(p.top + p.findings);

    // How many lines the first sheet of the long findings holds.
    s.findings = findings;
    const PdfPage full = readPdfWords(renderReportPdf(s));
    const PrintedRow first = rowAt(full, p, start);
    QCOMPARE(first.text, lines.first());
    const double step = rowBelow(full, p, first.top).top - first.top;
    qsizetype held = 0;
    while (held < lines.size() && rowAt(full, p, first.top + held * step).text == lines.at(held))
        ++held;
    QVERIFY(held >= 2 && held < lines.size());
    // One more line would have reached the heading.
    QVERIFY(first.top + held * step + (first.bottom - first.top) > unitsToPoints(p.top + p.impressionLabel));

    // Findings that fill the section print on one page exactly as laid out.
    // (The fixture's lines joined again wrap as they did.)
    s.findings = lines.first(held).join(QString());
    const QList<ReportPage> sheets = sheetsOnPdf(s);
    QCOMPARE(sheets.size(), 1);
    const ReportPage laidOut = ReportLayout::layout(s);
    QCOMPARE(sheets.first().texts, laidOut.texts);
    QCOMPARE(sheets.first().lines, laidOut.lines);
    const QList<PdfPage> one = readPdfPages(renderReportPdf(s));
    QCOMPARE(one.size(), 1);
    QCOMPARE(rowOn(one.first(), p, p.disclaimer + 700).text, QString());

    s.findings = lines.first(held + 1).join(QString());
    QCOMPARE(readPdfPages(renderReportPdf(s)).size(), 2);
}

void ReportLayoutTest::measurementsWrapWhole()
{
    // The first line is 74 bytes ending in "mm", and "，" follows: "mm" goes
    // down with the comma, not one "m" of it.
    ReportSnapshot s = sample(true, ReportKind::Diagnosis, u"地址"_s);
    s.findings = u"肝脏大小正常，被膜光滑连续，实质回声均匀，肝内胆管未见扩张，门脉主干内径mm，胆总管内径mm。"_s;
    const PdfPage page = readPdfWords(renderReportPdf(s));
    const PrintedRow first = rowOn(page, A4, A4.findings);
    QCOMPARE(first.text, u"肝脏大小正常，被膜光滑连续，实质回声均匀，肝内胆管未见扩张，门脉主干内径"_s);
    QCOMPARE(rowBelow(page, A4, first.top).text, u"mm，胆总管内径mm。"_s);
}

QTEST_MAIN(ReportLayoutTest)
#include "ReportLayoutTest.moc"
