// "导出全员" and "导出此人" through the real main window: the workbook is read
// back (unzipped, the sheet's XML parsed) and compared cell by cell; a
// location that takes no file, or no more bytes, gives a message and leaves
// the file already there as it was; a cancel leaves it too.
#include "ExportController.h"
#include "FileDialogs.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "ProcessValues.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordsPage.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "XlsxWorkbook.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::named;
namespace F = RecordField;

namespace {

// Stands in for the file dialogs: openFile always gives an empty path, and saveFile records title,
// folder and filter in asked and returns answer, where an empty answer plays a cancelled dialog.
class PresetFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &title, const QString &folder, const QString &filter) override
    {
        asked = {title, folder, filter};
        return answer;
    }
    QString answer;
    QStringList asked;
};

// One examination's stored fields. sex, unit and addressKind are codes that Cells shows in words:
// sex 1 as 男 and 2 as 女, unit 0, 1, 2 as 岁, 月, 天, and addressKind 0 to 3 put address under 地址,
// 住院号, 门诊号 or 床号.
struct Exam {
    QString name;
    int sex;
    QDateTime time;
    QString department;
    QString age;
    int unit;
    int addressKind;
    QString address;
    QString impression;
};

// 2008年 > 3月 > three examinations, 4月 > two; the cells each gives.
const QList<std::pair<TreeRow, Exam>> Rows = {
    {{-1, u"2008年"_s, 4}, {}},
    {{0, u"3月"_s, 4}, {}},
    {{1, u"1—甲"_s, 0},
     {u"甲"_s, 1, QDateTime(QDate(2008, 3, 1), QTime(0, 0)), u"内科"_s, u"35"_s, 0, 0, u"北京路1号"_s,
      u"肝胆未见异常"_s}},
    {{1, u"15—乙"_s, 2},
     {u"乙"_s, 2, QDateTime(QDate(2008, 3, 15), QTime(8, 30)), u"外科"_s, u"6"_s, 1, 2, u"M123"_s,
      u"胆囊结石\r\n建议随访 & <复查>"_s}},
    {{1, u"31—丙"_s, 2},
     {u"丙"_s, 2, QDateTime(QDate(2008, 3, 31), QTime(23, 59, 59)), u"内科"_s, u"3"_s, 2, 1, u"Z9"_s, u"正常"_s}},
    {{0, u"4月"_s, 4}, {}},
    {{5, u"1—甲"_s, 0},
     {u"甲"_s, 1, QDateTime(QDate(2008, 4, 1), QTime(10, 0)), u"内科"_s, u"36"_s, 0, 3, u"12床"_s, u"脂肪肝"_s}},
    {{5, u"2—甲"_s, 2},
     {u"甲"_s, 2, QDateTime(QDate(2008, 4, 2), QTime(0, 0, 7)), u"外科"_s, u"20"_s, 0, 0, u""_s, u""_s}},
};

// Column order of the sheet's first row; readSheet pads every row to these 12 cells.
const QStringList Header = {u"日期"_s,   u"姓名"_s, u"性别"_s, u"年龄"_s,     u"地址"_s,     u"住院号"_s,
                            u"门诊号"_s, u"床号"_s, u"诊断"_s, u"送检科室"_s, u"送检医师"_s, u"检查医师"_s};
// The rows the examinations above give, by their record numbers.
const QHash<int, QStringList> Cells = {
    {3,
     {u"2008年3月1日"_s, u"甲"_s, u"男"_s, u"35岁"_s, u"北京路1号"_s, u""_s, u""_s, u""_s, u"肝胆未见异常"_s, u"内科"_s,
      u"李医生"_s, u"王医生"_s}},
    {4,
     {u"2008年3月15日8时30分"_s, u"乙"_s, u"女"_s, u"6月"_s, u""_s, u""_s, u"M123"_s, u""_s,
      u"胆囊结石\r\n建议随访 & <复查>"_s, u"外科"_s, u"李医生"_s, u"王医生"_s}},
    {5,
     {u"2008年3月31日23时59分59秒"_s, u"丙"_s, u"女"_s, u"3天"_s, u""_s, u"Z9"_s, u""_s, u""_s, u"正常"_s, u"内科"_s,
      u"李医生"_s, u"王医生"_s}},
    {7,
     {u"2008年4月1日10时"_s, u"甲"_s, u"男"_s, u"36岁"_s, u""_s, u""_s, u""_s, u"12床"_s, u"脂肪肝"_s, u"内科"_s,
      u"李医生"_s, u"王医生"_s}},
    {8,
     {u"2008年4月2日0时0分7秒"_s, u"甲"_s, u"女"_s, u"20岁"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"外科"_s,
      u"李医生"_s, u"王医生"_s}},
};

