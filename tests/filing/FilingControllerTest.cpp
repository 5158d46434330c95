// 记录备案 and 新建 driven through the real main window: what filing adds to
// the tree and the record view, the report picture, learning departments and
// doctors, a filing that fails, and clearing the form for the next patient.
#include "Canvas.h"
#include "CaptureController.h"
#include "Clock.h"
#include "FailingWritesVfs.h"
#include "IniProfile.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "PictureListController.h"
#include "ProcessValues.h"
#include "RecordSchema.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "SettingsStore.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using TestSupport::named;
namespace F = RecordField;

namespace {

// The time of day, moved on by the test.
class SettableClock : public Clock {
public:
    // Returns only what the test last stored in `time`, so dates follow the test and not the
    // machine.
    QDateTime now() const override { return time; }
    QDateTime time;
};

// Lists every item text in order, so a test can count duplicates in a combo box.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

} // namespace

class FilingControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;

    // A logged-in window on an empty database; `settings` goes into set.dll first.
    MainWindow &openLoggedIn(const QString &settings = {}, std::shared_ptr<Clock> clock = {},
                             const QString &password = {})
    {
        // Each call makes a new empty database in the fixture's documents folder. It points [sjk]
        // sjkdz at that database and appends the caller's extra settings after it.
        const QString db = m_f->documents.filePath(u"records.edb"_s);
        RecordEngine engine;
        if (!CreateRecordDatabase(engine, db))
            qFatal("cannot create the database");
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + db + u"\n"_s + settings);
        MainWindowServices services = m_f->services();
        // The given clock replaces the fixture's clock even when none was given.
        services.clock = std::move(clock);
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), services);
        MainWindow &w = *m_f->window;
        // The password is typed before logging in; it stays empty unless the test's settings set
        // one.
        named<QLineEdit>(&w, u"登陆码编辑框"_s)->setText(password);
        if (!WindowFixture::logIn(w))
            qFatal("login failed");
        // The day's first copy must not meet a test's failing writes.
        if (!WindowFixture::waitForLoginBackup(w))
            qFatal("the login's backup did not end");
        return w;
    }
    void type(MainWindow &w, const QString &control, const QString &text)
    {
        // Tries a line edit first, then a plain text edit, then a combo box by that name. Setting
        // a combo box's edit text leaves its item list as it is.
        if (auto *edit = w.findChild<QLineEdit *>(control))
            edit->setText(text);
        else if (auto *box = w.findChild<QPlainTextEdit *>(control))
            box->setPlainText(text);
        else
            named<QComboBox>(&w, control)->setEditText(text);
    }
    void fillForm(MainWindow &w)
    {
        // The spaces in the name and address test that filing removes them: the record shows 王小明
        // and 12床.
        type(w, u"姓名编辑框"_s, u"王 小明"_s);
        type(w, u"性别编辑框"_s, u"女"_s);
        type(w, u"年龄编辑框"_s, u"35"_s);
        type(w, u"地址编辑框"_s, u"12 床"_s);
        type(w, u"超声所见编辑框"_s, u"肝脏大小正常。"_s);
        type(w, u"超声提示编辑框"_s, u"肝脏未见异常"_s);
        type(w, u"备注编辑框"_s, u"复查"_s);
        // A date of 2008-03-15 makes a year node, a month node and an examination node labelled
        // 15—王小明.
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate({2008, 3, 15});
    }
    QString caption(MainWindow &w) { return named<QPushButton>(&w, u"记录备案按钮"_s)->text(); }
    void file(MainWindow &w) { named<QPushButton>(&w, u"记录备案按钮"_s)->click(); }

