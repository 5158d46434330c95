/*
 * Drives the main window's settings page through widgets found by object name. After each action
 * it checks the last message recorded, the values the window holds, the entries of each affected
 * combo box and the text the settings file stores. Each test builds a WindowFixture with its own
 * run directory, usually seeds the file through SettingsStore or TestSupport::writeSettings, and
 * then opens the window on the settings tab with openSettings. choose and setText change a combo's
 * selection or edit text without emitting activated, pick emits it as a user's choice would, and
 * click presses a button with the mouse.
 */
#include "IniProfile.h"
#include "MainWindow.h"
#include "SettingsStore.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Section of the settings file in which each department is a key and its referring doctors, joined
// by §, are the value; the referring-doctor tests read 内科 back from it.
const QString Departments = u"sjks"_s;
// A name the settings file cannot hold as it is.
const QString Refused = u"此名称无法保存："_s + QString::fromUtf16(SettingsStore::NameRuleText);

// Returns every item of the named combo box in order, so that a test compares the whole list a box
// offers rather than only its current text.
QStringList entries(MainWindow &window, const QString &box)
{
    auto *combo = named<QComboBox>(&window, box);
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// Only the edit text changes and activated is not emitted, so the add/delete handlers see the name
// as if it had been typed rather than picked.
void setText(MainWindow &window, const QString &box, const QString &text)
{
    named<QComboBox>(&window, box)->setEditText(text);
}

// Selects an existing entry by its text; unlike pick below it emits no activated signal, so
// handlers tied to a user's choice do not run.
void choose(MainWindow &window, const QString &box, const QString &entry)
{
    auto *combo = named<QComboBox>(&window, box);
    const int at = combo->findText(entry);
    // QVERIFY2 returns only from this helper, so the calling test carries on, but it is already
    // marked failed and the missing entry's text is printed.
    QVERIFY2(at >= 0, qPrintable(entry));
    combo->setCurrentIndex(at);
}

void click(MainWindow &window, const QString &button)
{
    // A real left-button click, so the button's clicked signal reaches the page's handler as it
    // would from a user.
    QTest::mouseClick(named<QPushButton>(&window, button), Qt::LeftButton);
}

// The window on its settings page, as after logging in.
MainWindow &openSettings(WindowFixture &f)
{
    MainWindow &window = f.open();
    auto *tabs = named<TabControl>(&window, u"高级选择夹1"_s);
    // The settings page sits at index 3 of the tab control and is enabled before it is made
    // current; paperAndEnteringThePage later leaves and re-enters this same index.
    tabs->setPageEnabled(3, true);
    tabs->setCurrentIndex(3);
    return window;
}

using Shown = RecordingMessageBoxes::Shown;
using Icon = MessageBoxes::Icon;

// Last message shown, or an empty record when none was.
Shown lastShown(const WindowFixture &f)
{
    // The empty record has no title, no text and Icon::None, so rows that expect no message can
    // compare against an empty string and still pass.
    return f.messages->shown.isEmpty() ? Shown{{}, {}, Icon::None} : f.messages->shown.constLast();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QtTest feeds to the
// slot of the same name through QFETCH.
class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    void examiningDoctors_data();
    void examiningDoctors();
    void emptyStoredNamesDoNotShiftDeletion();
    void departments_data();
    void departments();
    void deletedDepartmentLeavesAllFourLists();
    void referringDoctors_data();
    void referringDoctors();
    void typedDepartmentKeepsItsStoredDoctors();
    void deletionChoosesNoNeighbour_data();
    void deletionChoosesNoNeighbour();
    void unsavedListChangesChangeNothing_data();
    void unsavedListChangesChangeNothing();
    void softwareTitle_data();
    void softwareTitle();
    void renamingRenamesTheLauncher();
    void fontSize_data();
    void fontSize();
    void reportTitle_data();
    void reportTitle();
    void paperAndEnteringThePage();
};

void SettingsPageTest::examiningDoctors_data()
{
    QTest::addColumn<QStringList>("operations"); // "增加:name" / "删除:name", in order
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("listed");

    // Inner spaces are dropped, so "王 医生" is stored and listed as 王医生, appended after 李 with a
    // trailing separator.
    QTest::newRow("add") << QStringList{u"增加:王 医生"_s} << u"操作成功"_s << u"此名单已加入检查医师列表中。"_s
                         << u"李§王医生§"_s << QStringList{u"李"_s, u"王医生"_s};
    // Only the last message is checked: the first add succeeds, the second is refused, and the
    // file still holds 王 once.
    QTest::newRow("add twice") << QStringList{u"增加:王"_s, u"增加:王"_s} << u"提示"_s
                               << u"此名单于已存在于列表中，无需添加。"_s << u"李§王§"_s
                               << QStringList{u"李"_s, u"王"_s};
    // Removing the only name leaves the key reading back as an empty string and both boxes empty.
    QTest::newRow("delete") << QStringList{u"删除:李"_s} << u"操作成功"_s << u"此名单已从列表中删除。"_s << QString()
                            << QStringList{};
    QTest::newRow("delete absent") << QStringList{u"删除:赵"_s} << u"提示"_s << u"此名单并不在列表中，无需删除。"_s
                                   << u"李§"_s << QStringList{u"李"_s};
    // A name made only of spaces counts as no name: a prompt is shown and the seeded 李§ stays.
    QTest::newRow("spaces only") << QStringList{u"增加:  "_s} << u"提示"_s << u"请指定具体名单再操作。"_s << u"李§"_s
                                 << QStringList{u"李"_s};
    // A name holding the list separator would come back as two.
    QTest::newRow("list separator") << QStringList{u"增加:王§赵"_s} << u"提示"_s << Refused << u"李§"_s
                                    << QStringList{u"李"_s};
}

void SettingsPageTest::examiningDoctors()
{
    QFETCH(QStringList, operations);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(QStringList, listed);

    WindowFixture f;
    SettingsStore(f.runDir.path()).WriteValue(u"jcys"_s, u"jcysxm"_s, u"李§"_s);
    MainWindow &window = openSettings(f);
    for (const QString &op : operations) {
        // section with only a start index returns everything after the first colon, so the name
        // part keeps any further colons it holds.
        choose(window, u"名单增删组合框"_s, op.section(u':', 0, 0));
        setText(window, u"检查医师设置组合框"_s, op.section(u':', 1));
        click(window, u"检查医师增删按钮"_s);
    }
    const Shown shown = lastShown(f);
    QCOMPARE(shown.title, title);
    QCOMPARE(shown.text, message);
    // The icon follows the title: 操作成功 shows Information, every other title in these rows shows no
    // icon.
    QCOMPARE(shown.icon, title == u"操作成功"_s ? Icon::Information : Icon::None);
    QCOMPARE(window.settings().ReadValue(u"jcys"_s, u"jcysxm"_s), stored);
    // The same list must agree in four places: the file, the window's values and both combo boxes
    // that show examining doctors.
    QCOMPARE(window.values().ExaminingDoctorList, listed);
    QCOMPARE(entries(window, u"检查医师组合框"_s), listed);
    QCOMPARE(entries(window, u"检查医师设置组合框"_s), listed);
}

void SettingsPageTest::emptyStoredNamesDoNotShiftDeletion()
{
    // Empty names in the stored list are skipped by the lists; deleting must
    // still take the right entry out of both boxes.
    WindowFixture f;
    // splitList turns this into 甲, "", 乙, "", 丙 while the boxes hold 甲, 乙, 丙, so 乙 is at index 1
    // in a box but index 2 in the stored list.
    SettingsStore(f.runDir.path()).WriteValue(u"jcys"_s, u"jcysxm"_s, u"甲§§乙§§丙§"_s);
    MainWindow &window = openSettings(f);
    QCOMPARE(entries(window, u"检查医师组合框"_s), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    choose(window, u"名单增删组合框"_s, u"删除"_s);
    setText(window, u"检查医师设置组合框"_s, u"乙"_s);
    click(window, u"检查医师增删按钮"_s);
    QCOMPARE(lastShown(f).text, u"此名单已从列表中删除。"_s);
    QCOMPARE(entries(window, u"检查医师组合框"_s), (QStringList{u"甲"_s, u"丙"_s}));
    QCOMPARE(entries(window, u"检查医师设置组合框"_s), (QStringList{u"甲"_s, u"丙"_s}));
    // Only the absence of 乙 is asserted; the exact stored text, empty names included, is left
    // open.
    QVERIFY(!window.settings().ReadList(u"jcys"_s, u"jcysxm"_s).contains(u"乙"_s));
}

void SettingsPageTest::departments_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: nothing shown
    QTest::addColumn<QStringList>("listed");

    // Outer and inner spaces are dropped, so " 儿 科 " becomes 儿科 and is appended after the seeded
    // departments.
    QTest::newRow("add") << u"增加"_s << u" 儿 科 "_s << u"此科室已加入送检科室列表中。"_s
                         << QStringList{u"内科"_s, u"外科"_s, u"儿科"_s};
    QTest::newRow("add listed") << u"增加"_s << u"内科"_s << u"此科室已存在于送检科室列表中，无需添加。"_s
                                << QStringList{u"内科"_s, u"外科"_s};
    QTest::newRow("delete absent") << u"删除"_s << u"儿科"_s << u"此科室不在送检科室列表中，无需删除。"_s
                                   << QStringList{u"内科"_s, u"外科"_s};
    // Unlike the examining-doctor list, a blank department name shows nothing and leaves both
    // lists as seeded.
    QTest::newRow("empty name") << u"增加"_s << u"   "_s << QString() << QStringList{u"内科"_s, u"外科"_s};
    // Names that would start a section, a key or a comment in the settings file.
    for (const QString &name : {u"[jcys]"_s, u"a=b"_s, u";x"_s, u"#x"_s, u"外\n科"_s, u"外\0科"_s})
        QTest::addRow("add %s", qPrintable(QString(name).replace(QChar(0), u"\\0"_s)))
            << u"增加"_s << name << Refused << QStringList{u"内科"_s, u"外科"_s};
}

void SettingsPageTest::departments()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QStringList, listed);

    WindowFixture f;
    SettingsStore store(f.runDir.path());
    store.WriteValue(Departments, u"内科"_s, u"张§"_s);
    // 外科 is seeded with an empty value and must still be listed, matching
    // departmentWithEmptyValueIsListed in the store tests.
    store.WriteValue(Departments, u"外科"_s, QString());
    MainWindow &window = openSettings(f);
    choose(window, u"送检科室操作组合框"_s, operation);
    setText(window, u"送检科室设置组合框"_s, name);
    click(window, u"送检科室操作按钮"_s);

    QCOMPARE(lastShown(f).text, message);
    QCOMPARE(window.values().DepartmentList, listed);
    QCOMPARE(store.departments(), listed);
    QCOMPARE(entries(window, u"送检科室组合框"_s), listed);
    QCOMPARE(entries(window, u"送检医师所在科组合框"_s), listed);
    // The export box carries an extra first entry, 所有科, ahead of the departments.
    QCOMPARE(entries(window, u"导出科组合框"_s), QStringList{u"所有科"_s} + listed);
    // An existing department keeps its doctors.
    QCOMPARE(store.ReadValue(Departments, u"内科"_s), u"张§"_s);
}

