/*
 * Ties the login page's widgets to a RecordEngine that the controller owns. The constructor finds
 * the tab control and connects the 新建 and 浏览 buttons. OpenRecordDatabase closes any open database,
 * opens the new one under the schema alias, offers an upgrade, then logs in, fills the record tree
 * and enables the working pages. Widgets are looked up by name under the main window each time
 * they are used, and browsing only records a path without opening it.
 */
#include "RecordDatabaseController.h"

#include "Dialogs.h"
#include "FindControl.h"
#include "ProcessValues.h"
#include "RecordDatabaseUpgrade.h"
#include "RecordSchema.h"
#include "RecordTreeIndex.h"
#include "RecordTreeSink.h"
#include "SettingsStore.h"
#include "TabControl.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const auto Alias = RecordSchema::DatabaseAlias;
const auto Filter = u"数据库文件（*.edb）(*.edb)"_s;

} // namespace

RecordDatabaseController::RecordDatabaseController(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{
    m_tabs = control<TabControl>(u"高级选择夹1"_s);
    connect(control<QPushButton>(u"新建数据库按钮"_s), &QPushButton::clicked, this,
            &RecordDatabaseController::onNewDatabase);
    connect(control<QPushButton>(u"浏览数据库按钮"_s), &QPushButton::clicked, this,
            &RecordDatabaseController::onBrowseDatabase);
}

RecordDatabaseController::~RecordDatabaseController()
{
    // Closes every database the engine holds, not only the alias.
    m_engine.CloseAll();
}

template <typename T> T *RecordDatabaseController::control(const QString &name) const
{
    return findControl<T>(m_s.window, name);
}

void RecordDatabaseController::closeDatabase()
{
    m_engine.Close(Alias);
    // Closing also logs out and empties the tree, so nothing shown refers to the closed file.
    m_s.values->LoggedIn = false;
    m_s.tree->clearTree();
}

void RecordDatabaseController::setDatabaseControlsVisible(bool visible)
{
    for (const auto &name : {u"数据库标签"_s, u"数据库编辑框"_s, u"新建数据库按钮"_s, u"浏览数据库按钮"_s})
        control<QWidget>(name)->setVisible(visible);
}

bool RecordDatabaseController::OpenRecordDatabase(const QString &path)
{
    closeDatabase();
    // The path is kept even when opening fails.
    m_path = path;
    if (!m_engine.Open(path, Alias, true))
        return false;

    if (RecordDatabaseUpgrade::isNeeded(m_engine, Alias)) {
        if (!m_s.messages->ask(m_s.window, u"提示："_s,
                               u"当前数据库需要升级以适应新版软件，升级过程可能要几分钟至十几分钟，请问是否升级？"_s))
            return true; // stays open and unused; the pages stay locked
        if (!upgrade())
            return true;
    }

    m_s.values->LoggedIn = true;
    m_engine.SetCurrent(Alias);
    BuildRecordTree();

    control<QLineEdit>(u"登陆码编辑框"_s)->clear();
    setDatabaseControlsVisible(false);
    // Pages 1 to 4 are enabled and page 1 is shown; page 0 is left as it is.
    for (int page = 4; page >= 1; --page)
        m_tabs->setPageEnabled(page, true);
    m_tabs->setCurrentIndex(1);
    return true;
}

bool RecordDatabaseController::upgrade()
{
    auto *label = control<QLabel>(u"升级数据库标签"_s);
    auto *icon = control<QLabel>(u"升级提醒图片框"_s);
    label->show();
    icon->show();
    // Repainted at once because the upgrade runs on this thread and no events are handled until it
    // returns.
    label->repaint();
    icon->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result =
        RecordDatabaseUpgrade::run(m_engine, Alias, m_engine.CurrentPath(), m_s.values->SortDatabasePath);
    QApplication::restoreOverrideCursor();
    label->hide();
    icon->hide();
    if (!result.ok) {
        // Nothing was changed; the user stays on the login page with the old file.
        m_s.messages->notify(m_s.window, u"提示"_s, u"数据库升级失败，原数据库没有改动。"_s,
                             MessageBoxes::Icon::Information);
        return false;
    }
    return true;
}

void RecordDatabaseController::BuildRecordTree()
{
    m_s.tree->replaceTree(::BuildRecordTree(m_engine));
}

void RecordDatabaseController::onNewDatabase()
{
    auto *tree = control<QTreeView>(u"树型框1"_s);
    // Hidden while the dialog is up and shown again whatever the outcome.
    tree->hide();
    const QString chosen = m_s.files->saveFile(m_s.window, u"新建数据库"_s, m_s.documentsFolder, Filter);
    const QString path = chosen.isEmpty() ? QString() : RecordEngine::withExtension(chosen);
    // The dialog asked about replacing the name as typed; with ".edb" added it
    // may name an existing database, whose records Create would throw away.
    const bool confirmed =
        !path.isEmpty() && (path == chosen || !QFileInfo::exists(path) ||
                            m_s.messages->ask(m_s.window, u"询问"_s,
                                              u"数据库文件“"_s + QFileInfo(path).fileName() +
                                                  u"”已经存在，新建将清除其中的全部记录，请问是否替换？"_s));
    if (confirmed) {
        // The open database is closed first, also when the new path names the same file.
        closeDatabase();
        if (CreateRecordDatabase(m_engine, path)) {
            m_path = path;
            // The path is stored only after creation succeeds.
            m_s.settings->WriteValue(u"sjk"_s, u"sjkdz"_s, path);
            control<QLineEdit>(u"数据库编辑框"_s)->setText(path);
            emit databaseCreated();
        } else {
            // Remembering a path with no database behind it would only fail the next login.
            m_s.messages->notify(m_s.window, u"提示"_s, u"数据库创建失败，请换一个位置或名称再试。"_s,
                                 MessageBoxes::Icon::Information);
        }
    }
    tree->show();
}

void RecordDatabaseController::onBrowseDatabase()
{
    const QString chosen = m_s.files->openFile(m_s.window, u"打开数据库"_s, m_s.documentsFolder, Filter);
    if (chosen.isEmpty())
        return;
    // The file is not opened here; only the setting and the edit box change.
    m_s.settings->WriteValue(u"sjk"_s, u"sjkdz"_s, chosen);
    control<QLineEdit>(u"数据库编辑框"_s)->setText(chosen);
}