private slots:
    // A fresh fixture is made for each test function and each data row, so no window, database or
    // settings carry over.
    void init() { m_f = std::make_unique<WindowFixture>(); }
    void cleanup() { m_f.reset(); }

    void filesAndShows()
    {
        MainWindow &w = openLoggedIn();
        fillForm(w);
        QImage board(120, 47, QImage::Format_RGB32);
        board.fill(Qt::red);
        named<Canvas>(&w, u"模拟诊断画板"_s)->setImage(board);
        file(w);
        QCOMPARE(caption(w), u"记录成功！"_s);
        QVERIFY(m_f->messages->shown.isEmpty());

        // Year, month and examination in the tree, the examination selected and shown.
        const RecordTreeModel *tree = w.recordTree();
        // The first filing adds three nodes and three records: year, month and examination. A
        // second filing in the same month adds one of each, giving 4.
        QCOMPARE(tree->tree().size(), 3);
        QCOMPARE(tree->tree().text(2), u"15—王小明"_s);
        // The icon follows the sex 女.
        QCOMPARE(tree->tree().node(2).icon, int(FemaleExamination));
        QCOMPARE(w.records()->selectedNode(), 2);
        QCOMPARE(w.records()->ShownRecordNumber(), 3);
        QCOMPARE(named<QLineEdit>(&w, u"姓名记录编辑框"_s)->text(), u"王小明"_s);
        QCOMPARE(named<QLineEdit>(&w, u"地址记录编辑框"_s)->text(), u"12床"_s);
        QCOMPARE(named<QPlainTextEdit>(&w, u"描述记录编辑框"_s)->toPlainText(), u"肝脏大小正常。"_s);
        QCOMPARE(named<Canvas>(&w, u"记录画板"_s)->image().size(), board.size());

        // The picture is a whole JPEG file of the board.
        RecordEngine &engine = w.database().engine();
        engine.GoLast();
        const QByteArray jpeg = engine.Read(F::图象).toByteArray();
        // JPEG start and end markers show the full file was stored, not a fragment.
        QVERIFY(jpeg.startsWith("\xff\xd8") && jpeg.endsWith("\xff\xd9"));
        const QImage stored = QImage::fromData(jpeg, "JPEG");
        QCOMPARE(stored.size(), board.size());
        // JPEG is lossy, so the red is checked with thresholds at a point well inside the 120 × 47
        // board.
        QVERIFY(qRed(stored.pixel(60, 20)) > 200 && qGreen(stored.pixel(60, 20)) < 60);

        // The form stays as it was until 新建; filing again files again.
        QCOMPARE(named<QLineEdit>(&w, u"姓名编辑框"_s)->text(), u"王 小明"_s);
        file(w);
        QCOMPARE(tree->tree().size(), 4);
        QCOMPARE(engine.RecordCount(), 4);
    }

    void filesTheComposedReportPicture()
    {
        MainWindow &w = openLoggedIn();
        fillForm(w);
        QTemporaryDir dir;
        QImage red(640, 480, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue(640, 480, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(red.save(dir.filePath(u"a.png"_s)) && blue.save(dir.filePath(u"b.png"_s)));
        auto *pictures = w.findChild<PictureListController *>(u"PictureListController"_s);
        // Both pictures are placed at the same horizontal position; their order alone decides
        // which half each one fills.
        const int right = w.geometry().left() + 900;
        QVERIFY(pictures->PlacePicture(TestSupport::readFile(dir.filePath(u"a.png"_s)), right));
        QVERIFY(pictures->PlacePicture(TestSupport::readFile(dir.filePath(u"b.png"_s)), right));
        const QSize device = named<Canvas>(&w, u"模拟诊断画板"_s)->size();
        file(w);

        RecordEngine &engine = w.database().engine();
        engine.GoLast();
        const QImage stored = QImage::fromData(engine.Read(F::图象).toByteArray(), "JPEG");
        // The composed report picture takes the size of the drawing board widget, not of the 640 ×
        // 480 pictures.
        QCOMPARE(stored.size(), device);
        // Earlier on the left, later on the right.
        const QColor left = stored.pixelColor(device.width() / 4, device.height() / 2);
        const QColor rightHalf = stored.pixelColor(device.width() * 3 / 4, device.height() / 2);
        QVERIFY(left.red() > 200 && left.blue() < 60);
        QVERIFY(rightHalf.blue() > 200 && rightHalf.red() < 60);

        // 新建 empties the report picture: the next record files none.
        named<QPushButton>(&w, u"新建按钮"_s)->click();
        fillForm(w);
        file(w);
        engine.GoLast();
        QVERIFY(engine.Read(F::图象).toByteArray().isEmpty());
    }

    void learnsDepartmentsAndDoctors_data()
    {
        // Departments are keys under [sjks]; the value is the department's doctors, each followed
        // by §.
        QTest::addColumn<QString>("stored");      // [sjks] lines read at start-up
        QTest::addColumn<QString>("storedLater"); // [sjks] line added after start-up
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<QString>("expectedValue"); // the department's stored doctors
        QTest::addColumn<bool>("doctorOffered");    // in 送检医师组合框's list
        // The department is typed with a space but stored under 外科 with the space removed, and
        // with an empty value because there is no doctor.
        QTest::newRow("new department, empty doctor") << u""_s << u""_s << u"外 科"_s << u""_s << u""_s << false;
        QTest::newRow("new department with a doctor")
            << u""_s << u""_s << u"外科"_s << u"李医生"_s << u"李医生§"_s << true;
        QTest::newRow("listed department, new doctor")
            << u"外科=王医生§\n"_s << u""_s << u"外科"_s << u"李医生"_s << u"王医生§李医生§"_s << true;
        QTest::newRow("listed department, known doctor")
            << u"外科=王医生§\n"_s << u""_s << u"外科"_s << u"王医生"_s << u"王医生§"_s << false;
        QTest::newRow("stored but not listed keeps its doctors, empty doctor")
            << u""_s << u"王医生§"_s << u"外科"_s << u""_s << u"王医生§"_s << false;
        QTest::newRow("stored but not listed keeps its doctors, new doctor")
            << u""_s << u"王医生§"_s << u"外科"_s << u"李医生"_s << u"王医生§李医生§"_s << true;
    }
    void learnsDepartmentsAndDoctors()
    {
        QFETCH(QString, stored);
        QFETCH(QString, storedLater);
        QFETCH(QString, department);
        QFETCH(QString, doctor);
        QFETCH(QString, expectedValue);
        QFETCH(bool, doctorOffered);
        MainWindow &w = openLoggedIn(stored.isEmpty() ? QString() : u"[sjks]\n"_s + stored);
        const QString section = u"sjks"_s;
        // The key that filing uses is the department with its spaces removed.
        const QString name = QString(department).remove(u' ');
        if (!storedLater.isEmpty())
            w.settings().WriteValue(section, name, storedLater);
        fillForm(w);
        type(w, u"送检科室组合框"_s, department);
        type(w, u"送检医师组合框"_s, doctor);
        type(w, u"检查医师组合框"_s, u"赵医生"_s);
        file(w);
        QCOMPARE(caption(w), u"记录成功！"_s);

        QVERIFY(w.settings().departments().contains(name));
        QCOMPARE(w.settings().ReadValue(section, name, u"<missing>"_s), expectedValue);
        // A department is learned once: it appears exactly once in the value list and in each of
        // the four boxes, even when it was already listed.
        QCOMPARE(w.values().DepartmentList.count(name), 1);
        for (const auto &box :
             {u"送检科室组合框"_s, u"送检科室设置组合框"_s, u"送检医师所在科组合框"_s, u"导出科组合框"_s})
            QVERIFY2(items(named<QComboBox>(&w, box)).count(name) == 1, qPrintable(box));
        // The data row decides whether the typed doctor appears in this box's items.
        QCOMPARE(items(named<QComboBox>(&w, u"送检医师组合框"_s)).contains(doctor), doctorOffered);
        // What the doctor typed stays in the boxes.
        QCOMPARE(named<QComboBox>(&w, u"送检科室组合框"_s)->currentText(), department);
        QCOMPARE(named<QComboBox>(&w, u"送检医师组合框"_s)->currentText(), doctor);

        // The examining doctor is learned once.
        QCOMPARE(w.settings().ReadValue(u"jcys"_s, u"jcysxm"_s), u"赵医生§"_s);
        file(w);
        QCOMPARE(w.settings().ReadValue(u"jcys"_s, u"jcysxm"_s), u"赵医生§"_s);
        QCOMPARE(items(named<QComboBox>(&w, u"检查医师组合框"_s)).count(u"赵医生"_s), 1);
        QCOMPARE(items(named<QComboBox>(&w, u"检查医师设置组合框"_s)).count(u"赵医生"_s), 1);
    }

    void namesTheFileCannotTakeAreNotLearned()
    {
        // A settings file over 16 MiB is never written: the examination is
        // filed, the new names stay out of the lists, and the doctor is told once.
        const QString padding = u"; "_s + QString(IniProfile::MaxFileBytes, u'x') + u"\n"_s;
        MainWindow &w = openLoggedIn(padding);
        const QString path = QDir(m_f->runDir.path()).filePath(u"set.dll"_s);
        const QByteArray before = TestSupport::readFile(path);
        const qsizetype shownBefore = m_f->messages->shown.size();
        fillForm(w);
        type(w, u"送检科室组合框"_s, u"外科"_s);
        type(w, u"送检医师组合框"_s, u"李医生"_s);
        type(w, u"检查医师组合框"_s, u"赵医生"_s);
        file(w);

        // The record is still filed, with one message about the settings file, and set.dll stays
        // byte for byte as it was.
        QCOMPARE(caption(w), u"记录成功！"_s);
        QCOMPARE(w.database().engine().RecordCount(), 3);
        QCOMPARE(m_f->messages->shown.size(), shownBefore + 1);
        QCOMPARE(m_f->messages->shown.constLast().text, u"设置文件过大，无法保存设置。"_s);
        QCOMPARE(TestSupport::readFile(path), before);
        // Nothing is added to memory or to the boxes when it cannot be saved. The export box keeps
        // only its fixed item 所有科.
        QVERIFY(w.values().DepartmentList.isEmpty());
        QVERIFY(w.values().ExaminingDoctorList.isEmpty());
        for (const auto &box : {u"送检科室设置组合框"_s, u"送检医师所在科组合框"_s, u"检查医师设置组合框"_s})
            QVERIFY2(items(named<QComboBox>(&w, box)).isEmpty(), qPrintable(box));
        QCOMPARE(items(named<QComboBox>(&w, u"导出科组合框"_s)), QStringList{u"所有科"_s});
    }

    // A name that would start a section, a key or a comment in set.dll, or
    // split its line, is refused before filing; the password section holds.
    void namesThatWouldBreakTheSettingsFileAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        // Row names replace the NUL with \0 so they can be printed.
        const QString names[] = {u"[jcys]"_s, u"a=b"_s, u";x"_s, u"#x"_s, u"外\n[jcys]"_s, u"外\0[jcys]"_s, u"王§李"_s};
        // The department is a key; the doctors are values in lists.
        for (const QString &name : names)
            QTest::addRow("department %s", qPrintable(QString(name).replace(QChar(0), u"\\0"_s)))
                << u"送检科室组合框"_s << name;
        for (const QString &box : {u"送检医师组合框"_s, u"检查医师组合框"_s}) {
            // For doctors only the section start, the line break with a section and the §
            // separator are tested.
            for (const QString &name : {names[0], names[4], names[6]})
                QTest::addRow("%s %s", qPrintable(box), qPrintable(name)) << box << name;
        }
    }
    void namesThatWouldBreakTheSettingsFileAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, name);
        // The settings hold a department 内科 and a password under [jcys], so a broken line could
        // lose either of them.
        MainWindow &w = openLoggedIn(u"[sjks]\n内科=\n[jcys]\ndlmm=mima\n"_s, {}, u"mima"_s);
        const QString path = QDir(m_f->runDir.path()).filePath(u"set.dll"_s);
        const QByteArray before = TestSupport::readFile(path);
        fillForm(w);
        type(w, u"送检科室组合框"_s, u"外科"_s);
        type(w, box, name);
        // The box must show the name exactly as typed, so the refusal is the controller's and not
        // the widget's.
        QCOMPARE(named<QComboBox>(&w, box)->currentText(), name);
        file(w);

        // The name is refused before filing: no records, one message, and the settings file is
        // untouched.
        QCOMPARE(caption(w), u"记录失败！"_s);
        QCOMPARE(w.database().engine().RecordCount(), 0);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QVERIFY2(m_f->messages->shown.first().text.contains(u"名称开头不能是"_s),
                 qPrintable(m_f->messages->shown.first().text));
        QCOMPARE(TestSupport::readFile(path), before);

        // After a restart the password is still asked for.
        m_f->window.reset();
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), m_f->services());
        QVERIFY(!WindowFixture::logIn(*m_f->window));
        named<QLineEdit>(m_f->window.get(), u"登陆码编辑框"_s)->setText(u"mima"_s);
        QVERIFY(WindowFixture::logIn(*m_f->window));
        QCOMPARE(m_f->window->values().DepartmentList, QStringList{u"内科"_s});
    }

    // The reason is told in words a doctor can act on, whatever the engine said.
    void failedFilingChangesNothing_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << false << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("file size limit") << true << u"记录数据库文件已达到系统允许的最大长度。"_s;
    }
    void failedFilingChangesNothing()
    {
        QFETCH(bool, sizeLimit);
        QFETCH(QString, reason);
        FailingWritesVfs vfs; // the database is opened at login, under this layer
        MainWindow &w = openLoggedIn();
        fillForm(w);
        file(w);
        QCOMPARE(caption(w), u"记录成功！"_s);
        // A new year and month means a successful filing would add three records and three nodes,
        // so none of them may appear after the failure.
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate({2009, 1, 2}); // a new year and month
        type(w, u"送检科室组合框"_s, u"外科"_s);
        // A picture of noise: its JPEG makes the file grow by far more than a page.
        QImage noise(800, 600, QImage::Format_RGB32);
        // A fixed seed keeps the noise, and so the JPEG size, the same on every run. fillRange
        // writes `width` 32-bit pixels, one whole RGB32 row.
        QRandomGenerator gen(5);
        for (int y = 0; y < noise.height(); ++y)
            gen.fillRange(reinterpret_cast<quint32 *>(noise.scanLine(y)), noise.width());
        named<Canvas>(&w, u"模拟诊断画板"_s)->setImage(noise);
        const int records = w.database().engine().RecordCount();
        const int nodes = w.recordTree()->tree().size();

        if (sizeLimit) {
            // The file size limit is set to the database's current size so that any growth fails.
            // SIGXFSZ is ignored so the write returns an error instead of killing the test. Both
            // the limit and the handler are restored right after.
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = old;
            limited.rlim_cur = rlim_t(QFileInfo(m_f->documents.filePath(u"records.edb"_s)).size());
            setrlimit(RLIMIT_FSIZE, &limited);
            file(w);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            // Writes fail only while armed, so the login and the first filing went through.
            vfs.arm();
            file(w);
            vfs.disarm();
        }
        QCOMPARE(caption(w), u"记录失败！"_s);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"本次检查未能备案，记录数据库未作任何改动，表单内容仍在。\n原因："_s + reason);
        QCOMPARE(w.database().engine().RecordCount(), records);
        QCOMPARE(w.recordTree()->tree().size(), nodes);
        // Only the 2008 year sits at the top level; the failed 2009 year was not added.
        QCOMPARE(w.recordTree()->rowCount(), 1);
        QCOMPARE(named<QLineEdit>(&w, u"姓名编辑框"_s)->text(), u"王 小明"_s);
        QCOMPARE(named<QPlainTextEdit>(&w, u"超声所见编辑框"_s)->toPlainText(), u"肝脏大小正常。"_s);
        // Nothing was learned from what was not filed.
        QVERIFY(!w.settings().departments().contains(u"外科"_s));

        // Once the disk takes writes again the same form files.
        file(w);
        QCOMPARE(caption(w), u"记录成功！"_s);
        QCOMPARE(w.database().engine().RecordCount(), records + 3);
    }

    // With the video running the right button grabs a first picture at once.
    void rightButtonGrabsWhenTheVideoRuns()
    {
        // The [set] spy value is a live test video source, so video runs without a camera. The
        // test waits up to 10 s for it.
        MainWindow &w = openLoggedIn(u"[set]\nspy=videotestsrc is-live=true\n"_s);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY_WITH_TIMEOUT(w.capture()->VideoRunning(), 10000);
        fillForm(w);
        const qsizetype grabbed = w.pictures()->CapturedImagePaths().size();
        // A right press on 新建 grabs one picture, shows the hint and also clears the form.
        QTest::mousePress(named<QPushButton>(&w, u"新建按钮"_s), Qt::RightButton);
        QCOMPARE(w.pictures()->CapturedImagePaths().size(), grabbed + 1);
        QCOMPARE(named<QLabel>(&w, u"提示透明标签"_s)->text(),
                 u"如果对所采集的图像位置不满意，可点击<采集区域>按钮重新设置。"_s);
        QVERIFY(named<QLineEdit>(&w, u"姓名编辑框"_s)->text().isEmpty());
    }

    void startNewExamination_data()
    {
        QTest::addColumn<bool>("withGrab");
        QTest::newRow("新建") << false;
        QTest::newRow("新建 by the right button") << true;
    }
    void startNewExamination()
    {
        QFETCH(bool, withGrab);
        MainWindow &w = openLoggedIn();
        fillForm(w);
        type(w, u"送检科室组合框"_s, u"外科"_s);
        type(w, u"检查医师组合框"_s, u"赵医生"_s);
        // The age unit label is changed to 月 to show that 新建 keeps it.
        named<QLabel>(&w, u"岁标签"_s)->setText(u"月"_s);
        QImage picture(50, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        auto *board = named<Canvas>(&w, u"模拟诊断画板"_s);
        board->setImage(picture);
        file(w);

        auto *next = named<QPushButton>(&w, u"新建按钮"_s);
        if (withGrab)
            QTest::mousePress(next, Qt::RightButton);
        else
            next->click();
        // 新建 puts the caption back and clears the text fields. It keeps the age unit, department,
        // examining doctor and date setting, and sets the date to the clock's today.
        QCOMPARE(caption(w), u"记录备案"_s);
        for (const auto &name : {u"姓名编辑框"_s, u"性别编辑框"_s, u"年龄编辑框"_s, u"地址编辑框"_s})
            QVERIFY2(named<QLineEdit>(&w, name)->text().isEmpty(), qPrintable(name));
        for (const auto &name : {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s})
            QVERIFY2(named<QPlainTextEdit>(&w, name)->toPlainText().isEmpty(), qPrintable(name));
        QCOMPARE(named<QLabel>(&w, u"岁标签"_s)->text(), u"月"_s);
        QCOMPARE(named<QComboBox>(&w, u"送检科室组合框"_s)->currentText(), u"外科"_s);
        QCOMPARE(named<QComboBox>(&w, u"检查医师组合框"_s)->currentText(), u"赵医生"_s);
        QCOMPARE(named<QDateEdit>(&w, u"检查日期框"_s)->date(), w.clock().now().date());
        // Without video the right button takes no picture and keeps the old one.
        QCOMPARE(!board->image().isNull() && board->image().pixel(5, 5) == QColor(Qt::blue).rgb(), withGrab);

        // The right button on 记录备案 alone puts its caption back.
        file(w);
        // After a filing the caption reads 记录成功！; a right press on 记录备案 alone resets it.
        QTest::mousePress(named<QPushButton>(&w, u"记录备案按钮"_s), Qt::RightButton);
        QCOMPARE(caption(w), u"记录备案"_s);
    }

    void newExaminationIsDatedToday_data()
    {
        QTest::addColumn<bool>("withGrab");
        QTest::newRow("新建") << false;
        QTest::newRow("新建 by the right button") << true;
    }
    void newExaminationIsDatedToday()
    {
        QFETCH(bool, withGrab);
        auto clock = std::make_shared<SettableClock>();
        // Two minutes before midnight; the date box starts on the clock's day.
        clock->time = QDateTime(QDate(2026, 12, 13), QTime(23, 58));
        MainWindow &w = openLoggedIn({}, clock);
        auto *date = named<QDateEdit>(&w, u"检查日期框"_s);
        QCOMPARE(date->date(), QDate(2026, 12, 13));
        auto startNew = [&] {
            auto *next = named<QPushButton>(&w, u"新建按钮"_s);
            if (withGrab)
                QTest::mousePress(next, Qt::RightButton);
            else
                next->click();
        };
        RecordEngine &engine = w.database().engine();
        auto fileAs = [&](const QString &name) {
            type(w, u"姓名编辑框"_s, name);
            file(w);
            engine.GoLast();
            // Returns the date part of the 时间 field of the last record, which is the date it was
            // filed under.
            return engine.Read(F::时间).toDateTime().date();
        };

        // Left running over midnight: the next patient is filed under the new day.
        clock->time = QDateTime(QDate(2026, 12, 14), QTime(0, 3));
        startNew();
        QCOMPARE(date->date(), QDate(2026, 12, 14));
        QCOMPARE(fileAs(u"甲"_s), QDate(2026, 12, 14));

        // A date chosen by hand is filed and stays until 新建.
        date->setDate(QDate(2026, 12, 10));
        QCOMPARE(fileAs(u"乙"_s), QDate(2026, 12, 10));
        QCOMPARE(date->date(), QDate(2026, 12, 10));
        // 新建 replaces a date chosen by hand with the clock's current day, here 2026-12-15.
        clock->time = QDateTime(QDate(2026, 12, 15), QTime(8, 0));
        startNew();
        QCOMPARE(date->date(), QDate(2026, 12, 15));
    }

    // Each check on the real window: one question listing what was found;
    // 否 files nothing and keeps the form, 是 files anyway.
    void checksBeforeFiling_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("findings");
        QTest::addColumn<QString>("impression");
        QTest::addColumn<QString>("found");
        // Each row trips exactly one check, so the question lists a single finding numbered 1、.
        QTest::newRow("measurement blanks") << u"王小明"_s << u"女"_s << u"肝脏左叶前后径mm，右叶最大斜径mm。"_s
                                            << u"肝未见明显异常声像。"_s << u"1、超声所见中还有2处测量值没有填写。"_s;
        QTest::newRow("an organ without a conclusion")
            << u"王小明"_s << u"女"_s << u"肝脏大小正常。\n胆囊形态大小正常。"_s << u"肝未见明显异常声像。"_s
            << u"1、超声所见描述了胆囊，超声提示中却没有相应的结论。"_s;
        QTest::newRow("a conclusion without a description")
            << u"王小明"_s << u"女"_s << u"肝脏大小正常。"_s << u"1、脂肪肝。\n2、胆囊结石。"_s
            << u"1、超声提示有胆囊的结论，超声所见中却没有相应的描述。"_s;
        QTest::newRow("an organ of the other sex")
            << u"王小明"_s << u"男"_s << u"子宫前位，大小正常。"_s << u"子宫未见明显异常声像。"_s
            << u"1、性别为“男”，报告中却写有子宫。"_s;
        // The name is an ideographic space only, which still counts as no name.
        QTest::newRow("no name") << u"　"_s << u"女"_s << u"肝脏大小正常。"_s << u"肝未见明显异常声像。"_s
                                 << u"1、姓名没有填写。"_s;
    }
    void checksBeforeFiling()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, findings);
        QFETCH(QString, impression);
        QFETCH(QString, found);
        MainWindow &w = openLoggedIn();
        fillForm(w);
        type(w, u"姓名编辑框"_s, name);
        type(w, u"性别编辑框"_s, sex);
        type(w, u"超声所见编辑框"_s, findings);
        type(w, u"超声提示编辑框"_s, impression);
        RecordEngine &engine = w.database().engine();

        // Answering 否 files nothing: no records, the caption unchanged and the form kept.
        m_f->messages->answer = false;
        file(w);
        QCOMPARE(m_f->messages->shown.size(), 1);
        const RecordingMessageBoxes::Shown question = m_f->messages->shown.first();
        QCOMPARE(question.title, u"询问"_s);
        QCOMPARE(question.icon, MessageBoxes::Icon::Question);
        QVERIFY2(question.text.startsWith(u"记录备案前的检查发现：\n"_s + found + u"\n\n是否仍然备案？"_s),
                 qPrintable(question.text));
        QCOMPARE(engine.RecordCount(), 0);
        QCOMPARE(caption(w), u"记录备案"_s);
        QCOMPARE(named<QPlainTextEdit>(&w, u"超声所见编辑框"_s)->toPlainText(), findings);

        // Answering 是 asks again, a second message, then files the three records.
        m_f->messages->answer = true;
        file(w);
        QCOMPARE(m_f->messages->shown.size(), 2);
        QCOMPARE(engine.RecordCount(), 3);
        QCOMPARE(caption(w), u"记录成功！"_s);
    }

    // Switched off on the settings page, kept in set.dll and shown so at
    // the next start; a switched-off check asks nothing.
    void checksSwitchedOff()
    {
        MainWindow &w = openLoggedIn();
        auto *menu = named<QMenu>(&w, u"备案检查菜单"_s);
        QCOMPARE(named<QPushButton>(&w, u"备案检查按钮"_s)->menu(), menu);
        const QStringList items{u"测量值未填写"_s, u"所见与提示不对应"_s, u"器官与性别不符"_s, u"姓名为空"_s};
        // All four checks start switched on; triggering each action switches it off.
        for (const QString &item : items) {
            QVERIFY(named<QAction>(menu, item)->isChecked());
            named<QAction>(menu, item)->trigger();
        }
        // A separate SettingsStore reads set.dll from disk, so the switches were written at once,
        // as "0".
        const SettingsStore settings(m_f->runDir.path());
        for (const QString &key : {u"jccl"_s, u"jcdy"_s, u"jcxb"_s, u"jcxm"_s})
            QCOMPARE(settings.ReadValue(u"set"_s, key), u"0"_s);

        // The form trips all four checks, yet no question is asked and the record is filed.
        fillForm(w);
        type(w, u"姓名编辑框"_s, QString());
        type(w, u"性别编辑框"_s, u"男"_s);
        type(w, u"超声所见编辑框"_s, u"子宫前位，内膜厚mm。"_s);
        type(w, u"超声提示编辑框"_s, QString());
        file(w);
        QVERIFY(m_f->messages->shown.isEmpty());
        QCOMPARE(w.database().engine().RecordCount(), 3);

        // One switched on again; the next window reads the switches from set.dll.
        named<QAction>(menu, items.at(3))->trigger();
        m_f->window.reset();
        m_f->open();
        auto *next = named<QMenu>(m_f->window.get(), u"备案检查菜单"_s);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(named<QAction>(next, items.at(i))->isChecked(), i == 3);
    }
};

QTEST_MAIN(FilingControllerTest)
#include "FilingControllerTest.moc"