void SettingsPageTest::deletedDepartmentLeavesAllFourLists()
{
    WindowFixture f;
    SettingsStore store(f.runDir.path());
    // Every department is given a doctor, so the deleted key holds data and is not just an empty
    // entry.
    for (const QString &d : {u"内科"_s, u"外科"_s, u"儿科"_s})
        store.WriteValue(Departments, d, u"张§"_s);
    MainWindow &window = openSettings(f);
    choose(window, u"送检科室操作组合框"_s, u"删除"_s);
    setText(window, u"送检科室设置组合框"_s, u"外科"_s);
    click(window, u"送检科室操作按钮"_s);

    const Shown shown = lastShown(f);
    QCOMPARE(shown.title, u"操作成功"_s);
    QCOMPARE(shown.text, u"此科室已从送检科室列表中删除。"_s);
    QCOMPARE(shown.icon, Icon::Information);
    const QStringList left{u"内科"_s, u"儿科"_s};
    // The edit box of the department setting is among the lists checked, so the deleted name must
    // leave its own drop-down as well.
    for (const QString &box : {u"送检科室组合框"_s, u"送检科室设置组合框"_s, u"送检医师所在科组合框"_s})
        QCOMPARE(entries(window, box), left);
    QCOMPARE(entries(window, u"导出科组合框"_s), (QStringList{u"所有科"_s, u"内科"_s, u"儿科"_s}));
    QCOMPARE(store.departments(), left);
}

