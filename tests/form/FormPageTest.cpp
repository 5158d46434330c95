/*
 * Drives the diagnosis page of a freshly opened main window through real mouse and key events and
 * checks what the page does in response. Each test opens its own WindowFixture, optionally on a
 * written settings file, and finds widgets by object name through named. The helpers in the
 * anonymous namespace open context menus, pick or type departments, and read combo box items, so
 * that every `_data` table can describe a scenario as plain strings. Each row then runs its steps
 * in order and compares the visible result.
 */
#include "FormFixture.h"
#include "HintLine.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Settings text with three departments under [sjks], doctors separated by §; the test data expects
// 内科 to yield exactly 张三 and 李四, and 放射科 none.
const QString departments = u"[sjks]\r\n内科=张三§李四§\r\n外科=王五§\r\n放射科=\r\n"_s;
const QString a4Hint = u"当前用A4纸打印报告，若需16开纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s;
const QString k16Hint = u"当前用16开纸打印报告，若需A4纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s;

// Returns the item texts in list order, or an empty list when the box has no items, so they can be
// compared directly with a QStringList.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// Drops the list down and picks the department the way the keyboard does.
void pickDepartment(QComboBox *box, const QString &department)
{
    // The popup is opened first so the Return key goes to the list view, as with keyboard
    // selection; the department must be in the list, otherwise findText gives -1 and the index is
    // invalid.
    box->showPopup();
    QAbstractItemView *view = box->view();
    view->setCurrentIndex(box->model()->index(box->findText(department), 0));
    QTest::keyClick(view, Qt::Key_Return);
}

void typeDepartment(QComboBox *box, const QString &text)
{
    // Selecting everything and pressing Backspace clears the old text through key events, so an
    // empty text leaves the box empty.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    typeText(box->lineEdit(), text);
}

QMenu *openedBy(MainWindow &window, const QString &menuName, const QString &control)
{
    // The menu is looked up before the right click, so the returned pointer is the same named menu
    // the click should show.
    auto *menu = named<QMenu>(&window, menuName);
    QTest::mousePress(named<QWidget>(&window, control), Qt::RightButton);
    QTest::mouseRelease(named<QWidget>(&window, control), Qt::RightButton);
    return menu;
}

void choose(QMenu *menu, const QString &item)
{
    // The menu must already be shown by the right click; its object name is printed when the check
    // fails.
    QVERIFY2(menu->isVisible(), qPrintable(menu->objectName()));
    TestSupport::named<QAction>(menu, item)->trigger();
    menu->close();
}

} // namespace

class FormPageTest : public QObject {
    Q_OBJECT

private slots:
    void sexClicks_data();
    void sexClicks();
    void ageUnitMenu_data();
    void ageUnitMenu();
    void addressKind_data();
    void addressKind();
    void department_data();
    void department();
    void paperHint_data();
    void paperHint();
    void dateAndAgeBox();
};

void FormPageTest::sexClicks_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("start");
    // Each action is followed by a comparison with the matching entry of "after", so both lists
    // have the same length.
    QTest::addColumn<QStringList>("actions"); // "click" or "double"
    QTest::addColumn<QStringList>("after");
    for (const QString &control : {u"性别标签"_s, u"性别编辑框"_s}) {
        const QByteArray c = control.toUtf8();
        QTest::addRow("%s: three clicks from empty", c.constData())
            << control << QString() << QStringList{u"click"_s, u"click"_s, u"click"_s}
            << QStringList{u"男"_s, u"女"_s, u"男"_s};
        QTest::addRow("%s: click on other text", c.constData())
            << control << u"m"_s << QStringList{u"click"_s} << QStringList{u"男"_s};
        QTest::addRow("%s: double click from empty", c.constData())
            << control << QString() << QStringList{u"double"_s} << QStringList{u"女"_s};
        QTest::addRow("%s: double click from 男", c.constData())
            << control << u"男"_s << QStringList{u"double"_s} << QStringList{u"女"_s};
        // doubleClick sends a click before the double click, so each double click ends on 女: from
        // empty the click gives 男 and the double click 女; from 女 the click gives 男 and the double
        // click 女 again.
        QTest::addRow("%s: double click from 女, then a click", c.constData())
            << control << u"女"_s << QStringList{u"double"_s, u"click"_s} << QStringList{u"女"_s, u"男"_s};
    }
}

