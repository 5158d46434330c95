/*
 * Opens the main window once through a WindowFixture and checks its layout. Each control listed in
 * a text table must exist exactly once, be of the given class, sit at the given rectangle in its
 * holder's coordinates, and show the given caption and hidden or read-only state. Each named
 * context menu must list the given items with submenus spelled out, and the image viewer and
 * first-password windows must have the given titles, sizes and control rectangles.
 */
#include "Button.h"
#include "Canvas.h"
#include "FirstPasswordWindow.h"
#include "ImageViewerWindow.h"
#include "MainWindow.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes the text each control kind shows: a label's or button's text, a group's title, a combo
// box's current text; any other kind yields an empty caption.
QString captionOf(const QObject *o)
{
    if (auto *l = qobject_cast<const QLabel *>(o))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(o))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(o))
        return g->title();
    if (auto *c = qobject_cast<const QComboBox *>(o))
        return c->currentText();
    return {};
}

// Only the three edit kinds can be read-only here; any other control counts as writable.
bool isReadOnly(const QObject *o)
{
    if (auto *e = qobject_cast<const QLineEdit *>(o))
        return e->isReadOnly();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(o))
        return t->isReadOnly();
    if (auto *d = qobject_cast<const QDateEdit *>(o))
        return d->isReadOnly();
    return false;
}

// Flattens a menu into one string per action: "-" for a separator, and a submenu as its title with
// its items in parentheses, e.g. 字体大小(小五9磅,默认10磅,...); an empty submenu gives 插入常用语().
QStringList menuItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            items << u"-"_s;
        else if (a->menu())
            items << a->text() + u"("_s + menuItems(a->menu()).join(u',') + u")"_s;
        else
            items << a->text();
    }
    return items;
}

} // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void control_data();
    void control();
    void menus_data();
    void menus();
    void secondaryWindows();

private:
    WindowFixture *m_fixture = nullptr;
};

void MainWindowLayoutTest::initTestCase()
{
    // The window is built once for all test functions and deleted in cleanupTestCase, so the
    // checks only read it.
    m_fixture = new WindowFixture;
    m_fixture->open();
}

void MainWindowLayoutTest::cleanupTestCase()
{
    delete m_fixture;
}

void MainWindowLayoutTest::control_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("flags");

    // Each line that is neither empty nor starting with # holds six fields split by |: name,
    // class, container, rectangle as x,y,w,h, caption and flag.
    QFile table(QStringLiteral(CHENGYING_TEST_DATA "/main_window_controls.txt"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(table.readAll()).split(u'\n');
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'|');
        // A malformed line fails the data function with the line as its message.
        QVERIFY2(f.size() == 6, qPrintable(line));
        const QStringList r = f[3].split(u',');
        QString caption = f[4];
        // Captions write a line break as the two characters \n, which a one-line table entry
        // cannot hold otherwise.
        caption.replace(u"\\n"_s, u"\n"_s);
        QTest::newRow(qPrintable(f[0])) << f[0] << f[1] << f[2]
                                        << QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) << caption
                                        << f[5];
    }
}

void MainWindowLayoutTest::control()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, flags);

    MainWindow &w = *m_fixture->window;
    const QList<QWidget *> matches = w.findChildren<QWidget *>(name);
    // The name must be unique in the whole window, not just in its container.
    QCOMPARE(matches.size(), 1);
    QWidget *c = matches.first();
    // inherits also accepts a subclass of the named class; on failure the actual class name is
    // shown.
    QVERIFY2(c->inherits(kind.toLatin1().constData()), c->metaObject()->className());

    QWidget *holder = nullptr;
    // The container is "window", "page" followed by a page index, or the object name of a group or
    // other control.
    if (container == u"window"_s)
        holder = &w;
    else if (container.startsWith(u"page"_s))
        holder = w.tabs();
    else
        holder = TestSupport::named<QWidget>(&w, container);
    QVERIFY(holder->isAncestorOf(c));
    // Pages cover the whole tab control, headers included, so a page's rectangles are measured in
    // the tab control's coordinates.
    QCOMPARE(QRect(c->mapTo(holder, QPoint(0, 0)), c->size()), geometry);
    if (container.startsWith(u"page"_s))
        QVERIFY(w.tabs()->page(container.mid(4).toInt())->isAncestorOf(c));

    // Labels and buttons must match even an empty caption; other controls are checked only when
    // the table gives one.
    if (!caption.isEmpty() || qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c))
        QCOMPARE(captionOf(c), caption);
    // A flag other than hidden or readonly expects the control to be shown and writable.
    QCOMPARE(c->isHidden(), flags == u"hidden"_s);
    QCOMPARE(isReadOnly(c), flags == u"readonly"_s);
}

