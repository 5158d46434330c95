// The login page driven through the real main window: the password box and
// button, locking, the password change, the first-run window, and the
// database controls (新建, 浏览, opening and upgrading at login).
#include "FailingWritesVfs.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "Password.h"
#include "PasswordVerifier.h"
#include "ProcessValues.h"
#include "ReadOnlyVfs.h"
#include "RecordFixtures.h"
#include "RecordTreeModel.h"
#include "SettingsStore.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// libsodium's hash of "abc" at our cost, and at one pass more.
const QString OursAbc =
    u"$argon2id$v=19$m=19456,t=2,p=1$ScvhkqlvhG/uPb60+fkeyA$Z5UMeLRRT+5IH5RQvvbRYcFsajQf51Cxgue8gw6uIww"_s;
const QString ThreePassesAbc =
    u"$argon2id$v=19$m=19456,t=3,p=1$AG2yN6qFOLeZwsg04GZFdw$iDs88MsVGtkbYrX1Dww2MMJI2D+EotLlbxPSviy5vlE"_s;

// Stands in for every file dialog. Each call records its title, folder and filter and returns
// answer without showing anything; an empty answer is how the tests cancel a dialog.
class PresetFileDialogs : public FileDialogs {
public:
    QString openFile(QWidget *, const QString &title, const QString &folder, const QString &filter) override
    {
        calls.append({title, folder, filter});
        return answer;
    }
    QString saveFile(QWidget *, const QString &title, const QString &folder, const QString &filter) override
    {
        ++dialogQuestions;
        calls.append({title, folder, filter});
        return answer;
    }
    // Not counted in dialogQuestions, because this dialog asks no replacement question of its own;
    // newDatabaseOverAnExistingOne expects the count to stay at zero.
    QString saveFileUnconfirmed(QWidget *, const QString &title, const QString &folder, const QString &filter) override
    {
        calls.append({title, folder, filter});
        return answer;
    }
    QString answer;
    QList<QStringList> calls;
    // Save dialogs that would have asked their own question about replacing a file.
    int dialogQuestions = 0;
};

QByteArray digest(const QString &path)
{
    // SHA-256 of the file's bytes, taken before and after a step to prove the step left the file
    // unchanged.
    return QCryptographicHash::hash(TestSupport::readFile(path), QCryptographicHash::Sha256);
}

bool pagesEnabled(MainWindow &w)
{
    // True only when pages 1 to 4 are all enabled; page 0 is not checked. Returns false at the
    // first disabled page.
    for (int page = 1; page <= 4; ++page) {
        if (!w.tabs()->isPageEnabled(page))
            return false;
    }
    return true;
}

// Closes the first-run window if one opens during the next click. The timer
// belongs to the test, so when no window opens it does not fire after the
// test on a window that is gone.
struct FirstRunWatch {
    explicit FirstRunWatch(MainWindow &w)
    {
        // A 0 ms single shot fires on the next pass of any event loop. When the click opens the
        // first-run window, its own loop runs that pass while the window is up, so the lambda
        // finds the window and rejects it.
        timer.setSingleShot(true);
        // The timer itself is the connection's context, so destroying the watch also drops the
        // connection.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, &w] {
            if (FirstPasswordWindow *win = w.login()->firstPasswordWindow()) {
                opened = true;
                win->reject();
            }
        });
        timer.start(0);
    }
    QTimer timer;
    bool opened = false;
};

} // namespace

class LoginUiTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init and reset by cleanup, so each test function starts with a new fixture, run
    // folder and message recorder.
    std::unique_ptr<WindowFixture> m_f;
    // Replaced on every open(), so calls and answers never carry over from an earlier window.
    std::shared_ptr<PresetFileDialogs> m_files;

    // A window whose settings hold the given password value and database path,
    // followed by the bytes of tail.
    MainWindow &open(const QString &dlmm, const QString &databasePath, const QByteArray &tail = {})
    {
        m_files = std::make_shared<PresetFileDialogs>();
        // Settings hold dlmm under [jcys] and sjkdz under [sjk]; an empty dlmm or path is written
        // as an empty value.
        TestSupport::writeSettings(m_f->runDir.path(),
                                   u"[jcys]\ndlmm="_s + dlmm + u"\n[sjk]\nsjkdz="_s + databasePath + u"\n"_s);
        // The tail is appended as raw bytes after the written settings, so it can add sections or
        // push the file over a size limit.
        if (!tail.isEmpty())
            TestSupport::writeFile(settingsPath(), TestSupport::readFile(settingsPath()) + tail);
        MainWindowServices s = m_f->services();
        s.files = m_files;
        // The window is built directly with services whose files member is the preset dialogs;
        // assigning to the fixture destroys any earlier window.
        m_f->window = std::make_unique<MainWindow>(m_f->runDir.path(), s);
        return *m_f->window;
    }
    // A record database with one filed examination.
    QString makeDatabase(const QString &name)
    {
        // The file goes in the fixture's documents folder; without a fixture the path is empty and
        // creation fails.
        const QString path = m_f ? m_f->documents.filePath(name) : QString();
        RecordEngine engine;
        // Returns an empty path if the file cannot be created or opened, so callers can verify the
        // result.
        if (!CreateRecordDatabase(engine, path) || !engine.Open(path, u"x"_s))
            return {};
        // Three linked rows, each naming its parent by index (-1 for the top), so the tree shows a
        // single top-level row: the rowCount of 1 the login tests expect.
        for (const TreeRow &row : QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—甲"_s, 0}})
            appendTreeRow(engine, row);
        // Returns the path with the engine's extension; as the 病历 cases show, "病历" becomes
        // "病历.edb".
        return RecordEngine::withExtension(path);
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        // Texts of all message boxes shown through the fixture's recorder, in the order they were
        // shown.
        for (const auto &m : m_f->messages->shown)
            texts << m.text;
        return texts;
    }
    QString settingsPath() const { return QDir(m_f->runDir.path()).filePath(u"set.dll"_s); }
    QString stored(MainWindow &w) const { return w.settings().ReadValue(u"jcys"_s, u"dlmm"_s); }
    // The click's check runs off the user-interface thread; its answer is awaited here.
    void clickLogin(MainWindow &w) { WindowFixture::logIn(w); }

private slots:
    void init() { m_f = std::make_unique<WindowFixture>(); }
    void cleanup() { m_f.reset(); }

    void login_data()
    {
        // A "#hash:" prefix is turned into a real hash in login(); any other value is written to
        // the settings as it stands.
        QTest::addColumn<QString>("dlmm"); // "#hash:x" stores the hash of x
        QTest::addColumn<bool>("clickBox");
        // Any non-null string, including an empty literal, is put in the box. An empty literal is
        // not null in Qt 6, so the "emptied box" row does call setText.
        QTest::addColumn<QString>("typed"); // null: leave the box as start-up left it
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<QString>("message");
        QTest::newRow("no password, untouched box") << QString() << false << QString() << true << QString();
        QTest::newRow("no password, emptied box") << QString() << true << u""_s << true << QString();
        QTest::newRow("no password, something typed")
            << QString() << true << u"x"_s << true << u"密码有误，请重新填写。"_s;
        // Spaces, including the ideographic space U+3000, are dropped, and full-width letters
        // count as their ASCII forms, so both rows match abc.
        QTest::newRow("typed with spaces") << u"#hash:abc"_s << true << u" a b\u3000c "_s << true << QString();
        QTest::newRow("typed full-width") << u"#hash:abc"_s << true << u"ａｂｃ"_s << true << QString();
        QTest::newRow("wrong password") << u"#hash:abc"_s << true << u"abd"_s << true << u"密码有误，请重新填写。"_s;
        // A clear value left in dlmm is still accepted, after the same full-width folding.
        QTest::newRow("old clear password") << u"ａｂｃ"_s << true << u"abc"_s << true << QString();
        // Refused without running argon2 at their cost, even for the right password;
        // a damaged hash is not a clear password either.
        QTest::newRow("hash costing a pass more")
            << ThreePassesAbc << true << u"abc"_s << true << u"密码有误，请重新填写。"_s;
        // Only the cost parameters are changed, so the rest of the string still reads as a hash.
        QTest::newRow("hash with passes near 2^32") << QString(OursAbc).replace(u"t=2"_s, u"t=4294967295"_s) << true
                                                    << u"abc"_s << true << u"密码有误，请重新填写。"_s;
        QTest::newRow("hash with 1 GiB of memory") << QString(OursAbc).replace(u"m=19456"_s, u"m=1048576"_s) << true
                                                   << u"abc"_s << true << u"密码有误，请重新填写。"_s;
        // Dropping the leading character leaves a string that is not a hash, and typing that same
        // string is refused: the stored value is not compared as a clear password.
        QTest::newRow("damaged hash typed as it stands")
            << OursAbc.mid(1) << true << OursAbc.mid(1) << true << u"密码有误，请重新填写。"_s;
        QTest::newRow("no database chosen") << u"#hash:abc"_s << true << u"abc"_s << false
                                            << u"数据库未创建，请新建一个数据库或指定一个已有的数据库。"_s;
    }
    void login()
    {
        QFETCH(QString, dlmm);
        QFETCH(bool, clickBox);
        QFETCH(QString, typed);
        QFETCH(bool, withDatabase);
        QFETCH(QString, message);
        if (dlmm.startsWith(u"#hash:"_s))
            dlmm = Password::hash(dlmm.mid(6));
        const QString db = withDatabase ? makeDatabase(u"records"_s) : QString();
        const QString dbSetting = db;
        MainWindow &w = open(dlmm, dbSetting);
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        if (clickBox) {
            QTest::mouseClick(box, Qt::LeftButton);
            // Clicking the box must switch it to password echo and must not leave the start-up
            // text in it.
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(box->text() != u"未设置密码"_s);
        }
        if (!typed.isNull())
            box->setText(typed);
        clickLogin(w);
        // A successful row shows no message; a failing one shows exactly its message.
        QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        const bool success = message.isEmpty();
        QCOMPARE(w.values().LoggedIn, success);
        QCOMPARE(pagesEnabled(w), success);
        if (success) {
            // After success, tab 1 is current, the box is emptied, the database box is hidden, and
            // the tree view shows the window's model with its one row.
            QCOMPARE(w.tabs()->currentIndex(), 1);
            QCOMPARE(box->text(), QString());
            QVERIFY(named<QLineEdit>(&w, u"数据库编辑框"_s)->isHidden());
            QCOMPARE(w.recordTree()->rowCount(), 1);
            QCOMPARE(named<QTreeView>(&w, u"树型框1"_s)->model(), w.recordTree());
            // An old clear password is now kept as a hash only.
            QCOMPARE(Password::isHash(stored(w)), !dlmm.isEmpty());
            if (!dlmm.isEmpty())
                QVERIFY(Password::matches(stored(w), u"abc"_s));
        } else {
            // A failed login leaves the stored value byte for byte as written.
            QCOMPARE(stored(w), dlmm);
        }
    }

    void closingWhileACheckRunsDoesNotWaitForIt()
    {
        MainWindow &w = open(Password::hash(u"abc"_s), makeDatabase(u"closing"_s));
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        box->setText(u"abc"_s);
        // Lets any check started by setText finish before the check function is replaced, so only
        // the click runs the blocking check.
        w.login()->waitForChecks();
        QSemaphore started;
        QSemaphore release;
        std::atomic<bool> onUiThread = false;
        std::atomic<bool> ended = false;
        // The replacement check records which thread runs it, signals that it began, and then
        // blocks until released, keeping the check in progress while the window is destroyed.
        w.login()->verifier()->setCheck([&](const QString &stored, const QString &typed) {
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            started.release();
            // The limit only keeps a faulty build from hanging the test.
            release.tryAcquire(1, 60'000);
            const bool ok = Password::matches(stored, typed);
            ended = true;
            return ok;
        });
        // The check refers to this test's locals: it must be over before they go.
        const auto finish = qScopeGuard([&] {
            release.release();
            QThreadPool::globalInstance()->waitForDone();
        });
        named<QPushButton>(&w, u"确定登录按钮"_s)->click();
        QVERIFY(started.tryAcquire(1, 60'000));
        QVERIFY(!onUiThread);
        QVERIFY(!w.values().LoggedIn);
        // The window is destroyed while the check is still blocked; ended being false afterwards
        // shows the destruction did not wait for it.
        m_f->window.reset();
        QVERIFY(!ended); // the window went while the check was still held
        release.release();
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(ended);
        // Delivers any queued answer. No message may appear, which shows the late answer was
        // dropped rather than acted on.
        QCoreApplication::processEvents(); // an answer delivered now would reach a controller that is gone
        QVERIFY(m_f->messages->shown.isEmpty());
    }

    void typingDuringALoginCheckIsCheckedAfterIt()
    {
        MainWindow &w = open(Password::hash(u"abc"_s), makeDatabase(u"during"_s));
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        auto *dbBox = named<QLineEdit>(&w, u"数据库编辑框"_s);
        box->setText(u"abd"_s);
        // Lets the check that setText started finish, so the replaced check sees only the click
        // and the later typing.
        w.login()->waitForChecks();
        QSemaphore started;
        QSemaphore release;
        QStringList checked;
        w.login()->verifier()->setCheck([&](const QString &stored, const QString &typed) {
            checked << typed;
            started.release();
            release.tryAcquire(1, 60'000);
            return Password::matches(stored, typed);
        });
        const auto finish = qScopeGuard([&] {
            // Two permits, one for each check that will block: the click's and the one started by
            // typing.
            release.release(2);
            QThreadPool::globalInstance()->waitForDone();
        });
        named<QPushButton>(&w, u"确定登录按钮"_s)->click();
        QVERIFY(started.tryAcquire(1, 60'000));
        // Typing the right password while the click's check is blocked starts a second check with
        // the new text.
        box->setText(u"abc"_s); // the click is answered for what it was made with
        release.release(2);
        w.login()->waitForChecks();
        // The click was answered for "abd" and the typing for "abc", in that order. So the click
        // fails with the wrong-password message, yet the typing check reveals the database
        // controls and records LoginPassword.
        QCOMPARE(checked, (QStringList{u"abd"_s, u"abc"_s}));
        QCOMPARE(shownTexts(), QStringList{u"密码有误，请重新填写。"_s});
        QVERIFY(!w.values().LoggedIn);
        QVERIFY(!dbBox->isHidden()); // the text typed meanwhile was checked after the click
        QCOMPARE(w.values().LoginPassword, u"abc"_s);
    }

    void databaseInFolderWithSpaceOpens()
    {
        // Only the spaces around the path go; the folder's own space stays.
        QVERIFY(QDir(m_f->documents.path()).mkpath(u"超声 记录"_s));
        const QString db = makeDatabase(u"超声 记录/records"_s);
        QVERIFY(!db.isEmpty());
        // The setting is wrapped in ASCII spaces and an ideographic space, and login must still
        // open the file.
        MainWindow &w = open(QString(), u"  "_s + db + u"\u3000"_s);
        clickLogin(w);
        QCOMPARE(shownTexts(), QStringList());
        QVERIFY(w.values().LoggedIn);
    }

    void badDatabaseAtLogin_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("zero bytes") << u"empty"_s;
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("directory") << u"directory"_s;
        QTest::newRow("open elsewhere") << u"held"_s;
        // Planted in a shared folder where the lock file belongs.
        QTest::newRow("lock file is a FIFO") << u"fifo lock"_s;
        QTest::newRow("lock file is a folder") << u"folder lock"_s;
    }
    void badDatabaseAtLogin()
    {
        QFETCH(QString, kind);
        // For "missing" nothing is created at this path.
        QString path = m_f->documents.filePath(kind + u".edb"_s);
        RecordEngine holder;
        if (kind == u"empty"_s)
            TestSupport::writeFile(path, {});
        else if (kind == u"text"_s)
            TestSupport::writeFile(path, "not a database\r\n");
        else if (kind == u"directory"_s)
            QDir().mkpath(path);
        else if (kind == u"held"_s) {
            path = makeDatabase(u"held"_s);
            // The holder keeps the file open under another name for the whole test, so login finds
            // it in use.
            QVERIFY(holder.Open(path, u"other"_s));
        }
        QString message = u"数据库不正确，请新建一个数据库或指定一个已有的数据库。"_s;
        if (kind.endsWith(u" lock"_s)) {
            // The lock kinds use a real database and replace its .lock file with a FIFO (mode
            // 0444) or a folder; the message then names that lock path.
            path = makeDatabase(u"locked"_s);
            const QString lock = path + u".lock"_s;
            QFile::remove(lock);
            if (kind == u"fifo lock"_s)
                QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0444), 0);
            else
                QVERIFY(QDir().mkdir(lock));
            message = u"数据库的锁文件“"_s + lock + u"”不是普通文件，数据库无法打开。请删除该文件后再登录。"_s;
        }
        const QByteArray before = digest(path);
        MainWindow &w = open(QString(), path);
        clickLogin(w);
        QCOMPARE(shownTexts(), QStringList{message});
        QVERIFY(!w.values().LoggedIn);
        QVERIFY(!pagesEnabled(w));
        // Whatever the kind, the bytes at the path must be the same after the failed login.
        QCOMPARE(digest(path), before);
    }

    void readOnlyDatabaseAtLogin()
    {
        const QString db = makeDatabase(u"readonly"_s);
        const QByteArray before = digest(db);
        // While readOnly exists, opening the file for writing is refused, and login must still
        // succeed with a warning.
        ReadOnlyVfs readOnly(ReadOnlyVfs::Refuses::File);
        MainWindow &w = open(QString(), db);
        clickLogin(w);
        // Browsing and printing stay open; filing is what cannot be done.
        QCOMPARE(shownTexts(), QStringList{u"数据库文件只读，不能记录新的检查。"_s});
        QVERIFY(w.values().LoggedIn);
        QVERIFY(pagesEnabled(w));
        QCOMPARE(w.recordTree()->rowCount(), 1);
        QVERIFY(w.database().isReadOnly());
        QCOMPARE(digest(db), before);
    }

    void searchIndexThatCannotBeBuiltIsSaid()
    {
        // A file written before the search index existed gets it at login; a
        // full disk stops that, and the user is told why searches are slow.
        const QString db = makeDatabase(u"noindex"_s);
        QVERIFY(dropSearchIndex(db));
        const QByteArray before = digest(db);
        // The file-system layer is taken when the connection opens, so disk must be armed before
        // open() and the login that follows.
        FailingWritesVfs disk; // before the open: the connection takes its layer then
        disk.arm();
        MainWindow &w = open(QString(), db);
        clickLogin(w);
        QVERIFY(shownTexts().contains(u"搜索索引未能建立（磁盘空间不足或数据库无法写入），搜索将逐条查找，速度较慢。"
                                      u"下次登录时会再次建立。"_s));
        // Logged in all the same, with the file as it was.
        QVERIFY(w.values().LoggedIn);
        QCOMPARE(w.recordTree()->rowCount(), 1);
        QVERIFY(!w.database().engine().HasSearchIndex());
        // Disarmed before closing so that the close meets normal writes; the digest then shows the
        // failed index build left the file unchanged.
        disk.disarm();
        w.close();
        m_f->window.reset();
        QCOMPARE(digest(db), before);
    }

    void lockAndUnlockWithEnter()
    {
        const QString db = makeDatabase(u"lock"_s);
        MainWindow &w = open(Password::hash(u"abc"_s), db);
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        box->setText(u"abc"_s);
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
        // Going back to tab 0 locks the window: pages are disabled, but LoggedIn and the open
        // database remain.
        w.tabs()->setCurrentIndex(0);
        QVERIFY(!pagesEnabled(w));
        QVERIFY(w.values().LoggedIn); // the database stays open
        box->setText(u"wrong"_s);
        // While locked, Return in the password box tries to unlock. A wrong password shows a
        // message with no icon and empties the box.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shownTexts(), QStringList{u"您输入的密码不正确。"_s});
        QCOMPARE(m_f->messages->shown.last().icon, MessageBoxes::Icon::None);
        QCOMPARE(box->text(), QString());
        QVERIFY(!pagesEnabled(w));
        box->setText(u"ａ b c"_s);
        // The keypad Enter key also unlocks, with the same folding of spaces and full-width
        // letters, and returns to tab 1 with the box emptied.
        QTest::keyClick(box, Qt::Key_Enter);
        QVERIFY(pagesEnabled(w));
        QCOMPARE(w.tabs()->currentIndex(), 1);
        QCOMPARE(box->text(), QString());
    }

    void enterBeforeLoginDoesNothing()
    {
        MainWindow &w = open(QString(), makeDatabase(u"enter"_s));
        // Before any login, Return neither logs in nor shows a message.
        QTest::keyClick(named<QLineEdit>(&w, u"登陆码编辑框"_s), Qt::Key_Return);
        QVERIFY(!w.values().LoggedIn);
        QVERIFY(m_f->messages->shown.isEmpty());
    }

    void typingTheRightPasswordShowsDatabaseControls()
    {
        const QString db = makeDatabase(u"typing"_s);
        MainWindow &w = open(Password::hash(u"pw1"_s), db);
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        auto *dbBox = named<QLineEdit>(&w, u"数据库编辑框"_s);
        QVERIFY(dbBox->isHidden());
        // Each keystroke starts a check. The partial text "pw" must leave the database controls
        // hidden.
        QTest::keyClicks(box, u"pw"_s);
        w.login()->waitForChecks();
        QVERIFY(dbBox->isHidden());
        QTest::keyClicks(box, u"1"_s);
        w.login()->waitForChecks();
        // QTRY waits until the matching check's answer has reached the window.
        QTRY_VERIFY(!dbBox->isHidden());
        QVERIFY(!named<QPushButton>(&w, u"新建数据库按钮"_s)->isHidden());
        QCOMPARE(dbBox->text(), db);
        QCOMPARE(w.values().LoginPassword, u"pw1"_s);
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QString>("message");
        // An empty stored value means the password was removed.
        QTest::addColumn<QString>("storedPassword"); // what the store accepts afterwards
        QTest::newRow("wrong old") << u"xyz"_s << u"new"_s << u"new"_s << u"原密码不正确，请重新输入。"_s << u"abc"_s;
        QTest::newRow("mismatch") << u"abc"_s << u"new"_s << u"neu"_s << u"新密码与确认码不一致，请重新填写。"_s
                                  << u"abc"_s;
        // The old text folds to abc and the full-width new text to "new", so it matches the
        // confirmation.
        QTest::newRow("success") << u"a bc"_s << u"ｎｅｗ"_s << u"new"_s << u"修改密码成功"_s << u"new"_s;
        QTest::newRow("empty removes it") << u"abc"_s << QString() << QString() << u"修改密码成功"_s << QString();
    }
    void changePassword()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirmText);
        QFETCH(QString, message);
        QFETCH(QString, storedPassword);
        MainWindow &w = open(Password::hash(u"abc"_s), makeDatabase(u"change"_s));
        named<QLineEdit>(&w, u"登陆码编辑框"_s)->setText(u"abc"_s);
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
        auto *oldBox = named<QLineEdit>(&w, u"原密码编辑框"_s);
        auto *newBox = named<QLineEdit>(&w, u"新密码编辑框"_s);
        auto *confirmBox = named<QLineEdit>(&w, u"新确认编辑框"_s);
        oldBox->setText(oldText);
        newBox->setText(newText);
        confirmBox->setText(confirmText);
        named<QPushButton>(&w, u"修改密码按钮"_s)->click();
        QCOMPARE(shownTexts(), QStringList{message});
        if (storedPassword.isEmpty())
            QCOMPARE(stored(w), QString());
        else
            QVERIFY(Password::matches(stored(w), storedPassword));
        // Whatever the row, the typed text "new" must never appear in the stored value.
        QVERIFY(!stored(w).contains(u"new"_s));
        // Which boxes are emptied depends on the outcome: success empties all three, a wrong old
        // password empties only the old box, and a mismatch keeps the old box and empties the
        // other two.
        if (message == u"修改密码成功"_s) {
            QCOMPARE(w.values().LoginPassword, storedPassword);
            QCOMPARE(oldBox->text() + newBox->text() + confirmBox->text(), QString());
        } else if (message.startsWith(u"原密码"_s)) {
            QCOMPARE(oldBox->text(), QString());
            QCOMPARE(newBox->text(), newText);
        } else {
            QCOMPARE(oldBox->text(), oldText);
            QCOMPARE(newBox->text() + confirmBox->text(), QString());
        }
    }

    void passwordChangeRefusedWhenSettingsFileTooLarge()
    {
        // Writing the file back would cut it after its first 16 MiB.
        const QByteArray tail = "; " + QByteArray(IniProfile::MaxFileBytes, 'x') + "\r\n[set]\r\nztdx=12\r\n";
        MainWindow &w = open(Password::hash(u"abc"_s), makeDatabase(u"large"_s), tail);
        const QByteArray before = TestSupport::readFile(settingsPath());
        named<QLineEdit>(&w, u"登陆码编辑框"_s)->setText(u"abc"_s);
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
        named<QLineEdit>(&w, u"原密码编辑框"_s)->setText(u"abc"_s);
        named<QLineEdit>(&w, u"新密码编辑框"_s)->setText(u"new"_s);
        named<QLineEdit>(&w, u"新确认编辑框"_s)->setText(u"new"_s);
        named<QPushButton>(&w, u"修改密码按钮"_s)->click();
        QCOMPARE(shownTexts(), QStringList{u"设置文件过大，无法保存设置。原密码仍然有效。"_s});
        QCOMPARE(w.values().LoginPassword, u"abc"_s);
        // Refusing must leave the settings file byte for byte as it was and keep the old password
        // in use.
        QVERIFY(TestSupport::readFile(settingsPath()) == before);
    }

    void newDatabaseWithFirstRunWindow()
    {
        MainWindow &w = open(QString(), QString());
        m_files->answer = m_f->documents.filePath(u"新库"_s);
        bool mismatchKeptOpen = false;
        // Runs inside the first-run window's own loop, which the click on 新建数据库按钮 opens; the
        // checks after the click run once that window is closed.
        QTimer::singleShot(0, this, [&] {
            FirstPasswordWindow *win = w.login()->firstPasswordWindow();
            QVERIFY(win);
            auto *newBox = named<QLineEdit>(win, u"新密码编辑框"_s);
            auto *confirmBox = named<QLineEdit>(win, u"新密码确认编辑框"_s);
            QTest::mouseClick(newBox, Qt::LeftButton);
            // Clicking the new-password box must leave 单选框2 checked.
            QVERIFY(named<QRadioButton>(win, u"单选框2"_s)->isChecked());
            newBox->setText(u"one"_s);
            confirmBox->setText(u"two"_s);
            named<QPushButton>(win, u"确认登录密码按钮"_s)->click();
            // A mismatch must keep the window open and empty both boxes, with no message box.
            mismatchKeptOpen = win->isVisible() && newBox->text().isEmpty() && confirmBox->text().isEmpty();
            newBox->setText(u"same"_s);
            // The full-width confirmation folds to "same", so this click is accepted and closes
            // the window.
            confirmBox->setText(u"ｓａｍｅ"_s);
            named<QPushButton>(win, u"确认登录密码按钮"_s)->click();
        });
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();
        QVERIFY(mismatchKeptOpen);
        QVERIFY(m_f->messages->shown.isEmpty()); // the mismatch is silent
        QVERIFY(!w.login()->firstPasswordWindow());
        const QString path = m_f->documents.filePath(u"新库.edb"_s);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), path);
        QCOMPARE(named<QLineEdit>(&w, u"数据库编辑框"_s)->text(), path);
        // Only the title and folder are checked; the filter is compared with itself.
        QCOMPARE(m_files->calls.first(),
                 (QStringList{u"新建数据库"_s, m_f->documents.path(), m_files->calls.first().at(2)}));
        QVERIFY(Password::matches(stored(w), u"same"_s));
        // The new password is stored and put into the login box, but LoginPassword stays empty
        // until the login below.
        QCOMPARE(w.values().LoginPassword, QString()); // read from the store at the next login
        auto *box = named<QLineEdit>(&w, u"登陆码编辑框"_s);
        QCOMPARE(box->text(), u"same"_s);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QVERIFY(!named<QTreeView>(&w, u"树型框1"_s)->isHidden());
        // The user can log in at once.
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
        QCOMPARE(w.values().LoginPassword, u"same"_s);
    }

    void firstRunWindowWithoutPassword()
    {
        MainWindow &w = open(QString(), QString());
        m_files->answer = m_f->documents.filePath(u"nopw.edb"_s);
        QTimer::singleShot(0, this, [&] {
            FirstPasswordWindow *win = w.login()->firstPasswordWindow();
            QVERIFY(win);
            // 单选框1 chooses no password, so the stored value stays empty.
            named<QRadioButton>(win, u"单选框1"_s)->setChecked(true);
            named<QPushButton>(win, u"确认登录密码按钮"_s)->click();
        });
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();
        QVERIFY(!w.login()->firstPasswordWindow());
        QCOMPARE(stored(w), QString());
    }

    void newDatabaseWhilePasswordSetOpensNoWindow()
    {
        MainWindow &w = open(Password::hash(u"abc"_s), QString());
        // Typing the right password starts a check whose answer sets LoginPassword; waitForChecks
        // makes that answer arrive before the click.
        named<QLineEdit>(&w, u"登陆码编辑框"_s)->setText(u"abc"_s); // the right password sets LoginPassword
        w.login()->waitForChecks();
        QCOMPARE(w.values().LoginPassword, u"abc"_s);
        QVERIFY(!named<QPushButton>(&w, u"新建数据库按钮"_s)->isHidden());
        m_files->answer = m_f->documents.filePath(u"second.edb"_s);
        FirstRunWatch watch(w);
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();
        // With a password already known, 新建 creates the file without offering the first-run
        // window.
        QVERIFY(!watch.opened);
        QVERIFY(QFileInfo::exists(m_files->answer));
    }

    void newDatabaseOverAnExistingOne_data()
    {
        QTest::addColumn<QString>("typed"); // the name given in the dialog
        QTest::addColumn<bool>("answer");
        // When this is set, the backup of the replaced file must take the next name, .bak1.
        QTest::addColumn<bool>("earlierBackup"); // "病历.edb.bak" is there already
        QTest::newRow("named with .edb, kept") << u"病历.edb"_s << false << false;
        QTest::newRow("named with .edb, replaced") << u"病历.edb"_s << true << false;
        QTest::newRow("named without .edb, kept") << u"病历"_s << false << false;
        QTest::newRow("named without .edb, replaced") << u"病历"_s << true << false;
        QTest::newRow("replaced beside an earlier backup") << u"病历.edb"_s << true << true;
    }
    void newDatabaseOverAnExistingOne()
    {
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(bool, earlierBackup);
        MainWindow &w = open(QString(), QString());
        const QString db = makeDatabase(u"病历"_s);
        const QByteArray before = digest(db);
        const QByteArray earlier = "an earlier backup";
        if (earlierBackup)
            TestSupport::writeFile(db + u".bak"_s, earlier);
        m_files->answer = m_f->documents.filePath(typed);
        // The answer given to the replacement question.
        m_f->messages->answer = answer;
        // Rejects the first-run window if one opens, so the click returns; opened tells whether it
        // appeared.
        FirstRunWatch watch(w); // a new database with no password set offers one
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();

        // Only the workstation's own question is asked, whatever the dialog saw.
        QCOMPARE(m_files->dialogQuestions, 0);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"询问"_s);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"数据库文件“病历.edb”已经存在，新建将清除其中的全部记录，请问是否替换？"_s);
        QVERIFY(!named<QTreeView>(&w, u"树型框1"_s)->isHidden());
        // A replaced file is kept as .bak, or as .bak1 when .bak is already taken.
        const QString backup = db + (earlierBackup ? u".bak1"_s : u".bak"_s);
        if (answer) {
            // After replacing: a new empty database, the backup holding the old bytes, the hint
            // line naming the backup, the first-run window offered, and the path stored.
            RecordEngine engine;
            QVERIFY(engine.Open(db, u"x"_s));
            QCOMPARE(engine.RecordCount(), 0);
            QCOMPARE(digest(backup), before);
            QCOMPARE(named<QLabel>(&w, u"提示透明标签"_s)->text(),
                     u"原数据库文件已保留为“"_s + QFileInfo(backup).fileName() + u"”。"_s);
            QVERIFY(watch.opened);
            QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), db);
        } else {
            // Keeping the file leaves its bytes unchanged, creates no backup, and stores no path.
            QCOMPARE(digest(db), before);
            QVERIFY(!QFileInfo::exists(backup));
            QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), QString());
        }
        if (earlierBackup)
            QCOMPARE(TestSupport::readFile(db + u".bak"_s), earlier);
    }

    void newDatabaseOverOneInUseLeavesNoBackup()
    {
        MainWindow &w = open(QString(), QString());
        const QString db = makeDatabase(u"在用"_s);
        const QByteArray before = digest(db);
        RecordEngine other; // another workstation has it open
        // Held open by another engine for the rest of the test, so replacing the file fails after
        // the question has been answered.
        QVERIFY(other.Open(db, u"other"_s, true));
        m_files->answer = db;
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();
        QCOMPARE(shownTexts(), (QStringList{u"数据库文件“在用.edb”已经存在，新建将清除其中的全部记录，请问是否替换？"_s,
                                            u"数据库创建失败，请换一个位置或名称再试。"_s}));
        other.CloseAll();
        QCOMPARE(digest(db), before);
        // The failed replacement must leave the file unchanged and create neither a backup nor a
        // stored path.
        QVERIFY(!QFileInfo::exists(db + u".bak"_s));
        QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), QString());
    }

    void cancelledDialogsChangeNothing()
    {
        const QString db = makeDatabase(u"kept"_s);
        MainWindow &w = open(QString(), db);
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
        // An empty answer cancels both dialogs: the login, tree, open database and stored path all
        // stay as they were.
        m_files->answer.clear();
        named<QPushButton>(&w, u"新建数据库按钮"_s)->click();
        named<QPushButton>(&w, u"浏览数据库按钮"_s)->click();
        QVERIFY(w.values().LoggedIn);
        QCOMPARE(w.recordTree()->rowCount(), 1);
        QVERIFY(w.database().engine().IsOpen(RecordSchema::DatabaseAlias));
        QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), db);
        // Call 1 is the 浏览 dialog, opened in the documents folder.
        QCOMPARE(m_files->calls.at(1).at(0), u"打开数据库"_s);
        QCOMPARE(m_files->calls.at(1).at(1), m_f->documents.path());
    }

    void browseOnlyRemembersThePath()
    {
        MainWindow &w = open(QString(), QString());
        const QString db = makeDatabase(u"browsed"_s);
        m_files->answer = db;
        named<QPushButton>(&w, u"浏览数据库按钮"_s)->click();
        QCOMPARE(w.settings().ReadValue(u"sjk"_s, u"sjkdz"_s), db);
        QCOMPARE(named<QLineEdit>(&w, u"数据库编辑框"_s)->text(), db);
        // Browsing only stores the path and shows it; the database is opened at the next login.
        QVERIFY(!w.database().engine().IsOpen(RecordSchema::DatabaseAlias));
        clickLogin(w);
        QVERIFY(w.values().LoggedIn);
    }

    void upgradeAtLogin_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void upgradeAtLogin()
    {
        QFETCH(bool, answer);
        // An old layout: 科别 and 住址, no 地址标识.
        FieldList old;
        // Builds an older layout from the current schema: 地址标识 dropped, 送检科室 renamed 科别, and 地址
        // renamed 住址.
        for (FieldDef f : RecordSchema::fields()) {
            if (f.name == RecordField::地址标识)
                continue;
            if (f.name == RecordField::送检科室)
                f.name = u"科别"_s;
            if (f.name == RecordField::地址)
                f.name = u"住址"_s;
            old.append(f);
        }
        const QString path = m_f->documents.filePath(u"old.edb"_s);
        {
            // Scoped so the engine is gone before the window opens the file.
            RecordEngine engine;
            QVERIFY(engine.Create(path, old) && engine.Open(path, u"o"_s));
            for (const TreeRow &row : QList<TreeRow>{{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—甲"_s, 0}})
                QVERIFY(appendTreeRow(engine, row));
        }
        const QByteArray before = digest(path);
        MainWindow &w = open(QString(), path);
        m_f->messages->answer = answer;
        clickLogin(w);
        QCOMPARE(m_f->messages->shown.size(), 1);
        QCOMPARE(m_f->messages->shown.first().title, u"提示："_s);
        QCOMPARE(m_f->messages->shown.first().text,
                 u"当前数据库需要升级以适应新版软件，升级过程可能要几分钟至十几分钟，请问是否升级？"_s);
        // Declining the upgrade leaves the login incomplete and the pages disabled; in both cases
        // the upgrade label and picture are hidden afterwards.
        QCOMPARE(w.values().LoggedIn, answer);
        QCOMPARE(pagesEnabled(w), answer);
        QVERIFY(named<QLabel>(&w, u"升级数据库标签"_s)->isHidden());
        QVERIFY(named<QLabel>(&w, u"升级提醒图片框"_s)->isHidden());
        RecordEngine &engine = w.database().engine();
        // The database stays open either way, so its fields can be read.
        QVERIFY(engine.IsOpen(RecordSchema::DatabaseAlias));
        engine.SetCurrent(RecordSchema::DatabaseAlias);
        if (answer) {
            // After upgrading, the fields equal the current schema, the rows survive, a .bak holds
            // the old bytes, and no file remains at SortDatabasePath.
            QCOMPARE(engine.Fields(), RecordSchema::fields());
            QCOMPARE(w.recordTree()->rowCount(), 1);
            QCOMPARE(digest(path + u".bak"_s), before);
            QVERIFY(!QFileInfo::exists(w.values().SortDatabasePath));
        } else {
            // Declined: the old 科别 field is still there and the tree stays empty.
            QCOMPARE(engine.FieldName(u"科别"_s), u"科别"_s);
            QCOMPARE(w.recordTree()->rowCount(), 0);
        }
    }
};

QTEST_MAIN(LoginUiTest)
#include "LoginUiTest.moc"
