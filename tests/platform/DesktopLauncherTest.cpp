/*
 * Checks DesktopLauncher against real files in temporary folders. readTarget pulls the program
 * path from the Exec line of the "[Desktop Entry]" group. create writes a launcher, ensure reuses
 * a launcher that already starts the same target, and follow moves the program's launcher to a new
 * title. Each test function makes its own QTemporaryDir, so no launcher carries over from one test
 * to the next.
 */
#include "DesktopLauncher.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class DesktopLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void readTarget_data();
    void readTarget();
    void createdLauncherIsExecutableAndReadsBack();
    void ensureDoesNotDuplicate();
    void followRenamesTheProgramsLauncher();
};

// Each row pairs the raw bytes of a file with the target readTarget must return. An empty QString
// is the expected answer when the file is not a launcher.
void DesktopLauncherTest::readTarget_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("target");

    QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/cy/chengying\n")
                           << u"/opt/cy/chengying"_s;
    QTest::newRow("quoted with space and argument")
        << QByteArray("[Desktop Entry]\nExec=\"/home/a b/chengying\" %f\n") << u"/home/a b/chengying"_s;
    // Inside a quoted Exec value, a backslash before a quote must give a literal quote, so the
    // expected path keeps both quote characters.
    QTest::newRow("escaped quote") << QByteArray("[Desktop Entry]\nExec=\"/x/\\\"q\\\"/p\"\n") << u"/x/\"q\"/p"_s;
    // Only the Exec line under [Desktop Entry] counts, even when another group with its own Exec
    // comes first in the file.
    QTest::newRow("exec of another group ignored")
        << QByteArray("[Desktop Action new]\nExec=/other\n[Desktop Entry]\nExec=/real\n") << u"/real"_s;
    QTest::newRow("not a launcher") << QByteArray("\x00\x01\x02garbage", 10) << QString();
    // The expected path can only come back if readTarget decodes the file as UTF-8.
    QTest::newRow("chinese path") << QByteArray("[Desktop Entry]\nExec=/home/\xe5\x8c\xbb/cy\n") << u"/home/医/cy"_s;
}

void DesktopLauncherTest::readTarget()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"x.desktop"_s);
    TestSupport::writeFile(path, content);
    QCOMPARE(DesktopLauncher::readTarget(path), target);
}

void DesktopLauncherTest::createdLauncherIsExecutableAndReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"澄影超声工作站.desktop"_s);
    const QString target = u"/home/医生 甲/工作站/chengying"_s;
    // Title, target and working folder all hold spaces and non-ASCII text. The round trip must
    // keep them exact: the target reads back unchanged, and the Path= and Name= lines appear with
    // no escaping.
    QVERIFY(DesktopLauncher::create(path, u"澄影超声工作站"_s, target, u"/home/医生 甲/工作站"_s));
    QVERIFY(QFileInfo(path).isExecutable());
    QCOMPARE(DesktopLauncher::readTarget(path), target);
    const QByteArray text = TestSupport::readFile(path);
    QVERIFY(text.contains(u"Path=/home/医生 甲/工作站\n"_s.toUtf8()));
    QVERIFY(text.contains(u"Name=澄影超声工作站\n"_s.toUtf8()));
}

void DesktopLauncherTest::ensureDoesNotDuplicate()
{
    QTemporaryDir desktop;
    const QString target = u"/run/chengying"_s;
    const QString first = DesktopLauncher::ensure(desktop.path(), u"澄影超声工作站"_s, target, u"/run"_s);
    QVERIFY(!first.isEmpty());
    // A renamed title finds the launcher that already starts the program.
    QCOMPARE(DesktopLauncher::ensure(desktop.path(), u"新名称"_s, target, u"/run"_s), first);
    QCOMPARE(QDir(desktop.path()).entryList(QDir::Files).size(), 1);
    // A title with a slash stays a file inside the desktop folder.
    QVERIFY(DesktopLauncher::ensure(desktop.path(), u"a/../b"_s, u"/other"_s, u"/"_s).startsWith(desktop.path()));
    // When the desktop folder does not exist, an empty path is the failure result.
    QCOMPARE(DesktopLauncher::ensure(desktop.filePath(u"missing"_s), u"t"_s, target, u"/run"_s), QString());
}

void DesktopLauncherTest::followRenamesTheProgramsLauncher()
{
    QTemporaryDir desktop;
    const QDir folder(desktop.path());
    const QString target = u"/run/chengying"_s;
    // No launcher yet: one is made under the title.
    const QString made = DesktopLauncher::follow(desktop.path(), u"甲"_s, target, u"/run"_s);
    QCOMPARE(made, folder.filePath(u"甲.desktop"_s));

    // A line the user added survives the rename; the executable bit too.
    TestSupport::writeFile(made, TestSupport::readFile(made) + "Icon=/run/icon.png\n");
    QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString renamed = DesktopLauncher::follow(desktop.path(), u"乙"_s, target, u"/run"_s);
    QCOMPARE(renamed, folder.filePath(u"乙.desktop"_s));
    // Only the new name remains, so the old launcher was renamed rather than copied next to
    // itself.
    QCOMPARE(folder.entryList(QDir::Files), QStringList{u"乙.desktop"_s});
    const QByteArray text = TestSupport::readFile(renamed);
    QVERIFY(text.contains(u"Name=乙\n"_s.toUtf8()));
    QVERIFY(text.contains("Icon=/run/icon.png"));
    QVERIFY(QFileInfo(renamed).isExecutable());
    QCOMPARE(DesktopLauncher::readTarget(renamed), target);

    // A file of the new name that starts something else is not ours to replace.
    const QByteArray foreign = "[Desktop Entry]\nName=丙\nExec=/usr/bin/other\n";
    TestSupport::writeFile(folder.filePath(u"丙.desktop"_s), foreign);
    // When the file of the new name starts another program, follow returns the current launcher's
    // path. Neither file is touched.
    QCOMPARE(DesktopLauncher::follow(desktop.path(), u"丙"_s, target, u"/run"_s), renamed);
    QCOMPARE(TestSupport::readFile(folder.filePath(u"丙.desktop"_s)), foreign);
    QCOMPARE(DesktopLauncher::readTarget(renamed), target);
}

QTEST_APPLESS_MAIN(DesktopLauncherTest)
#include "DesktopLauncherTest.moc"