void SettingsPageTest::referringDoctors_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("doctor");
    QTest::addColumn<QString>("message"); // empty: nothing shown
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("listed"); // 送检医师设置组合框

    // Spaces are dropped and the name is appended to the text as stored, so the empty name between
    // 张 and 李 survives.
    QTest::newRow("add") << u"内科"_s << u"增加"_s << u"刘 一"_s << u"此名单已添加到当前科室中。"_s << u"张§§李§刘一§"_s
                         << QStringList{u"张"_s, u"李"_s, u"刘一"_s};
    // An already-present doctor is skipped with no message and no change to the file.
    QTest::newRow("add present") << u"内科"_s << u"增加"_s << u"李"_s << QString() << u"张§§李§"_s
                                 << QStringList{u"张"_s, u"李"_s};
    // The empty stored name before 李 must not make the list lose 张 instead.
    QTest::newRow("delete") << u"内科"_s << u"删除"_s << u"李"_s << u"此名单已从当前科室中删除。"_s << u"张§§"_s
                            << QStringList{u"张"_s};
    QTest::newRow("delete absent") << u"内科"_s << u"删除"_s << u"刘"_s << QString() << u"张§§李§"_s
                                   << QStringList{u"张"_s, u"李"_s};
    // With no department chosen the doctor box lists nothing, a prompt is shown and the file stays
    // as seeded.
    QTest::newRow("no department") << QString() << u"增加"_s << u"刘"_s << u"请选择一个科室。"_s << u"张§§李§"_s
                                   << QStringList{};
    QTest::newRow("no doctor") << u"内科"_s << u"增加"_s << u" "_s << u"请选择或填写医师姓名。"_s << u"张§§李§"_s
                               << QStringList{u"张"_s, u"李"_s};
    // The whole name is refused, so neither part, nor the section-like text, reaches the file.
    QTest::newRow("list separator") << u"内科"_s << u"增加"_s << u"刘§[jcys]"_s << Refused << u"张§§李§"_s
                                    << QStringList{u"张"_s, u"李"_s};
}