void FormPageTest::sexClicks()
{
    QFETCH(QString, control);
    QFETCH(QString, start);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, after);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *target = named<QWidget>(&window, control);
    auto *sex = named<QLineEdit>(&window, u"性别编辑框"_s);
    sex->setText(start);
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i) == u"double"_s)
            doubleClick(target);
        else
            QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(sex->text(), after.at(i));
    }
    // The right button does not toggle.
    QTest::mouseClick(target, Qt::RightButton);
    // After the right click the text must still equal the last expected value.
    QCOMPARE(sex->text(), after.constLast());
}

void FormPageTest::ageUnitMenu_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("unit");
    // Row one chooses 月 twice; the other rows prove that a second choice replaces the 月 set by the
    // first.
    QTest::newRow("年龄标签, 月") << u"年龄标签"_s << u"月"_s;
    QTest::newRow("岁标签, 天") << u"岁标签"_s << u"天"_s;
    QTest::newRow("岁标签, 岁") << u"岁标签"_s << u"岁"_s;
}

void FormPageTest::ageUnitMenu()
{
    QFETCH(QString, control);
    QFETCH(QString, unit);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *unitLabel = named<QLabel>(&window, u"岁标签"_s);
    // A left click opens nothing.
    QTest::mouseClick(named<QWidget>(&window, control), Qt::LeftButton);
    // A left click on the control must leave the menu hidden.
    QVERIFY(!named<QMenu>(&window, u"年龄单位右键"_s)->isVisible());
    choose(openedBy(window, u"年龄单位右键"_s, control), u"月"_s);
    choose(openedBy(window, u"年龄单位右键"_s, control), unit);
    QCOMPARE(unitLabel->text(), unit);
}

void FormPageTest::addressKind_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("editX");
    QTest::addColumn<int>("departmentLabelX");
    QTest::addColumn<QRect>("departmentBox");
    // Both rectangles end at x 486: 404 + 82 and 414 + 72, so the department box narrows on the
    // left while its right edge stays fixed.
    const QRect wide(404, 15, 82, 22);
    const QRect narrow(414, 15, 72, 22);
    // Two-character captions give width 26, three-character ones 36; the edit starts at 256 +
    // width (282 or 292), the department label 96 further right (378 or 388), and the box 26 after
    // the label (404 or 414).
    QTest::newRow("地址") << QStringList{u"地址"_s} << 26 << 282 << 378 << wide;
    QTest::newRow("住院号") << QStringList{u"住院号"_s} << 36 << 292 << 388 << narrow;
    QTest::newRow("门诊号") << QStringList{u"门诊号"_s} << 36 << 292 << 388 << narrow;
    QTest::newRow("床号") << QStringList{u"床号"_s} << 26 << 282 << 378 << wide;
    // Rows with two captions check that the last chosen caption alone sets the layout, in either
    // direction.
    QTest::newRow("住院号 then 床号") << QStringList{u"住院号"_s, u"床号"_s} << 26 << 282 << 378 << wide;
    QTest::newRow("门诊号 then 住院号") << QStringList{u"门诊号"_s, u"住院号"_s} << 36 << 292 << 388 << narrow;
}

