/*
 * GUI tests of the three report text boxes on the diagnosis page, each row run on a fresh
 * MainWindow from WindowFixture and openDiagnosisPage, with every widget found by object name
 * through named. They cover emptying one box by double-clicking its transparent caption, the font
 * context menu the boxes share, and the font size chosen from it. Choosing a size also moves the
 * size combo box, the window's values and the stored setting. Composed text is used to check that
 * Tab and Shift+Tab move the cursor between unfilled measurement places and leave the box after
 * the last one.
 */
#include "FormFixture.h"
#include "SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Object names of the findings, impression and remarks boxes, in that order. The int column box in
// captionDoubleClickEmptiesItsBox is an index into this list.
const QStringList boxes{u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s};

// Mouse events are sent to the viewport, the child widget of a QPlainTextEdit that receives them,
// not to the edit itself.
QWidget *viewportOf(MainWindow &window, const QString &box)
{
    return named<QPlainTextEdit>(&window, box)->viewport();
}

} // namespace

class ReportBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void captionDoubleClickEmptiesItsBox_data();
    void captionDoubleClickEmptiesItsBox();
    void emptiedImpressionStartsAfresh();
    void fontMenuOpens_data();
    void fontMenuOpens();
    void fontSizeChosen_data();
    void fontSizeChosen();
    void tabMovesToTheNextBlank_data();
    void tabMovesToTheNextBlank();
};

void ReportBoxesTest::captionDoubleClickEmptiesItsBox_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("box");
    QTest::newRow("超声所见") << u"超声所见透明标签"_s << 0;
    QTest::newRow("超声提示") << u"超声提示透明标签"_s << 1;
    QTest::newRow("备注") << u"备注透明标签"_s << 2;
}

void ReportBoxesTest::captionDoubleClickEmptiesItsBox()
{
    QFETCH(QString, caption);
    QFETCH(int, box);
    // Every box gets its own text and the name field gets a value, so the checks below can tell
    // that only the box under the caption was emptied.
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    for (const QString &name : boxes)
        named<QPlainTextEdit>(&window, name)->setPlainText(name + u"的文字"_s);
    named<QLineEdit>(&window, u"姓名编辑框"_s)->setText(u"张三"_s);

    // A single click empties nothing.
    QTest::mouseClick(named<QWidget>(&window, caption), Qt::LeftButton);
    QCOMPARE(named<QPlainTextEdit>(&window, boxes.at(box))->toPlainText(), boxes.at(box) + u"的文字"_s);

    // After the double click only boxes[box] is empty. For example, box 1 empties the impression
    // box and leaves the findings and remarks text as set above.
    doubleClick(named<QWidget>(&window, caption));
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(named<QPlainTextEdit>(&window, boxes.at(i))->toPlainText(),
                 i == box ? QString() : boxes.at(i) + u"的文字"_s);
    // Fields outside the three boxes keep their content.
    QCOMPARE(named<QLineEdit>(&window, u"姓名编辑框"_s)->text(), u"张三"_s);
}

void ReportBoxesTest::emptiedImpressionStartsAfresh()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    named<QAbstractButton>(&window, u"肝脏选择框"_s)->click();
    auto *compose = named<QAbstractButton>(&window, u"正常结论按钮"_s);
    auto *impression = named<QPlainTextEdit>(&window, u"超声提示编辑框"_s);
    // A second click appends to the impression instead of replacing it, so the text grows. That
    // growth is what makes the final comparison with first meaningful.
    compose->click();
    const QString first = impression->toPlainText();
    QVERIFY(!first.isEmpty());
    compose->click();
    QVERIFY(impression->toPlainText().size() > first.size());

    // Emptying through the caption must also reset whatever made the second click append, because
    // the click after it writes first again rather than a longer text.
    doubleClick(named<QWidget>(&window, u"超声提示透明标签"_s));
    QCOMPARE(impression->toPlainText(), QString());
    // The selection stayed, and the next impression is the first one again.
    QVERIFY(named<QAbstractButton>(&window, u"肝脏选择框"_s)->isChecked());
    compose->click();
    QCOMPARE(impression->toPlainText(), first);
}

void ReportBoxesTest::fontMenuOpens_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("onPress");
    QTest::newRow("findings: on press") << u"超声所见编辑框"_s << true;
    QTest::newRow("impression: on press") << u"超声提示编辑框"_s << true;
    QTest::newRow("remarks: on release") << u"备注编辑框"_s << false;
}