void SettingsPageTest::referringDoctors()
{
    QFETCH(QString, department);
    QFETCH(QString, operation);
    QFETCH(QString, doctor);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(QStringList, listed);

    WindowFixture f;
    SettingsStore store(f.runDir.path());
    store.WriteValue(Departments, u"内科"_s, u"张§§李§"_s);
    MainWindow &window = openSettings(f);
    auto *departmentBox = named<QComboBox>(&window, u"送检医师所在科组合框"_s);
    if (!department.isEmpty()) {
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // page load this department's doctors into the setting box.
        departmentBox->setCurrentIndex(departmentBox->findText(department));
        emit departmentBox->activated(departmentBox->currentIndex());
    }
    // Confirms the load before acting: the empty stored name between 张 and 李 is skipped in the
    // box.
    QCOMPARE(entries(window, u"送检医师设置组合框"_s),
             department.isEmpty() ? QStringList{} : (QStringList{u"张"_s, u"李"_s}));
    choose(window, u"送检医师操作组合框"_s, operation);
    setText(window, u"送检医师设置组合框"_s, doctor);
    click(window, u"送检医师操作按钮"_s);

    const Shown shown = lastShown(f);
    QCOMPARE(shown.text, message);
    // Rows with no message have no icon worth checking, so the icon is compared only when
    // something was shown.
    if (!message.isEmpty())
        QCOMPARE(shown.icon, shown.title == u"操作成功"_s ? Icon::Information : Icon::None);
    QCOMPARE(store.ReadValue(Departments, u"内科"_s), stored);
    QCOMPARE(entries(window, u"送检医师设置组合框"_s), listed);
}

void SettingsPageTest::typedDepartmentKeepsItsStoredDoctors()
{
    // 外科 reached the file after start-up, so no list offers it; typing it
    // and adding a doctor must not drop the doctors it already has. The
    // diagnosis page shows 外科, so its doctor list gains the new name too.
    WindowFixture f;
    MainWindow &window = openSettings(f);
    // Written after the window has opened, so the lists it loaded at start-up do not contain 外科.
    SettingsStore(f.runDir.path()).WriteValue(Departments, u"外科"_s, u"张§"_s);
    setText(window, u"送检科室组合框"_s, u"外科"_s);
    setText(window, u"送检医师所在科组合框"_s, u"外科"_s);
    choose(window, u"送检医师操作组合框"_s, u"增加"_s);
    setText(window, u"送检医师设置组合框"_s, u"李"_s);
    click(window, u"送检医师操作按钮"_s);

    QCOMPARE(lastShown(f).text, u"此名单已添加到当前科室中。"_s);
    // The new doctor is appended to the file's current value, 张§, giving 张§李§ instead of a list
    // holding only 李.
    QCOMPARE(window.settings().ReadValue(Departments, u"外科"_s), u"张§李§"_s);
    QVERIFY(entries(window, u"送检医师组合框"_s).contains(u"李"_s));
    // Adding a doctor to a typed department does not add that department to the department list.
    QVERIFY(!window.values().DepartmentList.contains(u"外科"_s));

    // Listing it afterwards keeps its doctors as well.
    choose(window, u"送检科室操作组合框"_s, u"增加"_s);
    setText(window, u"送检科室设置组合框"_s, u"外科"_s);
    click(window, u"送检科室操作按钮"_s);
    QCOMPARE(lastShown(f).text, u"此科室已加入送检科室列表中。"_s);
    // Listing the department afterwards leaves its stored doctors untouched.
    QCOMPARE(window.settings().ReadValue(Departments, u"外科"_s), u"张§李§"_s);
}

