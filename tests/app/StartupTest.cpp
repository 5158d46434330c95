/*
 * Checks the main window's state right after start-up against the settings file set.dll in a
 * WindowFixture's run directory. The data-driven startupState writes raw settings bytes, a missing
 * file or a directory in its place, opens the window, and compares widgets, stored values and
 * capture mode with an Expected record whose defaults describe a start without usable settings.
 * The other tests each open a fresh fixture and check the window's geometry and enabled pages, its
 * first activation, fonts, the desktop launcher, removal of the sort database at shutdown, and a
 * start under a zero file-size limit.
 */
#include "CaptureController.h"
#include "MainWindow.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Collects a combo box's item texts in order so whole lists can be compared at once; an empty box
// gives an empty list.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Finds the menu by object name, then the action among the menu's children by its object name, and
// reports the action's check state.
bool menuChecked(const QWidget *w, const QString &menu, const QString &item)
{
    return named<QMenu>(w, menu)->findChild<QAction *>(item)->isChecked();
}

// The start-up state of a window built on the given settings file.
struct Expected {
    // Empty by default: with no settings the department and doctor boxes hold no items.
    QStringList departments;
    QStringList doctors;
    bool plainLogin = true;
    bool databaseControlsVisible = true;
    QString databaseText = u"数据库未指定"_s;
    int fontSize = 10;
    int fontEntry = 1;
    QString reportTitle = u"超声影像报告单"_s;
    int paperEntry = 0;
    QString caption = u"澄影超声工作站 V1.82"_s;
    QList<int> handles = {13, 462, 37, 385}; // x of 左, x of 右, y of 上, y of 下
    bool videoFrame = false;
};

} // namespace

// Registers Expected with the meta-type system so QTest data rows can carry it and QFETCH can read
// it back.
Q_DECLARE_METATYPE(Expected)

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startupState_data();
    void startupState();
    void windowShapeAndPages();
    void firstActivationShowsVideoUnavailable();
    void reportTextsUseSongFace();
    void launcherCreatedOnceAcrossStarts();
    void shutdownDeletesScratchDatabase();
    void unwritableRunDirectoryStillStarts();
};

void StartupTest::initTestCase()
{
    // unwritableRunDirectoryStillStarts lowers RLIMIT_FSIZE to 0; a write past the limit then
    // raises SIGXFSZ, whose default action ends the process. Ignored, the write fails with EFBIG
    // instead and the test can go on.
    std::signal(SIGXFSZ, SIG_IGN);
}

