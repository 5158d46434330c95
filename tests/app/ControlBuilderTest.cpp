/*
 * Checks buildControls against small tables of rows, each giving a kind, a name, a parent (the
 * window, an earlier row, or a page of an earlier tab control), a caption, a rectangle, flags and
 * a finishing routine. One fixture table serves the cases on creation order and parentage, on a
 * disabled page, on when a tab control's finishing routine runs, and on combo box items taken from
 * the caption. A data-driven case checks the error text returned for each bad table; an empty text
 * means every row was built.
 */
#include "MainWindowLayout.h"
#include "TabControl.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;
using enum ControlKind;
using enum ControlFlag;

// Lets a list of rows travel as a column of the data-driven errors test.
Q_DECLARE_METATYPE(QList<ControlRow>)

namespace {

// A default parent names no row; the tables use it for controls placed on the window itself.
constexpr ControlParent Window;

// Set by countPages during a build; -1 shows it never ran.
int pagesSeenByFinish = -1;

// The tab row's finishing routine: it records how many pages the control has when it is called.
void countPages(QWidget *w)
{
    pagesSeenByFinish = static_cast<TabControl *>(w)->count();
}

// clang-format off
// A tab control with a disabled second page, a group on that page holding
// three labels, and controls on the window both before and after it.
constexpr ControlRow fixture[] = {
    {Label,     u"前",   Window,          u"前",        {0, 0, 20, 20}},
    {Tabs,      u"夹",   Window,          nullptr,      {0, 20, 300, 200}, {},       countPages},
    {Page,      nullptr, {u"夹"},         u"一"},
    {Page,      nullptr, {u"夹"},         u"二",        {},                Disabled},
    {Group,     u"组",   {u"夹", 1},      u"组",        {10, 30, 200, 100}},
    {Label,     u"甲",   {u"组"},         u"甲",        {5, 5, 20, 20}},
    {Label,     u"乙",   {u"组"},         u"乙",        {5, 30, 20, 20},   Hidden},
    {Label,     u"丙",   {u"组"},         u"丙",        {5, 55, 20, 20}},
    {Combo,     u"可编", {u"夹", 0},      u"甲|乙",     {5, 30, 80, 20}},
    {ListCombo, u"只选", {u"夹", 0},      u"增加|删除", {5, 60, 80, 20}},
    {Label,     u"后",   Window,          u"后",        {0, 250, 20, 20}},
};
// clang-format on

QStringList childNames(const QWidget *parent)
{
    // Children without an object name are skipped, so only controls the table named are listed, in
    // creation order.
    QStringList names;
    for (const QObject *c : parent->children())
        if (!c->objectName().isEmpty())
            names << c->objectName();
    return names;
}

} // namespace

class ControlBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void buildsInTableOrder();
    void disabledPageGreysItsHeaderOnly();
    void tabControlIsFinishedWithItsPages();
    void comboItems();
    void errors_data();
    void errors();
};