namespace {

// Picks an entry as the doctor does, so that its pickers run.
void pick(MainWindow &window, const QString &box, const QString &entry)
{
    auto *combo = named<QComboBox>(&window, box);
    const int at = combo->findText(entry);
    QVERIFY2(at >= 0, qPrintable(box + u':' + entry));
    combo->setCurrentIndex(at);
    // Emitting activated with the chosen index runs the handlers that a user's pick would run, for
    // example refilling the referring doctors for a department.
    emit combo->activated(at);
}

// The settings file of the list tests: doctors 王 李 张; departments 外科,
// 内科 and 儿科, 内科 with the referring doctors 赵 钱 孙.
void writeLists(const QString &runDir)
{
    // 外科 holds 周 so that deletion tests can check an untouched neighbour, and 儿科 holds an empty
    // value.
    TestSupport::writeSettings(runDir, u"[jcys]\njcysxm=王医生§李医生§张医生§\n"
                                       u"[sjks]\n外科=周§\n内科=赵§钱§孙§\n儿科=\n"_s);
}

// The object names of the three widgets a list is edited with: the add/delete choice, the name box
// and the button that applies it.
struct ListOperation {
    QString operationBox;
    QString nameBox;
    QString button;
};

// Any name other than doctors or departments falls through to the referring-doctor widgets, which
// is how the referring rows reach them.
ListOperation listOperation(const QString &list)
{
    if (list == u"doctors")
        return {u"名单增删组合框"_s, u"检查医师设置组合框"_s, u"检查医师增删按钮"_s};
    if (list == u"departments")
        return {u"送检科室操作组合框"_s, u"送检科室设置组合框"_s, u"送检科室操作按钮"_s};
    return {u"送检医师操作组合框"_s, u"送检医师设置组合框"_s, u"送检医师操作按钮"_s};
}

} // namespace

void SettingsPageTest::deletionChoosesNoNeighbour_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("picks");     // "box:entry", picked before the deletion
    QTest::addColumn<QStringList>("boxes");     // every box that listed the name
    QTest::addColumn<QString>("secondMessage"); // a second 确定; empty: nothing shown
    QTest::addColumn<QString>("key");           // "section/key" and what it holds after both clicks
    QTest::addColumn<QString>("stored");

    // The second click shows the not-in-list message, and the key ends as 王医生§张医生§ with only 李医生
    // removed.
    QTest::newRow("examining doctor") << u"doctors"_s << u"李医生"_s << QStringList{u"检查医师组合框:李医生"_s}
                                      << QStringList{u"检查医师组合框"_s, u"检查医师设置组合框"_s}
                                      << u"此名单并不在列表中，无需删除。"_s << u"jcys/jcysxm"_s << u"王医生§张医生§"_s;
    // The form's referring doctors stay those of the department it shows.
    QTest::newRow("department") << u"departments"_s << u"内科"_s
                                << QStringList{u"送检科室组合框:内科"_s, u"送检医师组合框:钱"_s, u"导出科组合框:内科"_s,
                                               u"送检医师所在科组合框:内科"_s}
                                << QStringList{u"送检科室组合框"_s, u"送检科室设置组合框"_s, u"送检医师所在科组合框"_s,
                                               u"导出科组合框"_s}
                                << u"此科室不在送检科室列表中，无需删除。"_s << u"sjks/儿科"_s << QString();
    // The second click on the referring-doctor list shows nothing; 内科 keeps 赵 and 孙 around the
    // removed 钱.
    QTest::newRow("referring doctor") << u"referring"_s << u"钱"_s
                                      << QStringList{u"送检科室组合框:内科"_s, u"送检医师组合框:钱"_s,
                                                     u"送检医师所在科组合框:内科"_s}
                                      << QStringList{u"送检医师组合框"_s, u"送检医师设置组合框"_s} << QString()
                                      << u"sjks/内科"_s << u"赵§孙§"_s;
}