void StartupTest::startupState_data()
{
    QTest::addColumn<QByteArray>("settings"); // raw bytes of set.dll; "<dir>" makes it a directory
    QTest::addColumn<Expected>("expected");

    const Expected defaults;
    QTest::newRow("missing set.dll") << QByteArray("<none>") << defaults;
    QTest::newRow("empty set.dll") << QByteArray() << defaults;
    QTest::newRow("directory named set.dll") << QByteArray("<dir>") << defaults;
    QByteArray binary;
    // Because 131 is odd, (i * 131 + 7) & 0xFF runs through all 256 byte values in each block of
    // 256, so the 8192 bytes hold every value 32 times.
    for (int i = 0; i < 8192; ++i)
        binary += char((i * 131 + 7) & 0xFF);
    QTest::newRow("binary file") << binary << defaults;
    // A value of 1 << 20 = 1048576 characters comes back as a title of only 10239 characters,
    // while everything else keeps its default.
    QTest::newRow("one megabyte line") << QByteArray("[set]\r\nbgdbt=") + QByteArray(1 << 20, 'x') + "\r\n"
                                       << [] {
                                              Expected e;
                                              e.reportTitle = QString(10239, u'x');
                                              return e;
                                          }();

    Expected full;
    full.departments = {u"内科"_s, u"外科"_s, u"儿科"_s};
    full.doctors = {u"张三"_s, u"李四"_s};
    full.plainLogin = false;
    full.databaseControlsVisible = false;
    full.databaseText = u"/data/超声库.edb"_s;
    full.fontSize = 13;
    full.fontEntry = 1;
    full.reportTitle = u"某医院超声报告"_s;
    full.paperEntry = 1;
    full.caption = u"某医院工作站"_s;
    full.handles = {105, 400, 43, 248};
    full.videoFrame = true;
    // The text is encoded to GBK before writing. dlmm turns the login box into a password box,
    // sjkdz hides the database controls and gains ".edb", the empty names between § separators
    // drop out, and the [sjks] keys give the departments in file order whatever their values.
    QTest::newRow("every key set")
        << TestSupport::toGbk(u"[set]\r\nztdx=13\r\nbgdbt=某医院超声报告\r\nbgdzz=1\r\nrjbt=某医院工作站\r\n"
                              u"jtqzb=100\r\njtqkd=290\r\njtqdb=20\r\njtqgd=200\r\ncjfs=1\r\n"
                              u"[jcys]\r\njcysxm=张三§§李四§\r\ndlmm=x\r\n[sjk]\r\nsjkdz=/data/超声库\r\n"
                              u"[sjks]\r\n内科=王§\r\n外科=\r\n儿科=陈§\r\n"_s)
        << full;

    Expected invalid = defaults;
    invalid.fontSize = 12;
    invalid.fontEntry = 3;
    // A lone 0x81 lead byte decodes to one U+FFFD, and the line of 0xFF bytes does not stop
    // ztdx=12, read before it, from taking effect.
    QTest::newRow("invalid gbk bytes keep the readable part")
        << QByteArray("[set]\r\nbgdbt=\x81\r\nztdx=12\r\n\xFF\xFF\xFF\r\n") << [] {
               Expected e;
               e.fontSize = 12;
               e.fontEntry = 3;
               e.reportTitle = u"\uFFFD"_s;
               return e;
           }();
    // A stored password alone switches the login box to password mode; without sjkdz the database
    // controls stay shown with their default text.
    Expected onlyPassword;
    onlyPassword.plainLogin = false;
    QTest::newRow("password stored, no database") << QByteArray("[jcys]\r\ndlmm=abc\r\n") << onlyPassword;
}

