// The print buttons driven through the real main window: the page made from
// what the form showed at the click, the PDF on the desktop when no printer
// is installed, the paper menu remembered across a restart, and the record
// report of a filed examination with its stored picture.
#include "PrintController.h"
#include "Button.h"
#include "Canvas.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "PdfWords.h"
#include "ProcessValues.h"
#include "RecordSchema.h"
#include "RecordsPage.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Bottom row and examining doctor on 16K, inside the margins (left 1700, top 1000).
constexpr int BottomRowY = 23160;
constexpr int ExaminingDoctorY = 23150;

// Adds the 16K top margin of 1000 before converting: 23150 becomes 24150 units, about 684.6 pt
// from the top of the page.
double pointsY(int units)
{
    return unitsToPoints(1000 + units);
}

} // namespace

class PrintControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;

    // Creates the record database only if the documents folder lacks it, then writes settings
    // whose [sjk] section names it, with any extra settings appended, and opens the window and
    // logs in; a failure at any step ends the run.
    MainWindow &openLoggedIn(const QString &settings = {})
    {
        const QString db = m_f->documents.filePath(u"records.edb"_s);
        if (!QFileInfo::exists(db)) {
            RecordEngine engine;
            if (!CreateRecordDatabase(engine, db))
                qFatal("cannot create the database");
        }
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s + settings);
        MainWindow &w = m_f->open();
        if (!WindowFixture::logIn(w))
            qFatal("login failed");
        // No printer: every page goes to the desktop as PDF.
        w.printing()->setPrinterLookup([] { return QString(); });
        return w;
    }
    void fillForm(MainWindow &w)
    {
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"王 小明"_s);
        named<QLineEdit>(&w, u"性别编辑框"_s)->setText(u"女"_s);
        named<QLineEdit>(&w, u"年龄编辑框"_s)->setText(u"35"_s);
        named<QLineEdit>(&w, u"地址编辑框"_s)->setText(u"12 床"_s);
        named<QPlainTextEdit>(&w, u"超声所见编辑框"_s)->setPlainText(u"肝脏大小正常。\n胆囊未见异常。"_s);
        named<QPlainTextEdit>(&w, u"超声提示编辑框"_s)->setPlainText(u"肝胆未见异常"_s);
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate({2008, 3, 15});
        named<QComboBox>(&w, u"检查医师组合框"_s)->setEditText(u"赵医生"_s);
    }
    QDir reportFolder() const { return QDir(m_f->desktop.filePath(u"超声检查报告"_s)); }
    // The one PDF the folder holds, read back.
    PdfPage onlyReport()
    {
        const QStringList pdfs = reportFolder().entryList({u"*.pdf"_s}, QDir::Files);
        // Any count other than one aborts the whole run with qFatal instead of failing only this
        // test.
        if (pdfs.size() != 1)
            qFatal("expected one report, found %d", int(pdfs.size()));
        return readPdfWords(TestSupport::readFile(reportFolder().filePath(pdfs.first())));
    }
    void printAndWait(MainWindow &w, const QString &button)
    {
        // The spy exists before the click, so a jobFinished sent during the click itself is still
        // counted; it then waits up to 30 s for exactly one.
        QSignalSpy done(w.printing(), &PrintController::jobFinished);
        named<QPushButton>(&w, button)->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    }
    QString hint(MainWindow &w) { return named<QLabel>(&w, u"提示透明标签"_s)->text(); }