void MainWindowLayoutTest::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("tree") << u"树形框右键"_s
                          << QStringList{u"统计此日人数"_s, u"统计此月人数"_s,     u"统计此年人数"_s,    u"-"_s,
                                         u"删除此项"_s,     u"删除此月全部记录"_s, u"删除此年全部记录"_s};
    QTest::newRow("picture") << u"图片框右键"_s << QStringList{u"清空图片"_s};
    QTest::newRow("font") << u"字体右键"_s
                          << QStringList{u"插入常用语()"_s, u"字体大小(小五9磅,默认10磅,五号11磅,小四12磅,四号14磅)"_s};
    QTest::newRow("picture list") << u"图片列表右键"_s
                                  << QStringList{u"查看图片"_s, u"打开方式"_s, u"-"_s, u"删此项不删文件"_s,
                                                 u"删此项且删文件"_s};
    QTest::newRow("paper") << u"纸张右键"_s << QStringList{u"用16开纸打印"_s, u"用A4纸打印"_s};
    QTest::newRow("capture") << u"采集方式右键"_s << QStringList{u"通过采集卡取图"_s, u"通过视频框取图"_s};
    QTest::newRow("checks before filing")
        << u"备案检查菜单"_s
        << QStringList{u"测量值未填写"_s, u"所见与提示不对应"_s, u"器官与性别不符"_s, u"姓名为空"_s};
    QTest::newRow("age unit") << u"年龄单位右键"_s << QStringList{u"岁"_s, u"月"_s, u"天"_s};
    QTest::newRow("address") << u"地址标识右键"_s << QStringList{u"地址"_s, u"住院号"_s, u"门诊号"_s, u"床号"_s};
}

void MainWindowLayoutTest::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    // Menus are found by object name anywhere under the main window.
    QCOMPARE(menuItems(TestSupport::named<QMenu>(m_fixture->window.get(), menu)), items);
}

void MainWindowLayoutTest::secondaryWindows()
{
    ImageViewerWindow *viewer = m_fixture->window->imageViewer();
    QCOMPARE(viewer->windowTitle(), u"图片"_s);
    // 511 pixels of height hold the 480-pixel picture below a 31-pixel strip: 31 + 480 = 511.
    QCOMPARE(viewer->size(), QSize(640, 511));
    QCOMPARE(TestSupport::named<QWidget>(viewer, u"查看图片框"_s)->geometry(), QRect(0, 31, 640, 480));
    // The 22-pixel button ends at x 636, four pixels inside the 640-pixel window.
    QCOMPARE(TestSupport::named<QWidget>(viewer, u"图形按钮1"_s)->geometry(), QRect(614, 5, 22, 22));

    // The first-password window is built on its own rather than taken from the main window.
    FirstPasswordWindow first;
    QCOMPARE(first.windowTitle(), u"是否设置软件登录密码"_s);
    QCOMPARE(first.height(), 132);
    const QList<std::pair<QString, QRect>> controls = {
        {u"单选框1"_s, {16, 12, 92, 24}},          {u"单选框2"_s, {124, 12, 92, 24}},
        {u"新密码编辑框"_s, {76, 40, 140, 20}},    {u"新密码确认编辑框"_s, {76, 68, 140, 20}},
        {u"确认登录密码按钮"_s, {83, 96, 68, 28}},
    };
    // Each rectangle is in the window's own coordinates, as geometry reports it for a direct
    // child.
    for (const auto &[name, rect] : controls)
        QCOMPARE(TestSupport::named<QWidget>(&first, name)->geometry(), rect);
}

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