void StartupTest::startupState()
{
    QFETCH(QByteArray, settings);
    QFETCH(Expected, expected);

    WindowFixture f;
    const QString settingsPath = QDir(f.runDir.path()).filePath(u"set.dll"_s);
    if (settings == "<dir>")
        QVERIFY(QDir().mkpath(settingsPath));
    else if (settings != "<none>")
        TestSupport::writeFile(settingsPath, settings);
    MainWindow &w = f.open();

    QCOMPARE(w.values().DepartmentList, expected.departments);
    QCOMPARE(items(named<QComboBox>(&w, u"送检科室组合框"_s)), expected.departments);
    QCOMPARE(items(named<QComboBox>(&w, u"送检科室设置组合框"_s)), expected.departments);
    QCOMPARE(items(named<QComboBox>(&w, u"送检医师所在科组合框"_s)), expected.departments);
    // The export box carries "所有科" as an extra first item ahead of the departments.
    QCOMPARE(items(named<QComboBox>(&w, u"导出科组合框"_s)), QStringList{u"所有科"_s} + expected.departments);
    QCOMPARE(w.values().ExaminingDoctorList, expected.doctors);
    QCOMPARE(items(named<QComboBox>(&w, u"检查医师组合框"_s)), expected.doctors);
    QCOMPARE(items(named<QComboBox>(&w, u"检查医师设置组合框"_s)), expected.doctors);

    auto *login = named<QLineEdit>(&w, u"登陆码编辑框"_s);
    // Without a stored password the box shows "未设置密码" in normal echo; with one it is an empty
    // password field.
    QCOMPARE(login->echoMode(), expected.plainLogin ? QLineEdit::Normal : QLineEdit::Password);
    QCOMPARE(login->text(), expected.plainLogin ? u"未设置密码"_s : QString());
    // isVisibleTo(&w) judges visibility relative to the window, so the check holds for widgets on
    // pages that are not the current one.
    for (const QString &name : {u"数据库标签"_s, u"数据库编辑框"_s, u"新建数据库按钮"_s, u"浏览数据库按钮"_s})
        QCOMPARE(named<QWidget>(&w, name)->isVisibleTo(&w), expected.databaseControlsVisible);
    QCOMPARE(named<QLineEdit>(&w, u"数据库编辑框"_s)->text(), expected.databaseText);

    QCOMPARE(w.values().InputFontSize, expected.fontSize);
    for (const QString &name : {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s})
        QCOMPARE(named<QPlainTextEdit>(&w, name)->font().pointSize(), expected.fontSize);
    QCOMPARE(named<QComboBox>(&w, u"字体大小组合框"_s)->currentIndex(), expected.fontEntry);

    QCOMPARE(w.values().ReportTitle, expected.reportTitle);
    QCOMPARE(named<QLineEdit>(&w, u"报告单标题编辑框"_s)->text(), expected.reportTitle);
    QCOMPARE(w.values().PaperA4, expected.paperEntry == 1);
    QCOMPARE(named<QComboBox>(&w, u"报告单纸张组合框"_s)->currentIndex(), expected.paperEntry);
    QCOMPARE(w.windowTitle(), expected.caption);
    QCOMPARE(named<QLineEdit>(&w, u"软件标题编辑框"_s)->text(), expected.caption);
    // The login page's large title is the software's name as stored, without the version.
    QCOMPARE(named<QLabel>(&w, u"登录标题标签"_s)->text(), QString(expected.caption).remove(u" V1.82"_s));

    // Horizontal handles are compared by x and vertical ones by y, in the order of
    // Expected::handles.
    const QList<int> handles = {named<QLabel>(&w, u"左标签"_s)->x(), named<QLabel>(&w, u"右标签"_s)->x(),
                                named<QLabel>(&w, u"上标签"_s)->y(), named<QLabel>(&w, u"下标签"_s)->y()};
    QCOMPARE(handles, expected.handles);

    QCOMPARE(w.capture()->capturesFromVideoFrame(), expected.videoFrame);
    QCOMPARE(named<QRadioButton>(&w, u"视频框取图单选框"_s)->isChecked(), expected.videoFrame);
    QCOMPARE(named<QRadioButton>(&w, u"采集卡取图单选框"_s)->isChecked(), !expected.videoFrame);
    QCOMPARE(menuChecked(&w, u"采集方式右键"_s, u"通过视频框取图"_s), expected.videoFrame);
    QCOMPARE(menuChecked(&w, u"采集方式右键"_s, u"通过采集卡取图"_s), !expected.videoFrame);
    if (expected.videoFrame) {
        // Device picture = the video label, 444 x 343; the others follow from it.
        QCOMPARE(named<QWidget>(&w, u"设备原始图片画板"_s)->size(), QSize(444, 343));
        // Worked: 472.0 / 184 * 343 = 879.87, truncated to 879, and 470.0 / 2 / 184 * 343 =
        // 438.07, truncated to 438; both keep the height 343.
        QCOMPARE(named<QWidget>(&w, u"模拟诊断画板"_s)->size(), QSize(int(472.0 / 184 * 343), 343));
        QCOMPARE(named<QWidget>(&w, u"截图画板"_s)->size(), QSize(290, 200));
        QCOMPARE(named<QWidget>(&w, u"合并图片画板"_s)->size(), QSize(int(470.0 / 2 / 184 * 343), 343));
    }

    // The scratch files sit in the run directory whatever the settings hold.
    QCOMPARE(w.values().TempImageBmpPath, QDir(f.runDir.path()).filePath(u"临时图片.bmp"_s));
    QCOMPARE(w.values().TempImageJpgPath, QDir(f.runDir.path()).filePath(u"临时图片.jpg"_s));
    QCOMPARE(w.values().SortDatabasePath, QDir(f.runDir.path()).filePath(u"排序库.edb"_s));
    QVERIFY(w.isVisible());
}

