#pragma once

#include <QObject>

class TabControl;
class QWidget;

// The one place that locks and unlocks the pages behind the login page and
// shows or hides the login page's database controls. The pages open only for
// a logged-in doctor; showing the login page again locks them.
class PageLock final : public QObject {
    Q_OBJECT
public:
    PageLock(QWidget *window, TabControl *tabs, QObject *parent = nullptr);

    // Opens the diagnosis, records, settings and knowledge pages and shows the diagnosis page.
    void unlock();
    void lock();
    // 数据库标签, 数据库编辑框, 新建 and 浏览.
    void setDatabaseControlsVisible(bool visible);

private:
    QWidget *m_window;
    TabControl *m_tabs;
};