// Excel's escape of a character XML cannot hold: _xHHHH_.
QString unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // Needs seven characters, "_", "x", four hex digits and "_", so i + 6 must still lie
        // inside the text; for "_x000D_" the code is 0x000D and a carriage return is added.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                // Together with the loop's ++i this skips all seven characters of the escape.
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Turns the letters of a cell reference into a 0-based column: "C7" gives 3 - 1 = 2 and "AA1"
// gives 26 * 1 + 1 - 1 = 26. The first non-capital ends the letters; a reference without letters
// gives -1.
int columnOf(const QString &reference)
{
    int n = 0;
    for (QChar c : reference) {
        if (!c.isUpper())
            break;
        n = n * 26 + (c.unicode() - u'A' + 1);
    }
    return n - 1;
}

// Every row of the first sheet, 12 cells each, empty where no cell is written.
QList<QStringList> readSheet(const QString &path)
{
    QProcess unzip;
    // unzip -p writes the sheet's XML to standard output without extracting anything, so the
    // workbook is read exactly as written; a missing unzip, a failing exit or 30 seconds without
    // finishing abort the test.
    unzip.start(u"unzip"_s, {u"-p"_s, path, u"xl/worksheets/sheet1.xml"_s});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        qFatal("cannot unzip %s", qPrintable(path));
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    QList<QStringList> rows;
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row"_s) {
            // Rows must come numbered 1, 2, 3 with no gaps, so a skipped or repeated row aborts
            // instead of shifting the comparison.
            if (xml.attributes().value(u"r"_s).toInt() != rows.size() + 1)
                qFatal("rows out of order");
            // Each new row starts as 12 empty strings, so unwritten cells compare as empty.
            rows.append(QStringList(12));
        } else if (xml.isStartElement() && xml.name() == u"c"_s) {
            column = columnOf(xml.attributes().value(u"r"_s).toString());
            // Only inline strings are accepted; a shared-string or numeric cell aborts.
            if (xml.attributes().value(u"t"_s) != u"inlineStr"_s)
                qFatal("a cell that is not text");
        } else if (xml.isStartElement() && xml.name() == u"t"_s) {
            // The text goes into the last row opened, at the column of the last cell started.
            rows.last()[column] = unescape(xml.readElementText());
        }
    }
    if (xml.hasError())
        qFatal("bad sheet XML: %s", qPrintable(xml.errorString()));
    return rows;
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so leftovers from an export, such as temporary files, would
    // show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// init gives each test a fresh fixture, output folder and logged-in window, and cleanup destroys