void ControlBuilderTest::buildsInTableOrder()
{
    QWidget window;
    // An empty error text means every row was built.
    QCOMPARE(buildControls(&window, fixture), QString());

    auto *tabs = TestSupport::named<TabControl>(&window, u"夹"_s);
    auto *group = TestSupport::named<QGroupBox>(&window, u"组"_s);
    QCOMPARE(tabs->count(), 2);
    // The parent {u"夹", 1} places the group on the tab control's second page, counting from zero.
    QCOMPARE(group->parentWidget(), tabs->page(1));
    QCOMPARE(TestSupport::named<QWidget>(&window, u"可编"_s)->parentWidget(), tabs->page(0));
    // Creation order is stacking and focus order.
    QCOMPARE(childNames(&window), (QStringList{u"前"_s, u"夹"_s, u"后"_s}));
    // The Hidden flag only hides 乙; all three labels keep table order among the group's children.
    QCOMPARE(childNames(group), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    QVERIFY(TestSupport::named<QLabel>(&window, u"乙"_s)->isHidden());
    QVERIFY(!TestSupport::named<QLabel>(&window, u"丙"_s)->isHidden());
}

void ControlBuilderTest::disabledPageGreysItsHeaderOnly()
{
    QWidget window;
    QCOMPARE(buildControls(&window, fixture), QString());
    auto *tabs = TestSupport::named<TabControl>(&window, u"夹"_s);

    QVERIFY(tabs->isPageEnabled(0));
    QVERIFY(!tabs->isPageEnabled(1));
    // The Disabled row disables the page widget as well as its header.
    QVERIFY(!tabs->page(1)->isEnabled());
    // Its controls are not disabled themselves: enabling the page is enough.
    tabs->setPageEnabled(1, true);
    // 甲 sits in the group on page 1; reading enabled after the page is enabled shows that the
    // label's own flag was never cleared.
    QVERIFY(TestSupport::named<QLabel>(&window, u"甲"_s)->isEnabled());
}

void ControlBuilderTest::tabControlIsFinishedWithItsPages()
{
    // Reset because the variable outlives a single test function.
    pagesSeenByFinish = -1;
    QWidget window;
    QCOMPARE(buildControls(&window, fixture), QString());
    // Two pages means the routine ran only after both Page rows had been added.
    QCOMPARE(pagesSeenByFinish, 2);
}

void ControlBuilderTest::comboItems()
{
    QWidget window;
    QCOMPARE(buildControls(&window, fixture), QString());

    auto *editable = TestSupport::named<QComboBox>(&window, u"可编"_s);
    QVERIFY(editable->isEditable());
    QCOMPARE(editable->count(), 2);
    // The caption 甲|乙 gives two items, and the editable box starts with nothing chosen.
    QCOMPARE(editable->currentIndex(), -1);

    auto *fixed = TestSupport::named<QComboBox>(&window, u"只选"_s);
    QVERIFY(!fixed->isEditable());
    QCOMPARE(fixed->itemText(0), u"增加"_s);
    QCOMPARE(fixed->itemText(1), u"删除"_s);
    // A box that is not editable keeps its first item chosen.
    QCOMPARE(fixed->currentIndex(), 0);
}

void ControlBuilderTest::errors_data()
{
    QTest::addColumn<QList<ControlRow>>("rows");
    QTest::addColumn<QString>("error");

    // Only the rows' parent links matter here, so every control gets the same small rectangle.
    const ControlRect r{0, 0, 10, 10};
    // Errors name the offending row by its control name, or by its index when the row, such as a
    // page, has no name.
    QTest::newRow("unknown parent") << QList<ControlRow>{{Label, u"甲", {u"无"}, nullptr, r}}
                                    << u"甲: parent 无 is not an earlier row"_s;
    // A parent must come earlier in the table; one defined further down counts as unknown.
    QTest::newRow("parent further down") << QList<ControlRow>{{Label, u"甲", {u"组"}, nullptr, r},
                                                              {Group, u"组", Window, nullptr, r}}
                                         << u"甲: parent 组 is not an earlier row"_s;
    // Pages count from zero, so with one page the index 1 is past the end.
    QTest::newRow("page past the last") << QList<ControlRow>{{Tabs, u"夹", Window, nullptr, r},
                                                             {Page, nullptr, {u"夹"}, u"一"},
                                                             {Label, u"甲", {u"夹", 1}, nullptr, r}}
                                        << u"甲: 夹 has no page 1"_s;
    QTest::newRow("page of a group") << QList<ControlRow>{{Group, u"组", Window, nullptr, r},
                                                          {Label, u"甲", {u"组", 0}, nullptr, r}}
                                     << u"甲: parent 组 has no pages"_s;
    // A Page row needs a tab control as parent: a group fails like the window does below.
    QTest::newRow("page added to a group")
        << QList<ControlRow>{{Group, u"组", Window, nullptr, r}, {Page, nullptr, {u"组"}, u"一"}}
        << u"row 1: parent 组 has no pages"_s;
    QTest::newRow("page on the window") << QList<ControlRow>{{Page, nullptr, Window, u"一"}}
                                        << u"row 0: a page needs a tab control as its parent"_s;
    QTest::newRow("name used twice") << QList<ControlRow>{{Label, u"甲", Window, nullptr, r},
                                                          {Edit, u"甲", Window, nullptr, r}}
                                     << u"甲: the name is used by an earlier row"_s;
    // A Component row creates nothing that can hold other controls.
    QTest::newRow("component as parent") << QList<ControlRow>{{Component, u"件", Window},
                                                              {Label, u"甲", {u"件"}, nullptr, r}}
                                         << u"甲: parent 件 cannot hold controls"_s;
}

void ControlBuilderTest::errors()
{
    QFETCH(QList<ControlRow>, rows);
    QFETCH(QString, error);
    QWidget window;
    // A fresh window for each data row, so names from one table never clash with another's.
    QCOMPARE(buildControls(&window, rows), error);
}

QTEST_MAIN(ControlBuilderTest)
#include "ControlBuilderTest.moc"