void SettingsPageTest::deletionChoosesNoNeighbour()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QStringList, picks);
    QFETCH(QStringList, boxes);
    QFETCH(QString, secondMessage);
    QFETCH(QString, key);
    QFETCH(QString, stored);

    WindowFixture f;
    writeLists(f.runDir.path());
    MainWindow &window = openSettings(f);
    for (const QString &p : picks)
        pick(window, p.section(u':', 0, 0), p.section(u':', 1));
    // Captured before the deletion so the department row can prove the form's doctor list is not
    // refilled.
    const QStringList formDoctors = entries(window, u"送检医师组合框"_s);
    const ListOperation op = listOperation(list);
    choose(window, op.operationBox, u"删除"_s);
    pick(window, op.nameBox, name);
    click(window, op.button);
    QCOMPARE(lastShown(f).title, u"操作成功"_s);

    // Each box shows the deleted name as typed text, never a neighbour as chosen.
    for (const QString &box : boxes) {
        auto *combo = named<QComboBox>(&window, box);
        QVERIFY2(combo->findText(name) < 0, qPrintable(box));
        // An index of -1 means no entry is selected, so no neighbour became current after its row
        // was removed.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), name);
    }
    if (list == u"departments")
        QCOMPARE(entries(window, u"送检医师组合框"_s), formDoctors);

    // 确定 again deletes nothing more.
    const qsizetype shownBefore = f.messages->shown.size();
    click(window, op.button);
    if (secondMessage.isEmpty())
        QCOMPARE(f.messages->shown.size(), shownBefore);
    else
        QCOMPARE(lastShown(f).text, secondMessage);
    // The default (none) tells a missing key from an empty one: in the department row 儿科 must
    // still exist with its empty value, not be deleted in place of 内科.
    QCOMPARE(window.settings().ReadValue(key.section(u'/', 0, 0), key.section(u'/', 1), u"(none)"_s), stored);
    // 外科 and its doctor 周 belong to no row's target and must be unchanged by every deletion.
    QCOMPARE(window.settings().ReadValue(Departments, u"外科"_s), u"周§"_s);
    // Only the list acted on shrinks, from the three names written by writeLists to two.
    QCOMPARE(window.values().ExaminingDoctorList.size(), list == u"doctors" ? 2 : 3);
    QCOMPARE(window.values().DepartmentList.size(), list == u"departments" ? 2 : 3);
}

void SettingsPageTest::unsavedListChangesChangeNothing_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");

    QTest::newRow("add doctor") << u"doctors"_s << u"增加"_s << u"刘医生"_s;
    QTest::newRow("delete doctor") << u"doctors"_s << u"删除"_s << u"李医生"_s;
    QTest::newRow("add department") << u"departments"_s << u"增加"_s << u"眼科"_s;
    QTest::newRow("delete department") << u"departments"_s << u"删除"_s << u"内科"_s;
    QTest::newRow("add referring doctor") << u"referring"_s << u"增加"_s << u"吴"_s;
    QTest::newRow("delete referring doctor") << u"referring"_s << u"删除"_s << u"钱"_s;
}

void SettingsPageTest::unsavedListChangesChangeNothing()
{
    QFETCH(QString, list);
    QFETCH(QString, operation);
    QFETCH(QString, name);

    // A file over 16 MiB is never written, however small the change.
    WindowFixture f;
    writeLists(f.runDir.path());
    // set.dll in the run directory is the settings file that writeLists filled.
    const QString path = QDir(f.runDir.path()).filePath(u"set.dll"_s);
    QByteArray before = TestSupport::readFile(path);
    // One comment line of MaxFileBytes characters pushes the file over the size limit while every
    // key before it stays readable.
    before += "; " + QByteArray(IniProfile::MaxFileBytes, 'x') + "\r\n";
    TestSupport::writeFile(path, before);
    MainWindow &window = openSettings(f);
    // Both picks load 内科's referring doctors, so the referring rows find 钱 to delete and every
    // watched box has entries to compare.
    pick(window, u"送检科室组合框"_s, u"内科"_s);
    pick(window, u"送检医师所在科组合框"_s, u"内科"_s);
    const char16_t *const watched[] = {u"检查医师组合框",     u"检查医师设置组合框",   u"送检科室组合框",
                                       u"送检科室设置组合框", u"送检医师所在科组合框", u"导出科组合框",
                                       u"送检医师组合框",     u"送检医师设置组合框"};
    // Snapshot of every watched box, taken after the picks so that only the refused operation
    // could change them.
    QHash<QString, QStringList> shownBefore;
    for (const char16_t *box : watched)
        shownBefore.insert(QString::fromUtf16(box), entries(window, QString::fromUtf16(box)));
    const QStringList doctors = window.values().ExaminingDoctorList;
    const QString doctorText = window.values().ExaminingDoctorText;
    const QStringList departments = window.values().DepartmentList;

    const ListOperation op = listOperation(list);
    choose(window, op.operationBox, operation);
    setText(window, op.nameBox, name);
    click(window, op.button);

    const Shown shown = lastShown(f);
    QCOMPARE(shown.title, u"提示"_s);
    QCOMPARE(shown.text, u"设置文件过大，无法保存设置。"_s);
    // The file is byte-for-byte unchanged, and neither the window's values nor any box reflects
    // the change that could not be saved.
    QCOMPARE(TestSupport::readFile(path), before);
    QCOMPARE(window.values().ExaminingDoctorList, doctors);
    QCOMPARE(window.values().ExaminingDoctorText, doctorText);
    QCOMPARE(window.values().DepartmentList, departments);
    for (const char16_t *box : watched)
        QCOMPARE(entries(window, QString::fromUtf16(box)), shownBefore.value(QString::fromUtf16(box)));
}