// them, so no file or message carries over between tests or data rows.
class ExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    // Shared with the window's services so the test can set answer and read asked while the window
    // holds it.
    std::shared_ptr<PresetFileDialogs> m_files;
    MainWindow *m_w = nullptr;
    std::unique_ptr<QTemporaryDir> m_outDir;
    QTemporaryDir &m_out() { return *m_outDir; }

    // Builds records.edb in the fixture's documents folder from Rows, optionally with 3000 more
    // examinations or a damaged side table, points set.dll at it with two departments, opens the
    // window with the preset dialogs, logs in and selects page 2.
    void openLoggedIn(bool damaged, bool many)
    {
        const QString db = m_f->documents.filePath(u"records.edb"_s);
        {
            RecordEngine engine;
            if (!CreateRecordDatabase(engine, db) || !engine.Open(db, u"x"_s) || !engine.BeginTransaction())
                qFatal("cannot create the database");
            for (const auto &[row, exam] : Rows) {
                appendTreeRow(engine, row);
                // Folder entries carry an empty Exam: they add a tree node but no fields.
                if (exam.name.isEmpty())
                    continue;
                engine.Write(F::姓名, exam.name);
                engine.Write(F::性别, exam.sex);
                engine.Write(F::时间, exam.time);
                engine.Write(F::送检科室, exam.department);
                engine.Write(F::年龄, exam.age);
                engine.Write(F::年龄单位, exam.unit);
                engine.Write(F::地址标识, exam.addressKind);
                engine.Write(F::地址, exam.address);
                engine.Write(F::诊断, exam.impression);
                // 描述 is written, but no Header column takes it, so it must never reach the sheet.
                engine.Write(F::描述, u"不导出的所见"_s);
                engine.Write(F::送检医师, u"李医生"_s);
                engine.Write(F::检查医师, u"王医生"_s);
            }
            // Enough examinations for a sheet several times the size of its workbook.
            for (int i = 0; many && i < 3000; ++i) {
                if (!appendTreeRow(engine, {5, u"3—丁"_s, 0}) || !engine.Write(F::姓名, u"丁"_s) ||
                    !engine.Write(F::时间, QDateTime(QDate(2008, 4, 3), QTime(9, 0))) ||
                    !engine.Write(F::诊断, u"肝胆胰脾未见明显异常"_s))
                    qFatal("cannot write an examination");
            }
            if (!engine.Commit())
                qFatal("cannot commit");
        }
        // Runs after the block above has ended the engine's lifetime, so the database is committed
        // and complete before its side table is spoiled.
        if (damaged && !damageSideTable(db, 19)) // 诊断
            qFatal("cannot damage the database");
        // The two [sjks] keys give the export box its three items together with 所有科.
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n[sjks]\n内科=\n外科=\n"_s);
        m_files = std::make_shared<PresetFileDialogs>();
        MainWindowServices s = m_f->services();
        s.files = m_files;
        // The window is built here rather than by open(), so that s.files replaces the fixture's
        // own dialogs.
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), s);
        m_w = m_f->window.get();
        QVERIFY(WindowFixture::logIn(*m_w));
        m_w->tabs()->setCurrentIndex(2);
    }
    void setPeriod(QDate first, QDate second)
    {
        named<QDateEdit>(m_w, u"时间段日期框1"_s)->setDate(first);
        named<QDateEdit>(m_w, u"时间段日期框2"_s)->setDate(second);
    }
    // Clicks the button and waits until the export has ended.
    void exportWith(const QString &button)
    {
        named<QPushButton>(m_w, button)->click();
        // exporter()->isRunning() turns false once the export has finished, failed or been
        // cancelled; the poll allows 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->exporter()->isRunning(), 30000);
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        m_outDir = std::make_unique<QTemporaryDir>();
        // Test names pick the database: damaged for aDamagedRecordStopsTheExport, the large one
        // for the short-workbook and cancel tests.
        const QByteArray test = QTest::currentTestFunction();
        // A cancel needs an export that lasts longer than the click after the start.
        openLoggedIn(test == "aDamagedRecordStopsTheExport",
                     test == "aShortWorkbookIsNeverReportedAsDone" || test == "cancelKeepsTheOldFile");
    }
    void cleanup()
    {
        // m_w points at the fixture's window, so it is cleared before the fixture and its window
        // are destroyed.
        m_w = nullptr;
        m_f.reset();
    }

    void cells_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shown"); // the node the record view shows
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("second");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QList<int>>("records");
        const QDate mar1(2008, 3, 1), mar31(2008, 3, 31), apr30(2008, 4, 30);
        // mar31 before mar1: the period's two dates are taken in either order.
        QTest::newRow("March, the period reversed")
            << u"导出全员按钮"_s << -1 << mar31 << mar1 << u"所有科"_s << QList<int>{3, 4, 5};
        QTest::newRow("March and April") << u"导出全员按钮"_s << -1 << mar1 << apr30 << u"所有科"_s
                                         << QList<int>{3, 4, 5, 7, 8};
        // An empty department text selects every department, as 所有科 does.
        QTest::newRow("an empty department box takes all")
            << u"导出全员按钮"_s << -1 << mar1 << apr30 << u""_s << QList<int>{3, 4, 5, 7, 8};
        // A leading ASCII space and an ideographic space inside the name are ignored, so it
        // matches 外科, records 4 and 8.
        QTest::newRow("a department typed with spaces")
            << u"导出全员按钮"_s << -1 << mar1 << apr30 << u" 外　科"_s << QList<int>{4, 8};
        // A one-day period on 31 March still takes record 5 at 23:59:59, so the period's last day
        // counts in full.
        QTest::newRow("one day") << u"导出全员按钮"_s << -1 << mar31 << mar31 << u"所有科"_s << QList<int>{5};
        // Node indices count Rows from 0 and Cells keys from 1. Node 2 is 甲 with sex 1, so records
        // 3 and 7 match; record 8, also 甲 but sex 2, is left out.
        QTest::newRow("one person: same name and sex")
            << u"导出此人按钮"_s << 2 << mar1 << apr30 << u"所有科"_s << QList<int>{3, 7};
        // Node 7 is 甲 with sex 2 in 外科; with the reversed period and department 外科 only record 8
        // remains.
        QTest::newRow("one person in a department")
            << u"导出此人按钮"_s << 7 << apr30 << mar1 << u"外科"_s << QList<int>{8};
        // A period with no examinations still writes a workbook with the header row alone.
        QTest::newRow("nothing in the period: the header alone")
            << u"导出全员按钮"_s << -1 << QDate(2009, 1, 1) << QDate(2009, 12, 31) << u"所有科"_s << QList<int>{};
    }
    void cells()
    {
        QFETCH(QString, button);
        QFETCH(int, shown);
        QFETCH(QDate, first);
        QFETCH(QDate, second);
        QFETCH(QString, department);
        QFETCH(QList<int>, records);
        if (shown >= 0)
            m_w->records()->ShowRecordNode(shown);
        setPeriod(first, second);
        named<QComboBox>(m_w, u"导出科组合框"_s)->setEditText(department);
        const QString path = m_out().filePath(u"导出.xlsx"_s);
        QFile::remove(path);
        m_files->answer = m_out().filePath(u"导出"_s); // the extension is added
        exportWith(button);
        // The dialog opens in the fixture's documents folder with the xlsx filter.
        QCOMPARE(m_files->asked, (QStringList{u"导出EXCEL"_s, m_f->documents.path(), u"EXCEL(*.xlsx)"_s}));
        // On failure the first message's text is printed.
        QVERIFY2(m_f->messages->shown.isEmpty(), qPrintable(m_f->messages->shown.value(0).text));
        QList<QStringList> expected = {Header};
        for (int r : records)
            expected.append(Cells.value(r));
        QCOMPARE(readSheet(path), expected);
        // No temporary or partial file is left beside the workbook.
        QCOMPARE(filesIn(m_out().path()), QStringList{u"导出.xlsx"_s});
    }

    // A cell holds 32,767 characters; a character outside the BMP counts once.
    void longTextsAreCutToACell()
    {
        // Worked: 40000 characters of 诊, three UTF-8 bytes each, are cut to 32767 characters,
        // 98301 bytes.
        QCOMPARE(XlsxWorkbook::cellUtf8(QString(40000, u'诊')).size(), 32767 * 3);
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        // U+1D11E takes two UTF-16 units in a QString yet counts once, so 32767 whole clefs of
        // four bytes each remain and no surrogate pair is split.
        QCOMPARE(XlsxWorkbook::cellUtf8(clef.repeated(40000)), clef.repeated(32767).toUtf8());
        QCOMPARE(XlsxWorkbook::cellUtf8(u"短"_s), u"短"_s.toUtf8());
    }

    void theDepartmentBoxStartsWithAllAndTakesTypedText()
    {
        auto *box = named<QComboBox>(m_w, u"导出科组合框"_s);
        // Three items: 所有科 plus the two departments openLoggedIn writes.
        QCOMPARE(box->currentText(), u"所有科"_s);
        QVERIFY(box->isEditable());
        QCOMPARE(box->count(), 3);
    }

    void personWithoutNameOrCancelledDialogDoesNothing()
    {
        m_w->records()->ShowRecordNode(1); // a folder: no name in the view
        m_files->answer = m_out().filePath(u"x.xlsx"_s);
        named<QPushButton>(m_w, u"导出此人按钮"_s)->click();
        // With no name in view the save dialog is never asked.
        QVERIFY(m_files->asked.isEmpty());
        // An empty answer is a cancelled dialog: no export starts, nothing is written and no
        // message appears.
        m_files->answer.clear();
        named<QPushButton>(m_w, u"导出全员按钮"_s)->click();
        QVERIFY(!m_w->exporter()->isRunning());
        QVERIFY(filesIn(m_out().path()).isEmpty());
        QVERIFY(m_f->messages->shown.isEmpty());
    }

    void theWorkbookIsNamedXlsx_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("oldFile"); // a spreadsheet of the typed name is there already
        QTest::newRow("no extension") << u"x"_s << u"x.xlsx"_s << false;
        QTest::newRow(".xls") << u"x.xls"_s << u"x.xlsx"_s << false;
        QTest::newRow(".XLS") << u"x.XLS"_s << u"x.xlsx"_s << false;
        QTest::newRow(".xlsx") << u"x.xlsx"_s << u"x.xlsx"_s << false;
        QTest::newRow(".xls chosen over an old workbook") << u"x.xls"_s << u"x.xlsx"_s << true;
    }
    void theWorkbookIsNamedXlsx()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, oldFile);
        const QByteArray old = "an old workbook";
        if (oldFile)
            TestSupport::writeFile(m_out().filePath(typed), old);
        m_files->answer = m_out().filePath(typed);
        setPeriod(QDate(2008, 3, 1), QDate(2008, 3, 1));
        exportWith(u"导出全员按钮"_s);
        QVERIFY(m_f->messages->shown.isEmpty());
        QStringList expected{written};
        if (oldFile) {
            // The older x.xls keeps its bytes and stays beside the new x.xlsx.
            QCOMPARE(TestSupport::readFile(m_out().filePath(typed)), old);
            expected.append(typed);
        }
        // Sorted so the expected list follows filesIn's name order.
        expected.sort();
        QCOMPARE(filesIn(m_out().path()), expected);
        // Two rows: the header and the single examination of 1 March 2008, record 3.
        QCOMPARE(readSheet(m_out().filePath(written)).size(), 2);
    }

    void anExistingFileIsReplaced()
    {
        const QString path = m_out().filePath(u"旧.xlsx"_s);
        TestSupport::writeFile(path, "old bytes");
        m_files->answer = path;
        setPeriod(QDate(2008, 3, 1), QDate(2008, 3, 1));
        exportWith(u"导出全员按钮"_s);
        // The old bytes give way to a workbook of the header and record 3, under the same single
        // name.
        QCOMPARE(readSheet(path).size(), 2);
        QCOMPARE(filesIn(m_out().path()), QStringList{u"旧.xlsx"_s});
    }

    // A file-size limit stands in for a full disk: nothing more can be written.
    void aFullLocationKeepsTheOldFile()
    {
        const QString path = m_out().filePath(u"满.xlsx"_s);
        TestSupport::writeFile(path, "old bytes");
        m_files->answer = path;
        setPeriod(QDate(2008, 1, 1), QDate(2008, 12, 31));
        // The day's backup, started by the login, must not meet the limit too.
        QVERIFY(WindowFixture::waitForLoginBackup(*m_w));
        {
            TestSupport::FileSizeLimit limit(2048);
            exportWith(u"导出全员按钮"_s);
        }
        // Exactly one message is shown, and the old file keeps its bytes.
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"提示"_s);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"导出失败：文件无法写入（磁盘已满、文件夹只读或文件过大），原有文件没有改动。\n"
                 u"原因：文件已达到系统允许的最大长度。"_s);
        QCOMPARE(TestSupport::readFile(path), QByteArray("old bytes"));
        QCOMPARE(filesIn(m_out().path()), QStringList{u"满.xlsx"_s});
    }

    // The library writes the sheet's rows to a temporary file of its own and
    // does not see those writes fail: under a limit that the finished, packed
    // workbook still meets, it makes a workbook of the rows it had. Read
    // back, it is found short; the old file stays.
    void aShortWorkbookIsNeverReportedAsDone()
    {
        const QString path = m_out().filePath(u"短.xlsx"_s);
        TestSupport::writeFile(path, "old bytes");
        m_files->answer = path;
        setPeriod(QDate(2008, 1, 1), QDate(2008, 12, 31));
        QVERIFY(WindowFixture::waitForLoginBackup(*m_w));
        {
            TestSupport::FileSizeLimit limit(256 * 1024);
            exportWith(u"导出全员按钮"_s);
        }
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"导出失败：文件无法写入（磁盘已满、文件夹只读或文件过大），原有文件没有改动。\n"
                 u"原因：写入的文件不完整（磁盘已满、文件过大或临时文件无法写入）。"_s);
        QCOMPARE(TestSupport::readFile(path), QByteArray("old bytes"));
        QCOMPARE(filesIn(m_out().path()), QStringList{u"短.xlsx"_s});

        // Without the limit every row is there.
        m_f->messages->shown.clear();
        exportWith(u"导出全员按钮"_s);
        QVERIFY(m_f->messages->shown.isEmpty());
        // Worked: 1 header + 5 examinations from Rows + 3000 added ones = 3006 rows.
        QCOMPARE(readSheet(path).size(), 1 + 5 + 3000);
    }

    // A folder that takes no new file: a read-only file system (as root,
    // whom folder rights do not stop), else a folder without write rights.
    void aReadOnlyLocationKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"只读"_s);
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(u"旧.xlsx"_s);
        bool mounted = false;
        // Root passes folder permissions, so a 1 MB tmpfs is mounted over the folder and later
        // remounted read-only; other users get an owner read-and-execute folder instead.
        if (::geteuid() == 0) {
            mounted =
                QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, folder}) == 0;
            if (!mounted)
                QSKIP("running as root without the right to mount a read-only file system");
        }
        // The old file is written while the folder still takes writes.
        TestSupport::writeFile(path, "old bytes");
        if (mounted)
            QCOMPARE(QProcess::execute(u"mount"_s, {u"-o"_s, u"remount,ro"_s, folder}), 0);
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Unmounts or restores write access on every exit, so QTemporaryDir can remove the folder.
        const auto restore = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(u"umount"_s, {folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        m_files->answer = path;
        setPeriod(QDate(2008, 1, 1), QDate(2008, 12, 31));
        exportWith(u"导出全员按钮"_s);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"导出失败：无法在所选的文件夹中写入文件（文件夹不存在或只读），原有文件没有改动。\n原因："_s +
                     (mounted ? u"文件夹所在的磁盘是只读的。"_s : u"没有在此文件夹中写入文件的权限。"_s));
        QCOMPARE(TestSupport::readFile(path), QByteArray("old bytes"));
        QCOMPARE(filesIn(folder), QStringList{u"旧.xlsx"_s});
        // The button is enabled again after the failed export.
        QVERIFY(named<QPushButton>(m_w, u"导出全员按钮"_s)->isEnabled());
    }

    // A record whose impression sits on a damaged page ends the export with
    // the reason in words; the file already there stays.
    void aDamagedRecordStopsTheExport()
    {
        const QString path = m_out().filePath(u"损坏.xlsx"_s);
        TestSupport::writeFile(path, "old bytes");
        m_files->answer = path;
        setPeriod(QDate(2008, 1, 1), QDate(2008, 12, 31));
        exportWith(u"导出全员按钮"_s);
        // The day's first backup finds the damage too, and says so in a message of its own.
        QStringList texts;
        for (const auto &message : std::as_const(m_f->messages->shown))
            texts << message.text;
        // Only the export's message is required; the backup's own message may come with it in
        // either order.
        QVERIFY2(texts.contains(u"导出失败：记录无法读取，原有文件没有改动。\n原因：记录数据库文件已损坏。"_s),
                 qPrintable(texts.join(u'\n')));
        QCOMPARE(TestSupport::readFile(path), QByteArray("old bytes"));
        QCOMPARE(filesIn(m_out().path()), QStringList{u"损坏.xlsx"_s});
    }

    void cancelKeepsTheOldFile()
    {
        const QString path = m_out().filePath(u"取消.xlsx"_s);
        TestSupport::writeFile(path, "old bytes");
        m_files->answer = path;
        setPeriod(QDate(2008, 1, 1), QDate(2008, 12, 31));
        // Clicked directly instead of through exportWith, since the export must still be running
        // to be cancelled.
        named<QPushButton>(m_w, u"导出全员按钮"_s)->click();
        QVERIFY(m_w->exporter()->isRunning());
        // The button stays disabled while the export runs, so a second export cannot start.
        QVERIFY(!named<QPushButton>(m_w, u"导出全员按钮"_s)->isEnabled());
        QProgressDialog *progress = m_w->exporter()->progress();
        QVERIFY(progress);
        named<QPushButton>(progress, u"导出取消按钮"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->exporter()->isRunning(), 30000);
        // A cancel shows no message box; the status label carries the note instead.
        QVERIFY(m_f->messages->shown.isEmpty());
        QCOMPARE(named<QLabel>(m_w, u"提示透明标签"_s)->text(), u"导出已取消，原有文件没有改动。"_s);
        QCOMPARE(TestSupport::readFile(path), QByteArray("old bytes"));
        QCOMPARE(filesIn(m_out().path()), QStringList{u"取消.xlsx"_s});
        // The button is enabled again once the cancelled export has ended.
        QVERIFY(named<QPushButton>(m_w, u"导出全员按钮"_s)->isEnabled());
    }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