private slots:
    void init() { m_f = std::make_unique<WindowFixture>(); }
    void cleanup() { m_f.reset(); }

    void printsWhatTheFormShowedAtTheClick()
    {
        MainWindow &w = openLoggedIn();
        fillForm(w);
        QImage board(200, 80, QImage::Format_RGB32);
        board.fill(Qt::black);
        named<Canvas>(&w, u"模拟诊断画板"_s)->setImage(board);
        QSignalSpy done(w.printing(), &PrintController::jobFinished);
        // The form and canvas change after this click but before the job ends; the page has to
        // show the values from the moment of the click.
        named<QPushButton>(&w, u"打印诊断报告按钮"_s)->click();
        // What changes after the click is the next patient's.
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"李四"_s);
        board.fill(Qt::white);
        named<Canvas>(&w, u"模拟诊断画板"_s)->setImage(board);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);

        const QStringList pdfs = reportFolder().entryList({u"*.pdf"_s}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        // The space typed in the name is dropped, and the name ends the file name after a space.
        QVERIFY2(pdfs.first().endsWith(u" 王小明.pdf"_s), qPrintable(pdfs.first()));
        QCOMPARE(hint(w), u"未安装打印机，报告已存入桌面“超声检查报告”文件夹："_s + pdfs.first());
        const PdfPage page = onlyReport();
        QVERIFY(page.find(u"王小明"_s));
        QVERIFY(!page.find(u"李四"_s));
        QVERIFY(page.find(u"胆囊未见异常。"_s));
        const PdfWord *doctor = page.find(u"赵医生"_s);
        QVERIFY(doctor);
        // ExaminingDoctorY is the diagnosis report's own line for the doctor; a tolerance of 5
        // units is 0.05 mm.
        QVERIFY(qAbs(doctor->yMin - pointsY(ExaminingDoctorY)) < unitsToPoints(5));
        // The board size is compared with a fixed 472 x 184, not with the 200 x 80 image set on
        // the canvas.
        QCOMPARE(w.printing()->diagnosisSnapshot().pictureBoard, QSize(472, 184));

        // A second click of the same second gets a name of its own.
        printAndWait(w, u"打印诊断报告按钮"_s);
        // Two files mean that the second job did not overwrite the first.
        QCOMPARE(reportFolder().entryList({u"*.pdf"_s}, QDir::Files).size(), 2);
    }

    void failuresAreSaid_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("hint");
        QTest::newRow("report folder cannot be made") << u""_s << u"报告未能打印：不能建立文件夹。"_s;
        QTest::newRow("printer gone") << u"已拆除的打印机"_s << u"报告未能打印：打印机不能开始打印。"_s;
    }
    // A file stands where the report folder goes. With no printer the PDF cannot be saved because
    // the folder cannot be made. With a printer name that does not exist, printing cannot start.
    // In both rows the hint label has to say so.
    void failuresAreSaid()
    {
        QFETCH(QString, printer);
        QFETCH(QString, hint);
        MainWindow &w = openLoggedIn();
        fillForm(w);
        // The empty printer name means no printer, as in openLoggedIn, so the job goes to the
        // desktop folder.
        w.printing()->setPrinterLookup([printer] { return printer; });
        TestSupport::writeFile(m_f->desktop.filePath(u"超声检查报告"_s), "a file, not a folder");
        printAndWait(w, u"打印诊断报告按钮"_s);
        QCOMPARE(this->hint(w), hint);
        // Failures appear only in the hint label, never in a message box.
        QVERIFY(m_f->messages->shown.isEmpty());
    }

    void paperMenu_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("a4");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("hint");
        // item is the index of the menu action: 1 chooses A4 and stores "1" under [set] bgdzz, and
        // 0 chooses 16K and stores an empty value.
        QTest::newRow("A4") << 1 << true << u"1"_s
                            << u"当前用A4纸打印报告，若需16开纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s;
        QTest::newRow("16K") << 0 << false << u""_s
                             << u"当前用16开纸打印报告，若需A4纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s;
    }
    void paperMenu()
    {
        QFETCH(int, item);
        QFETCH(bool, a4);
        QFETCH(QString, stored);
        QFETCH(QString, hint);
        // The 16K row starts with bgdzz=1, the value the A4 choice stores, so its choice has to
        // change the setting; the A4 row starts without the key.
        MainWindow &w = openLoggedIn(a4 ? QString() : u"[set]\nbgdzz=1\n"_s);
        auto *button = named<Button>(&w, u"打印诊断报告按钮"_s);
        auto *menu = named<QMenu>(&w, u"纸张右键"_s);
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(10, 10));
        // The menu must not open when the right button is pressed, only when it is released.
        QVERIFY(!menu->isVisible());
        QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->actions().at(item)->trigger();
        menu->close();

        QCOMPARE(w.values().PaperA4, a4);
        // The "<missing>" default tells an absent key apart from an empty one: the 16K row expects
        // the key to be present and empty.
        QCOMPARE(w.settings().ReadValue(u"set"_s, u"bgdzz"_s, u"<missing>"_s), stored);
        QCOMPARE(named<QComboBox>(&w, u"报告单纸张组合框"_s)->currentIndex(), a4 ? 1 : 0);
        QCOMPARE(this->hint(w), hint);
        QCOMPARE(w.printing()->diagnosisSnapshot().paperA4, a4);

        // Remembered after a restart, and shown on the settings page.
        m_f->window.reset();
        MainWindow &again = m_f->open();
        QCOMPARE(again.values().PaperA4, a4);
        QCOMPARE(named<QComboBox>(&again, u"报告单纸张组合框"_s)->currentIndex(), a4 ? 1 : 0);
    }

    void recordReportOfAFiledExamination()
    {
        MainWindow &w = openLoggedIn();
        // Nothing shown yet: no picture.
        QVERIFY(w.printing()->recordSnapshot().picture.isNull());

        fillForm(w);
        // A three-character address caption, so the record report has to use that caption's
        // positions.
        named<QLabel>(&w, u"地址标签"_s)->setText(u"住院号"_s);
        QImage board(300, 117, QImage::Format_RGB32);
        board.fill(Qt::blue);
        named<Canvas>(&w, u"模拟诊断画板"_s)->setImage(board);
        named<QPushButton>(&w, u"记录备案按钮"_s)->click();
        // The button's own text reports the filing, and a positive ShownRecordNumber means the
        // records page now shows the filed record.
        QCOMPARE(named<QPushButton>(&w, u"记录备案按钮"_s)->text(), u"记录成功！"_s);
        QVERIFY(w.records()->ShownRecordNumber() > 0);

        const ReportSnapshot s = w.printing()->recordSnapshot();
        QCOMPARE(s.kind, ReportKind::Record);
        QCOMPARE(s.picture.size(), board.size());
        // The centre pixel is checked with thresholds, not an exact colour: strong blue and little
        // red.
        QVERIFY(qBlue(s.picture.pixel(150, 58)) > 200 && qRed(s.picture.pixel(150, 58)) < 60);
        QCOMPARE(s.pictureBoard, QSize(472, 184));

        printAndWait(w, u"打印记录报告按钮"_s);
        const PdfPage page = onlyReport();
        QVERIFY(page.find(u"王小明"_s));
        QVERIFY(page.find(u"肝脏大小正常。"_s));
        // The record view's address caption and positions; the examining
        // doctor on the bottom row's own line.
        const PdfWord *doctor = page.find(u"赵医生"_s);
        QVERIFY(doctor);
        // BottomRowY is 10 units below ExaminingDoctorY, twice the tolerance of 5, so this tells
        // the record report's placement apart from the diagnosis report's.
        QVERIFY(qAbs(doctor->yMin - pointsY(BottomRowY)) < unitsToPoints(5));
    }
};

QTEST_MAIN(PrintControllerTest)
#include "PrintControllerTest.moc"
