#pragma once

#include "PageContext.h"

#include <QObject>
#include <QString>

#include <functional>

class FileDialogs;
class MessageBoxes;
class PageLock;
class RecordDatabaseSession;
class RecordTreeSink;
class SettingsStore;
class QWidget;
struct ProcessValues;

// The login page's database side: opening the record database under
// "超声库" (upgrading an older layout first), filling the record tree, and the
// 新建 and 浏览 buttons. The session it opens into belongs to the main window.
class DatabaseChooser final : public QObject {
    Q_OBJECT
public:
    DatabaseChooser(const PageContext &context, RecordTreeSink *tree, PageLock *pages, QObject *parent = nullptr);

    // False when the file could not be opened; the caller reports it.
    bool OpenRecordDatabase(const QString &path);
    void BuildRecordTree();

signals:
    // The record database is open and the pages are unlocked.
    void databaseOpened();
    // A new database was created by 新建; the login side may offer a password.
    void databaseCreated();
    // The open database is about to close: whatever reads it stops now.
    void databaseClosing();

private:
    void onNewDatabase();
    void onBrowseDatabase();
    void rememberPath(const QString &path);
    void closeDatabase();
    bool upgrade();
    // Builds the search index of a database written before it existed.
    void buildSearchIndex();
    // Runs `work` on a worker thread while the window keeps painting and holds
    // input back; the upgrade label (with `caption` when given) and the wait
    // cursor appear after showAfterMs. `interrupt` is called when the
    // application quits before the work is done.
    void runBesideWindow(const QString &caption, int showAfterMs, const std::function<void()> &work,
                         const std::function<void()> &interrupt = {});
    template <typename T> T *control(const QString &name) const;

    PageContext m_s;
    RecordTreeSink *m_tree;
    PageLock *m_pages;
};