void FormPageTest::addressKind()
{
    QFETCH(QStringList, captions);
    QFETCH(int, labelWidth);
    QFETCH(int, editX);
    QFETCH(int, departmentLabelX);
    QFETCH(QRect, departmentBox);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    for (const QString &caption : captions)
        choose(openedBy(window, u"地址标识右键"_s, u"地址标签"_s), caption);
    auto *label = named<QLabel>(&window, u"地址标签"_s);
    QCOMPARE(label->text(), captions.constLast());
    QCOMPARE(label->geometry(), QRect(256, 15, labelWidth, 22));
    QCOMPARE(named<QWidget>(&window, u"地址编辑框"_s)->geometry(), QRect(editX, 15, 90, 22));
    QCOMPARE(named<QWidget>(&window, u"科室标签"_s)->geometry(), QRect(departmentLabelX, 15, 26, 22));
    QCOMPARE(named<QWidget>(&window, u"送检科室组合框"_s)->geometry(), departmentBox);
}

void FormPageTest::department_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("typedDoctor");
    // The text after the first colon is the department; "type:" with nothing after it empties the
    // box.
    QTest::addColumn<QStringList>("steps"); // "pick:<department>" or "type:<text>"
    QTest::addColumn<QStringList>("doctors");
    QTest::addColumn<QString>("doctorText");
    QTest::newRow("first pick keeps a doctor typed before")
        << departments << u"赵六"_s << QStringList{u"pick:内科"_s} << QStringList{u"张三"_s, u"李四"_s} << u"赵六"_s;
    QTest::newRow("picking the same department again keeps the doctor")
        << departments << u"赵六"_s << QStringList{u"pick:内科"_s, u"pick:内科"_s} << QStringList{u"张三"_s, u"李四"_s}
        << u"赵六"_s;
    QTest::newRow("picking another department clears the doctor")
        << departments << u"赵六"_s << QStringList{u"pick:内科"_s, u"pick:外科"_s} << QStringList{u"王五"_s}
        << QString();
    QTest::newRow("a department without doctors")
        << departments << u"赵六"_s << QStringList{u"pick:放射科"_s} << QStringList() << u"赵六"_s;
    QTest::newRow("typing a stored department fills the list")
        << departments << u"赵六"_s << QStringList{u"type:外科"_s} << QStringList{u"王五"_s} << u"赵六"_s;
    QTest::newRow("typing an unknown department clears the list, keeps the doctor")
        << departments << u"赵六"_s << QStringList{u"pick:内科"_s, u"type:儿科"_s} << QStringList() << u"赵六"_s;
    QTest::newRow("emptying the department empties the list")
        << departments << u"赵六"_s << QStringList{u"pick:内科"_s, u"type:"_s} << QStringList() << u"赵六"_s;
    // No settings file is written for this row, so the department list stays empty.
    QTest::newRow("typing changes nothing while no department is stored")
        << QString() << u"赵六"_s << QStringList{u"type:内科"_s} << QStringList() << u"赵六"_s;
}

void FormPageTest::department()
{
    QFETCH(QString, settings);
    QFETCH(QString, typedDoctor);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, doctors);
    QFETCH(QString, doctorText);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture, settings);
    auto *department = named<QComboBox>(&window, u"送检科室组合框"_s);
    auto *doctor = named<QComboBox>(&window, u"送检医师组合框"_s);
    // The doctor text is set before any department step, so rows can check whether a step keeps or
    // clears it.
    doctor->setEditText(typedDoctor);
    for (const QString &step : steps) {
        // section from field 1 onward keeps everything after the first colon, giving an empty
        // string for "type:".
        const QString value = step.section(u':', 1);
        if (step.startsWith(u"pick:"_s))
            pickDepartment(department, value);
        else
            typeDepartment(department, value);
        // The department box must show exactly the picked or typed text after every step.
        QCOMPARE(department->currentText(), value);
    }
    QCOMPARE(items(doctor), doctors);
    // Index -1 confirms the remaining doctor text is free text, not a selected list entry.
    QCOMPARE(doctor->currentIndex(), -1);
    QCOMPARE(doctor->currentText(), doctorText);
    // Nothing typed or picked was added to the department list.
    QCOMPARE(department->count(), settings.isEmpty() ? 0 : 3);
}

