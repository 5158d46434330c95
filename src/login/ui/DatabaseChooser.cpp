#include "DatabaseChooser.h"

#include "FileDialogs.h"
#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "PageLock.h"
#include "ProcessValues.h"
#include "RecordDatabaseSession.h"
#include "RecordEngine.h"
#include "RecordStorage.h"
#include "RecordTreeSink.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const auto Filter = u"数据库文件（*.edb）(*.edb)"_s;

} // namespace

DatabaseChooser::DatabaseChooser(const PageContext &context, RecordTreeSink *tree, PageLock *pages, QObject *parent)
    : QObject(parent), m_s(context), m_tree(tree), m_pages(pages)
{
    connect(control<QPushButton>(u"新建数据库按钮"_s), &QPushButton::clicked, this, &DatabaseChooser::onNewDatabase);
    connect(control<QPushButton>(u"浏览数据库按钮"_s), &QPushButton::clicked, this, &DatabaseChooser::onBrowseDatabase);
}

template <typename T> T *DatabaseChooser::control(const QString &name) const
{
    return findControl<T>(m_s.window, name);
}

void DatabaseChooser::closeDatabase()
{
    emit databaseClosing();
    m_s.database->close();
    m_s.values->LoggedIn = false;
    m_tree->clearTree();
}

bool DatabaseChooser::OpenRecordDatabase(const QString &path)
{
    closeDatabase();
    // Half a second at a million examinations (the tree is read while the
    // file is checked): the window keeps painting, and says so if it lasts.
    RecordDatabaseSession *database = m_s.database;
    RecordDatabaseSession::OpenResult opened = RecordDatabaseSession::OpenResult::Failed;
    runBesideWindow(u" 正在打开数据库，请稍候…"_s, 500, [database, path, &opened] { opened = database->open(path); });
    if (opened == RecordDatabaseSession::OpenResult::Failed)
        return false;
    if (opened == RecordDatabaseSession::OpenResult::LockFileUnusable) {
        m_s.messages->notify(
            m_s.window, u"提示"_s,
            u"数据库的锁文件“%1”不是普通文件，数据库无法打开。请删除该文件后再登录。"_s.arg(
                QDir::toNativeSeparators(RecordStorage::lockPathFor(RecordEngine::withExtension(path)))),
            MessageBoxes::Icon::Warning);
        return true; // said here; the pages stay locked
    }

    if (opened == RecordDatabaseSession::OpenResult::NeedsUpgrade) {
        if (!m_s.messages->ask(m_s.window, u"提示："_s,
                               u"当前数据库需要升级以适应新版软件，升级过程可能要几分钟至十几分钟，请问是否升级？"_s))
            return true; // stays open and unused; the pages stay locked
        if (!upgrade())
            return true;
    }

    buildSearchIndex();
    m_s.values->LoggedIn = true;
    m_s.database->makeCurrent();
    BuildRecordTree();

    control<QLineEdit>(u"登陆码编辑框"_s)->clear();
    m_pages->setDatabaseControlsVisible(false);
    m_pages->unlock();
    // Said at login rather than after an examination has been typed in:
    // records can still be browsed and printed, filing will be refused.
    if (m_s.database->isReadOnly())
        m_s.messages->notify(m_s.window, u"提示"_s, u"数据库文件只读，不能记录新的检查。"_s,
                             MessageBoxes::Icon::Information);
    emit databaseOpened();
    return true;
}

bool DatabaseChooser::upgrade()
{
    RecordDatabaseSession *database = m_s.database;
    const QString scratch = m_s.values->SortDatabasePath;
    bool upgraded = false;
    runBesideWindow({}, 0, [database, scratch, &upgraded] { upgraded = database->upgrade(scratch); });
    if (!upgraded) {
        // Nothing was changed; the user stays on the login page with the old file.
        m_s.messages->notify(m_s.window, u"提示"_s, u"数据库升级失败，原数据库没有改动。"_s,
                             MessageBoxes::Icon::Information);
        return false;
    }
    return true;
}