void SettingsPageTest::softwareTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("stored");

    // Only the outer spaces are trimmed; the inner space is kept in the caption and the stored
    // value.
    QTest::newRow("title") << u"  城南 医院  "_s << u"软件名称设置成功"_s << u"城南 医院"_s << u"城南 医院"_s;
    // Blank input resets to the default caption, stores an empty value and names the default in
    // the message.
    QTest::newRow("spaces") << u"   "_s << u"软件名称：澄影超声工作站 V1.82"_s << u"澄影超声工作站 V1.82"_s
                            << QString();
}

void SettingsPageTest::softwareTitle()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, stored);

    WindowFixture f;
    // Seeding a value shows that the blank row empties an existing key instead of leaving the old
    // title.
    SettingsStore(f.runDir.path()).WriteValue(u"set"_s, u"rjbt"_s, u"旧名"_s);
    MainWindow &window = openSettings(f);
    auto *edit = named<QLineEdit>(&window, u"软件标题编辑框"_s);
    edit->setText(typed);
    click(window, u"软件标题按钮"_s);

    const Shown shown = lastShown(f);
    QCOMPARE(shown.title, u"提示"_s);
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.icon, Icon::None);
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.settings().ReadValue(u"set"_s, u"rjbt"_s), stored);
    // Only after a reset does the edit box get refilled, with the default caption.
    if (stored.isEmpty())
        QCOMPARE(edit->text(), caption);
}

void SettingsPageTest::renamingRenamesTheLauncher()
{
    WindowFixture f;
    // Someone else's launcher on the desktop stays as it is.
    TestSupport::writeFile(QDir(f.desktop.path()).filePath(u"other.desktop"_s),
                           "[Desktop Entry]\nType=Application\nName=other\nExec=/usr/bin/other\n");
    MainWindow &window = openSettings(f);
    const QDir desktop(f.desktop.path());
    // Opening the window adds a launcher named after the default caption next to the unrelated
    // one; entries are sorted by name for a stable comparison.
    QCOMPARE(desktop.entryList({u"*.desktop"_s}, QDir::Files, QDir::Name),
             (QStringList{u"other.desktop"_s, u"澄影超声工作站.desktop"_s}));

    named<QLineEdit>(&window, u"软件标题编辑框"_s)->setText(u"城南医院"_s);
    click(window, u"软件标题按钮"_s);
    QCOMPARE(desktop.entryList({u"*.desktop"_s}, QDir::Files, QDir::Name),
             (QStringList{u"other.desktop"_s, u"城南医院.desktop"_s}));
    const QByteArray launcher = TestSupport::readFile(desktop.filePath(u"城南医院.desktop"_s));
    QVERIFY(launcher.contains(u"Name=城南医院\n"_s.toUtf8()));
    // The launcher points at chengying inside the run directory.
    QVERIFY(launcher.contains(QDir(f.runDir.path()).filePath(u"chengying"_s).toUtf8()));

    // Back to the default: the same launcher, renamed again.
    named<QLineEdit>(&window, u"软件标题编辑框"_s)->setText(u" "_s);
    click(window, u"软件标题按钮"_s);
    QCOMPARE(desktop.entryList({u"*.desktop"_s}, QDir::Files, QDir::Name),
             (QStringList{u"other.desktop"_s, u"澄影超声工作站.desktop"_s}));
}