void ReportBoxesTest::fontMenuOpens()
{
    QFETCH(QString, box);
    QFETCH(bool, onPress);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    // One menu, found by name, serves all three boxes.
    auto *menu = named<QMenu>(&window, u"字体右键"_s);
    QWidget *viewport = viewportOf(window, box);

    // A left click must not open the menu.
    QTest::mouseClick(viewport, Qt::LeftButton);
    QVERIFY(!menu->isVisible());
    // The findings and impression boxes open the menu as soon as the button is pressed, and the
    // remarks box only on release. After release the menu is open in every row, placed at the
    // click point (20, 10) mapped to global coordinates.
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(20, 10));
    QCOMPARE(menu->isVisible(), onPress);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(20, 10));
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), viewport->mapToGlobal(QPoint(20, 10)));
    // The text box's own menu stays away.
    QCOMPARE(QApplication::activePopupWidget(), menu);
    // Closing the menu keeps the popup from carrying into the next row.
    menu->close();
}

void ReportBoxesTest::fontSizeChosen_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("entry");
    QTest::newRow("小五9磅") << u"小五9磅"_s << 9 << 0;
    QTest::newRow("默认10磅") << u"默认10磅"_s << 10 << 1;
    QTest::newRow("五号11磅") << u"五号11磅"_s << 11 << 2;
    QTest::newRow("小四12磅") << u"小四12磅"_s << 12 << 3;
    QTest::newRow("四号14磅") << u"四号14磅"_s << 14 << 4;
}

void ReportBoxesTest::fontSizeChosen()
{
    QFETCH(QString, item);
    QFETCH(int, points);
    QFETCH(int, entry);
    WindowFixture fixture;
    // The run settings start with ztdx=13, a size that none of the rows picks, so each row shows a
    // real change.
    MainWindow &window = openDiagnosisPage(fixture, u"[set]\r\nztdx=13\r\n"_s);
    auto *menu = named<QMenu>(&window, u"字体右键"_s);
    // Opening the menu from the findings box is enough, because a size chosen there is applied to
    // all three boxes.
    QTest::mousePress(viewportOf(window, u"超声所见编辑框"_s), Qt::RightButton);
    QVERIFY(menu->isVisible());
    // The size submenu is found by object name inside the menu, and the action by the item text.
    named<QAction>(named<QMenu>(menu, u"字体大小"_s), item)->trigger();
    menu->close();

    for (const QString &name : boxes)
        QCOMPARE(named<QPlainTextEdit>(&window, name)->font().pointSize(), points);
    // entry is the combo box index of the same size: 0 for 9 points up to 4 for 14 points.
    QCOMPARE(named<QComboBox>(&window, u"字体大小组合框"_s)->currentIndex(), entry);
    QCOMPARE(window.values().InputFontSize, points);
    // A new SettingsStore reads the file in the run directory afresh, so this proves the size was
    // written to key ztdx of section set.
    QCOMPARE(SettingsStore(fixture.runDir.path()).ReadValue(u"set"_s, u"ztdx"_s), QString::number(points));
    // No message was shown to the user along the way.
    QVERIFY(fixture.messages->shown.isEmpty());
}