void DatabaseChooser::buildSearchIndex()
{
    if (!m_s.database->needsSearchIndex())
        return;
    // Once per database written before the index existed: about a minute at
    // a million examinations. Closing the window meanwhile stops the build,
    // which leaves the file as it was.
    RecordDatabaseSession *database = m_s.database;
    bool built = false;
    bool interrupted = false;
    runBesideWindow(
        u" 正在建立搜索索引，请稍候…"_s, 0, [database, &built] { built = database->buildSearchIndex(); },
        [database, &interrupted] {
            interrupted = true;
            database->interruptSearchIndex();
        });
    // Searching still works, record by record; the next login tries again.
    if (!built && !interrupted)
        m_s.messages->notify(m_s.window, u"提示"_s,
                             u"搜索索引未能建立（磁盘空间不足或数据库无法写入），搜索将逐条查找，速度较慢。"
                             u"下次登录时会再次建立。"_s,
                             MessageBoxes::Icon::Information);
}

void DatabaseChooser::runBesideWindow(const QString &caption, int showAfterMs, const std::function<void()> &work,
                                      const std::function<void()> &interrupt)
{
    auto *label = control<QLabel>(u"升级数据库标签"_s);
    auto *icon = control<QLabel>(u"升级提醒图片框"_s);
    const QString ownCaption = label->text();
    bool shown = false;
    auto show = [&] {
        if (!caption.isEmpty())
            label->setText(caption);
        label->show();
        icon->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        shown = true;
    };
    QTimer later;
    later.setSingleShot(true);
    connect(&later, &QTimer::timeout, label, show);
    if (showAfterMs <= 0)
        show();
    else
        later.start(showAfterMs);

    QThread *worker = QThread::create(work);
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits (the window was closed).
    if (worker->isRunning() && interrupt)
        interrupt();
    worker->wait();
    delete worker;
    later.stop();
    if (shown) {
        QApplication::restoreOverrideCursor();
        label->hide();
        icon->hide();
        label->setText(ownCaption);
    }
}

void DatabaseChooser::BuildRecordTree()
{
    m_tree->replaceTree(m_s.database->buildTree());
}

void DatabaseChooser::onNewDatabase()
{
    auto *tree = control<QTreeView>(u"树型框1"_s);
    tree->hide();
    // The dialog asks nothing about an existing file: it would only say that
    // the file is replaced, and the name it saw may still lack ".edb".
    const QString chosen = m_s.files->saveFileUnconfirmed(m_s.window, u"新建数据库"_s, m_s.documentsFolder, Filter);
    const QString path = chosen.isEmpty() ? QString() : RecordEngine::withExtension(chosen);
    const bool confirmed =
        !path.isEmpty() &&
        (!QFileInfo(path).isFile() || m_s.messages->ask(m_s.window, u"询问"_s,
                                                        u"数据库文件“"_s + QFileInfo(path).fileName() +
                                                            u"”已经存在，新建将清除其中的全部记录，请问是否替换？"_s));
    if (confirmed) {
        closeDatabase();
        QString kept;
        switch (m_s.database->create(path, &kept)) {
        case RecordDatabaseSession::CreateResult::Created:
            rememberPath(path);
            if (!kept.isEmpty())
                m_s.hint->show(u"原数据库文件已保留为“"_s + QFileInfo(kept).fileName() + u"”。"_s);
            emit databaseCreated();
            break;
        case RecordDatabaseSession::CreateResult::OldFileNotKept:
            m_s.messages->notify(m_s.window, u"提示"_s,
                                 u"原数据库文件无法备份（磁盘已满或文件夹不能写入），没有新建，原数据库没有改动。"_s,
                                 MessageBoxes::Icon::Information);
            break;
        case RecordDatabaseSession::CreateResult::Failed:
            // Remembering a path with no database behind it would only fail the next login.
            m_s.messages->notify(m_s.window, u"提示"_s, u"数据库创建失败，请换一个位置或名称再试。"_s,
                                 MessageBoxes::Icon::Information);
            break;
        }
    }
    tree->show();
}

void DatabaseChooser::onBrowseDatabase()
{
    const QString chosen = m_s.files->openFile(m_s.window, u"打开数据库"_s, m_s.documentsFolder, Filter);
    if (chosen.isEmpty())
        return;
    rememberPath(chosen);
}

void DatabaseChooser::rememberPath(const QString &path)
{
    // The box is what the login opens, so this session works either way; only
    // the next start would not know the path.
    if (!m_s.settings->write(SettingKeys::DatabasePath, path))
        m_s.messages->notify(m_s.window, u"提示"_s, m_s.settings->writeFailureText(), MessageBoxes::Icon::Warning);
    control<QLineEdit>(u"数据库编辑框"_s)->setText(path);
}
