// Backups as the doctor meets them, through the real main window: the first
// login of a day backs up once, the hint line follows the copy, a failure is
// reported, and closing the window waits for a copy (with the progress
// window after a second) and backs up what was filed.
#include "BackupController.h"
#include "BackupJob.h"
#include "BackupProgressWindow.h"
#include "Filing.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "RecordSchema.h"
#include "SampleRecords.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

class SettableClock : public Clock {
public:
    QDateTime now() const override { return moment; }
    QDateTime moment{QDate(2026, 12, 13), QTime(8, 0)};
};

} // namespace

class BackupControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_f;
    std::shared_ptr<SettableClock> m_clock;
    QString m_db;

    // Starts the workstation (again) and logs in.
    MainWindow &startAndLogIn(const RecordBackup::Hooks &hooks = {})
    {
        m_f->window.reset();
        MainWindowServices services = m_f->services();
        services.clock = m_clock;
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), services);
        MainWindow &w = *m_f->window;
        w.backups()->setHooks(hooks);
        if (!WindowFixture::logIn(w))
            qFatal("login failed");
        return w;
    }
    QString hint() const { return named<QLabel>(m_f->window.get(), u"提示透明标签"_s)->text(); }
    QString folder() const { return QDir(m_f->documents.path()).filePath(u"超声备份"_s); }
    QStringList copies() const { return QDir(folder()).entryList({u"*.edb"_s}, QDir::Files, QDir::Name); }
    bool running() const
    {
        BackupJob *job = m_f->window->database().backup();
        return job && job->isRunning();
    }

private slots:
    void init()
    {
        m_f = std::make_unique<WindowFixture>();
        m_clock = std::make_shared<SettableClock>();
        m_db = m_f->documents.filePath(u"记录库.edb"_s);
        QVERIFY(SampleRecords::write(m_db, 40));
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + m_db + u"\n"_s);
    }
    void cleanup() { m_f.reset(); }

    void firstLoginOfADayBacksUp()
    {
        MainWindow &w = startAndLogIn();
        QCOMPARE(hint(), u"正在备份…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
        QCOMPARE(hint(), u"备份完成（2026-12-13 08:00）"_s);
        QCOMPARE(copies(), QStringList{u"记录库-2026-12-13.edb"_s});
        QVERIFY(m_f->messages->shown.isEmpty());
        // Closing without changes does not wait.
        QVERIFY(w.close());

        // The same day again: today's copy is there.
        m_clock->moment = m_clock->moment.addSecs(3600);
        startAndLogIn();
        QVERIFY(!m_f->window->database().backup());
        QVERIFY(hint() != u"正在备份…"_s);

        // The next day.
        m_clock->moment = m_clock->moment.addDays(1);
        startAndLogIn();
        QCOMPARE(hint(), u"正在备份…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
        QCOMPARE(copies(), (QStringList{u"记录库-2026-12-13.edb"_s, u"记录库-2026-12-14.edb"_s}));
    }

    void failureIsReported()
    {
        TestSupport::writeSettings(m_f->runDir.path(), u"[sjk]\nsjkdz="_s + m_db + u"\nbfdz=/nonexistent/备份盘\n"_s);
        startAndLogIn();
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
        QCOMPARE(hint(), u"备份失败"_s);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"提示"_s);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"备份失败：备份文件夹“/nonexistent/备份盘”不存在，请检查该磁盘或共享文件夹是否已连接。"_s);
        QVERIFY(!QFileInfo::exists(u"/nonexistent"_s));
    }

    // Whatever a page writes on the hint line while the copy runs is newer
    // than the copy's end: it stays there when the copy is done.
    void aLaterHintOutlivesTheCopy()
    {
        RecordBackup::Hooks slow;
        slow.pagesPerStep = 1;
        slow.progress = [](int, int) { QThread::msleep(20); };
        MainWindow &w = startAndLogIn(slow);
        QVERIFY(running());
        QCOMPARE(hint(), u"正在备份…"_s);
        named<QLabel>(&w, u"提示透明标签"_s)->setText(u"导出已取消，原有文件没有改动。"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 60000);
        QCOMPARE(copies(), QStringList{u"记录库-2026-12-13.edb"_s});
        QCOMPARE(hint(), u"导出已取消，原有文件没有改动。"_s);
    }

    // Filed since the morning's copy: closing takes another copy and waits
    // for it, showing the progress window after a second.
    void closingWaitsForTheCopyOfWhatWasFiled()
    {
        MainWindow &w = startAndLogIn();
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000);
        ExaminationEntry entry;
        entry.name = u"李四"_s;
        entry.time = m_clock->moment;
        QVERIFY(Filing::FileExamination(w.database().engine(), entry).ok);
        const int records = w.database().engine().RecordCount();

        RecordBackup::Hooks slow;
        slow.pagesPerStep = 1;
        slow.progress = [](int, int) { QThread::msleep(40); };
        w.backups()->setHooks(slow);
        QVERIFY(!w.close());
        QVERIFY(running());
        QVERIFY(w.isVisible());
        BackupProgressWindow *progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((progress = w.backups()->progressWindow()) && progress->isVisible(), 5000);
        QCOMPARE(progress->windowTitle(), u"正在备份"_s);
        // Nothing closes it while the copy runs.
        QVERIFY(!progress->close());
        QVERIFY(running());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
        QVERIFY(!progress->isVisible());
        QVERIFY(m_f->messages->shown.isEmpty());

        RecordEngine copy;
        QVERIFY(copy.Open(QDir(folder()).filePath(u"记录库-2026-12-13.edb"_s), u"备份"_s, true));
        QCOMPARE(copy.RecordCount(), records);
    }

    // One close request, made while the login's copy still runs and after a
    // filing that copy may or may not hold, closes the window: after the
    // copy, and after the shutdown copy of what was filed when one is due.
    void oneCloseRequestCloses()
    {
        RecordBackup::Hooks slow;
        slow.pagesPerStep = 1;
        slow.progress = [](int, int) { QThread::msleep(5); };
        MainWindow &w = startAndLogIn(slow);
        QVERIFY(running());
        ExaminationEntry entry;
        entry.name = u"王五"_s;
        entry.time = m_clock->moment;
        QVERIFY(Filing::FileExamination(w.database().engine(), entry).ok);
        const int records = w.database().engine().RecordCount();
        QVERIFY(!w.close());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
        QVERIFY(!running());

        RecordEngine copy;
        QVERIFY(copy.Open(QDir(folder()).filePath(u"记录库-2026-12-13.edb"_s), u"备份"_s, true));
        QCOMPARE(copy.RecordCount(), records);
    }
};

QTEST_MAIN(BackupControllerTest)
#include "BackupControllerTest.moc"