// clang-format off
void ReportBoxesTest::tabMovesToTheNextBlank_data()
{
    QTest::addColumn<QStringList>("organs");
    QTest::addColumn<QString>("compose");
    QTest::addColumn<QString>("box");
    // Each stop as the three characters before the cursor, "|", and the two after it.
    QTest::addColumn<QStringList>("stops");
    // Each stop reads as "three characters before|two after". For example, 前后径|mm puts the cursor
    // right after 前后径 and right before mm, where the number goes.
    QTest::newRow("liver") << QStringList{u"肝脏选择框"_s} << u"正常描述按钮"_s << u"超声所见编辑框"_s
                           << QStringList{u"前后径|mm"_s, u"大斜径|mm"_s, u"干内径|mm"_s, u"管内径|mm"_s};
    QTest::newRow("thyroid: both blanks of each size")
        << QStringList{u"甲状腺选择框"_s} << u"正常描述按钮"_s << u"超声所见编辑框"_s
        << QStringList{u"右侧叶|mm"_s, u"mmX|mm"_s, u"mmX|mm"_s, u"左侧叶|mm"_s, u"mmX|mm"_s, u"mmX|mm"_s,
                       u"，峡部|mm"_s};
    QTest::newRow("early pregnancy: weeks and days")
        << QStringList{u"早孕选择框"_s} << u"正常描述按钮"_s << u"超声所见编辑框"_s
        << QStringList{u"，大小|mm"_s, u"mmX|mm"_s, u"mmX|mm"_s, u"，大小|mm"_s, u"mmX|mm"_s, u"mmX|mm"_s,
                       u"顶臀长|mm"_s, u"当于孕|周天"_s, u"于孕周|天）"_s};
    // The S/D ratio carries no unit, so no stop falls there, while the heart rate stop sits before
    // 次/.
    QTest::newRow("mid-late pregnancy: heart rate, no stop at S/D")
        << QStringList{u"中晚孕选择框"_s} << u"正常描述按钮"_s << u"超声所见编辑框"_s
        << QStringList{u"双顶径|mm"_s, u"，头围|mm"_s, u"股骨长|mm"_s, u"，胎心|次/"_s, u"壁，厚|mm"_s,
                       u"颈内口|mm"_s, u"水深径|mm"_s, u"水指数|mm"_s};
    // With two organs selected, the composed text has no blank, so the first Tab leaves the box
    // and no stop is seen.
    QTest::newRow("kidneys: a text without blanks") << QStringList{u"右肾选择框"_s, u"左肾选择框"_s}
                                                    << u"正常描述按钮"_s << u"超声所见编辑框"_s << QStringList();
    QTest::newRow("impression: the day of the cycle")
        << QStringList{u"排卵选择框"_s} << u"正常结论按钮"_s << u"超声提示编辑框"_s << QStringList{u"月经第|天监"_s};
}
// clang-format on

void ReportBoxesTest::tabMovesToTheNextBlank()
{
    QFETCH(QStringList, organs);
    QFETCH(QString, compose);
    QFETCH(QString, box);
    QFETCH(QStringList, stops);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    // Key clicks and focus changes need an active window, so the test waits until the window is
    // active before pressing keys.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const QString &organ : organs)
        named<QAbstractButton>(&window, organ)->click();
    named<QAbstractButton>(&window, compose)->click();
    auto *edit = named<QPlainTextEdit>(&window, box);
    const QString text = edit->toPlainText();
    QVERIFY(!text.isEmpty());
    // context cuts the three characters before the cursor and the two after it, in the same form
    // as the stops column, so the two lists can be compared directly.
    auto context = [&]() -> QString {
        const int at = edit->textCursor().position();
        return text.mid(at - 3, 3) + u'|' + text.mid(at, 2);
    };

    // Forward from the start, to the last blank; then Tab leaves the box.
    edit->setFocus();
    edit->moveCursor(QTextCursor::Start);
    QStringList seen;
    // The 40 presses bound the loop in case Tab never leaves the box. Each press that keeps focus
    // records the place reached, and the first press that moves focus away ends the loop.
    for (int i = 0; i < 40 && edit->hasFocus(); ++i) {
        QTest::keyClick(edit, Qt::Key_Tab);
        if (edit->hasFocus()) {
            seen << context();
            // A stop leaves a bare cursor with no text selected.
            QVERIFY(!edit->textCursor().hasSelection());
        }
    }
    QCOMPARE(seen, stops);
    QVERIFY(!edit->hasFocus());
    // Moving between stops never changes the text.
    QCOMPARE(edit->toPlainText(), text);

    // Backward from the end.
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    seen.clear();
    for (int i = 0; i < 40 && edit->hasFocus(); ++i) {
        QTest::keyClick(edit, Qt::Key_Tab, Qt::ShiftModifier);
        // Going backward, the stops come in reverse order, so prepending lets the result be
        // compared with the same stops list.
        if (edit->hasFocus())
            seen.prepend(context());
    }
    QCOMPARE(seen, stops);
    QVERIFY(!edit->hasFocus());

    // A number typed at a stop fills it: Tab goes on to the next one.
    if (stops.size() >= 2) {
        // This needs at least two stops. After 12 is typed at the first stop, Tab treats it as
        // filled and lands on the second one. The context is cut from the edited text, because the
        // typing shifted every later position by two.
        edit->setFocus();
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::keyClicks(edit, u"12"_s);
        QTest::keyClick(edit, Qt::Key_Tab);
        const int at = edit->textCursor().position();
        QCOMPARE(edit->toPlainText().mid(at - 3, 3) + u'|' + edit->toPlainText().mid(at, 2), stops.at(1));
    }
}

// QTEST_MAIN is used rather than the GUI-less form, since these tests build widgets.
QTEST_MAIN(ReportBoxesTest)
#include "ReportBoxesTest.moc"