void FormPageTest::paperHint_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QString>("hint");
    // Every trigger row runs once per paper size; only the [set] bgdzz=1 entry written for A4 rows
    // decides which hint is expected.
    for (const bool a4 : {false, true}) {
        const QByteArray paper = a4 ? "A4: " : "16K: ";
        const QString shown = a4 ? a4Hint : k16Hint;
        QTest::addRow("%sclick into the name box", paper.constData()) << u"name"_s << a4 << shown;
        QTest::addRow("%spick a department", paper.constData()) << u"pick"_s << a4 << shown;
        QTest::addRow("%stype a department", paper.constData()) << u"type"_s << a4 << shown;
        QTest::addRow("%sfindings", paper.constData()) << u"超声所见编辑框"_s << a4 << shown;
        QTest::addRow("%simpression", paper.constData()) << u"超声提示编辑框"_s << a4 << shown;
        QTest::addRow("%sremarks", paper.constData()) << u"备注编辑框"_s << a4 << shown;
    }
    // These rows expect the preset hint to stay, so any change to the hint label fails them.
    QTest::newRow("emptying the findings shows nothing") << u"empty findings"_s << false << u"旧提示"_s;
    QTest::newRow("typing into the address box shows nothing") << u"address"_s << false << u"旧提示"_s;
}

void FormPageTest::paperHint()
{
    QFETCH(QString, trigger);
    QFETCH(bool, a4);
    QFETCH(QString, hint);
    WindowFixture fixture;
    // Departments are always written so the pick trigger finds 外科; A4 rows also write bgdzz=1.
    MainWindow &window = openDiagnosisPage(fixture, departments + (a4 ? u"[set]\r\nbgdzz=1\r\n"_s : QString()));
    auto *findings = named<QPlainTextEdit>(&window, u"超声所见编辑框"_s);
    // The findings start with text so that clearing them is a real change of content.
    findings->setPlainText(u"已有文字"_s);
    auto *line = named<QLabel>(&window, u"提示透明标签"_s);
    // The label starts with a known text that stays whenever a trigger should show nothing.
    line->setText(u"旧提示"_s);
    auto *department = named<QComboBox>(&window, u"送检科室组合框"_s);
    if (trigger == u"name"_s)
        QTest::mouseClick(named<QWidget>(&window, u"姓名编辑框"_s), Qt::LeftButton);
    else if (trigger == u"pick"_s)
        pickDepartment(department, u"外科"_s);
    else if (trigger == u"type"_s)
        typeText(department->lineEdit(), u"儿"_s);
    else if (trigger == u"empty findings"_s)
        findings->clear();
    else if (trigger == u"address"_s)
        QTest::keyClicks(named<QWidget>(&window, u"地址编辑框"_s), u"12"_s);
    else
        QTest::keyClicks(named<QPlainTextEdit>(&window, trigger)->viewport()->parentWidget(), u"a"_s);
    QCOMPARE(line->text(), hint);
}

void FormPageTest::dateAndAgeBox()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    // The examination date box must start at today's date.
    QCOMPARE(named<QDateEdit>(&window, u"检查日期框"_s)->date(), QDate::currentDate());
    auto *age = named<QLineEdit>(&window, u"年龄编辑框"_s);
    // The age box only asks input methods to prefer digits; it does not restrict what is typed.
    QVERIFY(age->inputMethodHints().testFlag(Qt::ImhPreferNumbers));
    // Without an X11 display the click only places the cursor; text stays free.
    QTest::mouseClick(age, Qt::LeftButton);
    typeText(age, u"3个"_s);
    // The non-digit character stays, showing the box accepts any text.
    QCOMPARE(age->text(), u"3个"_s);
}

// Runs every private slot of FormPageTest in declaration order, once per data row.
QTEST_MAIN(FormPageTest)
#include "FormPageTest.moc"