void SettingsPageTest::fontSize_data()
{
    QTest::addColumn<QString>("menuItem"); // empty: the settings page's button
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("message");

    // Entry 0 of the size box is 9 points and entry 4 is 14 points; the button shows a success
    // message.
    QTest::newRow("button, first") << QString() << 0 << 9 << u"输入字体大小设置成功。"_s;
    QTest::newRow("button, fifth") << QString() << 4 << 14 << u"输入字体大小设置成功。"_s;
    // The context-menu path sets the same size without any message and moves the size box to the
    // matching entry.
    QTest::newRow("menu 四号14磅") << u"四号14磅"_s << 4 << 14 << QString();
    QTest::newRow("menu 小五9磅") << u"小五9磅"_s << 0 << 9 << QString();
}

void SettingsPageTest::fontSize()
{
    QFETCH(QString, menuItem);
    QFETCH(int, entry);
    QFETCH(int, points);
    QFETCH(QString, message);

    WindowFixture f;
    MainWindow &window = openSettings(f);
    auto *sizes = named<QComboBox>(&window, u"字体大小组合框"_s);
    if (menuItem.isEmpty()) {
        sizes->setCurrentIndex(entry);
        click(window, u"字体大小按钮"_s);
    } else {
        // The action is found by its text inside the menu with the object name 字体右键 and triggered
        // directly.
        named<QAction>(named<QMenu>(&window, u"字体右键"_s), menuItem)->trigger();
    }
    QCOMPARE(lastShown(f).text, message);
    QCOMPARE(sizes->currentIndex(), entry);
    QCOMPARE(window.values().InputFontSize, points);
    QCOMPARE(window.settings().ReadValue(u"set"_s, u"ztdx"_s), QString::number(points));
    // The new size reaches all three text-entry boxes of the report.
    for (const QString &box : {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s})
        QCOMPARE(named<QPlainTextEdit>(&window, box)->font().pointSize(), points);
}

void SettingsPageTest::reportTitle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored");

    // Unlike the software title, every space is removed, so " 城南 医院 报告 " becomes 城南医院报告.
    QTest::newRow("title") << u" 城南 医院 报告 "_s << u"报告单标题设置成功"_s << u"城南医院报告"_s
                           << u"城南医院报告"_s;
    // Blank input resets to the default title and stores an empty value; the expected message ends
    // with a space after the title.
    QTest::newRow("spaces") << u"   "_s << u"报告单标题：超声影像报告单 "_s << u"超声影像报告单"_s << QString();
}

void SettingsPageTest::reportTitle()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, stored);

    WindowFixture f;
    MainWindow &window = openSettings(f);
    auto *edit = named<QLineEdit>(&window, u"报告单标题编辑框"_s);
    edit->setText(typed);
    click(window, u"报告单标题按钮"_s);
    QCOMPARE(lastShown(f).text, message);
    QCOMPARE(lastShown(f).title, u"提示"_s);
    QCOMPARE(window.values().ReportTitle, title);
    QCOMPARE(window.settings().ReadValue(u"set"_s, u"bgdbt"_s), stored);
    // The edit box keeps exactly what was typed, spaces included, in both rows.
    QCOMPARE(edit->text(), typed);
}

void SettingsPageTest::paperAndEnteringThePage()
{
    WindowFixture f;
    MainWindow &window = openSettings(f);
    auto *paper = named<QComboBox>(&window, u"报告单纸张组合框"_s);
    // Entry 1 is A4, stored as 1 with no message shown.
    paper->setCurrentIndex(1);
    click(window, u"报告单纸张按钮"_s);
    QVERIFY(window.values().PaperA4);
    QCOMPARE(window.settings().ReadValue(u"set"_s, u"bgdzz"_s), u"1"_s);
    QVERIFY(f.messages->shown.isEmpty());

    // A paper chosen elsewhere shows when the page is entered.
    window.values().PaperA4 = false;
    auto *tabs = named<TabControl>(&window, u"高级选择夹1"_s);
    // Leaving the page does not refresh the paper box; only re-entering index 3 reloads it from
    // the values, giving entry 0.
    tabs->setCurrentIndex(0);
    QCOMPARE(paper->currentIndex(), 1);
    tabs->setCurrentIndex(3);
    QCOMPARE(paper->currentIndex(), 0);
}

// QTEST_MAIN creates an application object, which the window and its widgets need.
QTEST_MAIN(SettingsPageTest)
#include "SettingsPageTest.moc"