void StartupTest::windowShapeAndPages()
{
    WindowFixture f;
    MainWindow &w = f.open();
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(w.height(), 687);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.pos(), QPoint(50, 50));
    auto *tabs = named<TabControl>(&w, u"高级选择夹1"_s);
    QCOMPARE(tabs->currentIndex(), 0);
    // Before a login only the first and last of the six pages can be chosen.
    const QList<bool> enabled = {true, false, false, false, false, true};
    for (int i = 0; i < tabs->count(); ++i)
        QCOMPARE(tabs->isPageEnabled(i), enabled[i]);
}

void StartupTest::firstActivationShowsVideoUnavailable()
{
    WindowFixture f;
    MainWindow &w = f.open();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *group = named<QGroupBox>(&w, u"视频分组框"_s);
    QCOMPARE(group->title(), u"视频未启动"_s);
    // QTRY_VERIFY polls the event loop, since the label may become visible only after further
    // events; the group's title is already set.
    QTRY_VERIFY(named<QLabel>(&w, u"无法连接标签"_s)->isVisibleTo(group));
    QVERIFY(named<QLabel>(&w, u"无法连接原因标签"_s)->isVisibleTo(group));
    QTRY_COMPARE(QApplication::focusWidget(), named<QWidget>(&w, u"登陆码编辑框"_s));
}

void StartupTest::reportTextsUseSongFace()
{
    WindowFixture f;
    MainWindow &w = f.open();
    for (const QString &name : {u"超声所见编辑框"_s, u"登陆码标签"_s, u"诊断分组框"_s, u"确定登录按钮"_s})
        QCOMPARE(QFontInfo(named<QWidget>(&w, name)->font()).family(), u"AR PL UMing CN"_s);
}

void StartupTest::launcherCreatedOnceAcrossStarts()
{
    WindowFixture f;
    f.open();
    f.window.reset();
    const QDir desktop(f.desktop.path());
    // The first start leaves exactly one launcher file in the fixture's desktop folder.
    QCOMPARE(desktop.entryList({u"*.desktop"_s}), QStringList{u"澄影超声工作站.desktop"_s});
    // A renamed software still finds its launcher.
    TestSupport::writeSettings(f.runDir.path(), u"[set]\nrjbt=新名称\n"_s);
    // The second start under the new rjbt name must not add a second launcher.
    f.open();
    f.window.reset();
    QCOMPARE(desktop.entryList({u"*.desktop"_s}), QStringList{u"澄影超声工作站.desktop"_s});
}

void StartupTest::shutdownDeletesScratchDatabase()
{
    WindowFixture f;
    f.open();
    const QDir run(f.runDir.path());
    TestSupport::writeFile(run.filePath(u"排序库.edb"_s), "x");
    TestSupport::writeFile(run.filePath(u"排序库.edt"_s), "x");
    // close() runs the window's close handling before the object is destroyed; the .edb and .edt
    // files written after start must both be gone afterwards.
    f.window->close();
    f.window.reset();
    QVERIFY(!run.exists(u"排序库.edb"_s));
    QVERIFY(!run.exists(u"排序库.edt"_s));
}

void StartupTest::unwritableRunDirectoryStillStarts()
{
    // A region value the limits correct must be written back; with writes
    // failing the window still starts with the corrected values and the
    // settings file keeps its old content.
    WindowFixture f;
    // jtqzb=1 is corrected at start, so region().left reads 8 below; bgdbt shows the rest of the
    // file is still read.
    const QByteArray before = TestSupport::toGbk(u"[set]\r\njtqzb=1\r\nbgdbt=某医院\r\n"_s);
    TestSupport::writeFile(QDir(f.runDir.path()).filePath(u"set.dll"_s), before);
    rlimit old {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit none = old;
    // Only the soft limit drops to 0, so any write that grows a file fails while the hard limit
    // stays and setrlimit can put old back afterwards.
    none.rlim_cur = 0;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
    MainWindow &w = f.open();
    // Restored right after opening so the checks and readFile below are not under the limit.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
    QCOMPARE(w.capture()->region().left, 8);
    QCOMPARE(w.values().ReportTitle, u"某医院"_s);
    // Equal bytes show the failed write-back left set.dll neither truncated nor replaced.
    QCOMPARE(TestSupport::readFile(QDir(f.runDir.path()).filePath(u"set.dll"_s)), before);
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
