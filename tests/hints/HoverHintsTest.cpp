/*
 * Checks the hint line of the diagnosis page. Each test opens a fresh window on page 1, moves the
 * mouse there the way a real pointer arrives (moveOnto), and reads the 提示透明标签 label. expectedHints
 * holds every hinted control with its full text; it is checked against HintTable and against what
 * the window shows. Other tests cover the address hint that follows the chosen caption,
 * backgrounds that clear the line, controls that leave it unchanged, and the records page.
 * moveOnto calls bringForward first, because a control on a hidden organ page cannot be reached,
 * and it fails when another widget covers the point.
 */
#include "HintTable.h"
#include "MainWindow.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Texts shared by several rows. untouched is put on the line before a move, so a control that sets
// nothing leaves this text and the comparison fails visibly.
const QString organ = u"器官正常左击勾选；器官异常右击弹出疾病列表框，勾选疾病项后点击确定并退出。"_s;
const QString age = u"右击<年龄>标签，年龄单位可选择岁/月/天。"_s;
const QString department = u"每个送检科室只需输入一次，之后可在下拉列表中选择。"_s;
const QString untouched = u"旧提示"_s;

// One expected pair: a control's object name and the exact hint text the line must show when the
// mouse reaches it.
struct Row {
    QString control;
    QString hint;
};

// Every control with a hint and its text, written out as the doctor reads it.
const QList<Row> expectedHints = {
    {u"肝脏选择框"_s, organ},
    {u"胆囊选择框"_s, organ},
    {u"胰腺选择框"_s, organ},
    {u"脾脏选择框"_s, organ},
    {u"右肾选择框"_s, organ},
    {u"左肾选择框"_s, organ},
    {u"膀胱选择框"_s, organ},
    {u"前列腺选择框"_s, organ},
    {u"胃选择框"_s, organ},
    {u"阑尾选择框"_s, organ},
    {u"甲状腺选择框"_s, organ},
    {u"心脏选择框"_s, organ},
    {u"子宫选择框"_s, organ},
    {u"右附件选择框"_s, organ},
    {u"左附件选择框"_s, organ},
    {u"右乳房选择框"_s, organ},
    {u"左乳房选择框"_s, organ},
    {u"早早孕选择框"_s, organ},
    {u"早孕选择框"_s, organ},
    {u"早中孕选择框"_s, organ},
    {u"中晚孕选择框"_s, organ},
    {u"肠选择框"_s, organ},
    {u"右睾丸选择框"_s, organ},
    {u"左睾丸选择框"_s, organ},
    {u"右眼选择框"_s, organ},
    {u"左眼选择框"_s, organ},
    {u"体表选择框"_s, u"右击体表肿物选择框弹出疾病列表框，勾选相应项后点击确定并退出。"_s},
    {u"排卵选择框"_s, u"勾选择测排卵选择框后描述双侧卵巢情况，故不用再勾选左右附件选择框。"_s},
    {u"图形按钮1"_s, u"点击翻到下一页。"_s},
    {u"图形按钮2"_s, u"点击回到上一页。"_s},
    {u"启动视频按钮"_s,
     u"鼠标左键单击<启动/停止>按钮可启动视频采集卡，鼠标右键单击<启动/停止>按钮可关闭视频采集卡。"_s},
    {u"视频设备按钮"_s, u"单击<视频设备>按钮可选择视频设备、视频采集端口及视频效果等。"_s},
    {u"视频格式按钮"_s, u"单击<视频格式>按钮可设置视频图象分辨率、色彩、压缩等。"_s},
    {u"采集区域按钮"_s, u"单击<采集区域>按钮可设置视频中的截图区域。"_s},
    {u"采集图像按钮"_s,
     u"单击<采集图像>按钮将当前图象保存到桌面<超声检查图片>文件夹，显示在图片列表框中。右击可选择采集方式。"_s},
    {u"清空不删除按钮"_s,
     u"点击<清空不删除图片>按钮可清空图片列表项目但不册除桌面<超声检查图片>文件夹中的相应图片文件。"_s},
    {u"清空且删除按钮"_s,
     u"点击<清空且删除图片>按钮可清空图片列表项目同时册除桌面<超声检查图片>文件夹中的相应图片文件。"_s},
    {u"诊断画板"_s, u"诊断图片为一幅时双击可清除，诊断图片为两幅时，其中一幅图片被双击，可将其清除。"_s},
    {u"超声所见透明标签"_s, u"双击<超声所见>标签可清空超声所见输入框中的内容。"_s},
    {u"超声提示透明标签"_s, u"双击<超声提示>标签可清空超声提示输入框中的内容。"_s},
    {u"备注透明标签"_s, u"双击<备注>标签可清空备注输入框中的内容。"_s},
    {u"超声所见编辑框"_s, u"右击<超声所见输入框>可设置输入字体大小。"_s},
    {u"超声提示编辑框"_s, u"右击<超声提示输入框>可设置输入字体大小。"_s},
    {u"性别标签"_s, u"单击<性别>标签，性别输入框内容在男/女之间互换，双击<性别>标签只显示“女”。"_s},
    {u"性别编辑框"_s, u"单击性别输入框，性别输入框内容在男/女之间互换，双击性别输入框只显示“女”。"_s},
    {u"年龄标签"_s, age},
    {u"岁标签"_s, age},
    {u"年龄编辑框"_s, age},
    {u"地址标签"_s, u"右击<地址>标签，可选择“地址/住院号/门诊号/床号”等标题。"_s},
    {u"地址编辑框"_s, u"右击<地址>标签，可选择“地址/住院号/门诊号/床号”等标题。"_s},
    {u"科室标签"_s, department},
    {u"送检科室组合框"_s, department},
    {u"送检医师组合框"_s, u"指定送检科室后，科室中医师名单自动呈现在下拉列表中，新名单只需输入一次。"_s},
    {u"检查医师组合框"_s, u"每个检查医师姓名只需输入一次，之后可在下拉列表中选择。"_s},
    {u"打印诊断报告按钮"_s, u"右击<打印报告>按钮可以设置打印纸张大小。"_s},
    {u"新建按钮"_s, u"左键单击<新建>按钮只初始化不截图，右键单击<新建>按钮则初始化并截图。"_s},
    {u"记录备案按钮"_s, u"当<记录备案>按钮标题为“记录成功！”或“记录失败！”时，右击可把标题恢复为“记录备案”。"_s},
};

// A settings text, when given, is written before the window opens so start-up reads it; an empty
// one keeps the fixture's defaults. Page 1 is enabled and made current without logging in.
MainWindow &openDiagnosisPage(WindowFixture &fixture, const QString &settings = {})
{
    if (!settings.isEmpty())
        TestSupport::writeSettings(fixture.runDir.path(), settings);
    MainWindow &window = fixture.open();
    window.tabs()->setPageEnabled(1, true);
    window.tabs()->setCurrentIndex(1);
    return window;
}

// Shows the organ page that holds the control, as the page buttons do.
void bringForward(MainWindow &window, QWidget *control)
{
    // For each organ page that contains the control but is not current, one of the page buttons is
    // clicked: 图形按钮1 when that page is index 1, 图形按钮2 for any other index.
    auto *organs = named<TabControl>(&window, u"高级选择夹2"_s);
    for (int page = 0; page < organs->count(); ++page)
        if (organs->page(page)->isAncestorOf(control) && organs->currentIndex() != page)
            named<QToolButton>(&window, page == 1 ? u"图形按钮1"_s : u"图形按钮2"_s)->click();
}

// The mouse moves onto a point of the control, through the window as a real
// move comes: the widget under the point receives it.
void moveOnto(MainWindow &window, QWidget *control, QPoint at = {})
{
    bringForward(window, control);
    // A control that is still hidden after bringForward cannot be hovered, so the test stops and
    // names it.
    QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    // A null point means the control's centre. backgroundOf never returns (0, 0) for a found
    // point, so callers can pass its result directly.
    const QPoint local = at.isNull() ? control->rect().center() : at;
    // Start elsewhere so that the move to the point is a move.
    QTest::mouseMove(&window, QPoint(1, window.height() - 2));
    QTest::mouseMove(control, local);
    // Asks the window which widget lies at the point. The move only counts if that widget is the
    // control or one of its children; otherwise the message names the covering widget.
    QWidget *under = window.childAt(control->mapTo(&window, local));
    QVERIFY2(under == control || control->isAncestorOf(under),
             qPrintable(control->objectName() + u" is covered by "_s + (under ? under->objectName() : QString())));
}

// A point of the container where no named control of its own lies.
QPoint backgroundOf(QWidget *container)
{
    // Scans a 3-pixel grid, staying 2 pixels inside the edges. A point is bare when every widget
    // from childAt up to the container has an empty name or a name starting with qt_, which covers
    // unnamed and Qt's own helper widgets. With no child at all, the point is bare.
    for (int y = 2; y < container->height() - 2; y += 3)
        for (int x = 2; x < container->width() - 2; x += 3) {
            bool bare = true;
            for (QWidget *w = container->childAt(x, y); w && w != container; w = w->parentWidget())
                if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
                    bare = false;
            if (bare)
                return QPoint(x, y);
        }
    // No bare point found: a null point, which the callers reject.
    return {};
}

} // namespace

class HoverHintsTest : public QObject {
    Q_OBJECT

private slots:
    void tableNamesEveryControlOnce();
    void hintOfEachControl_data();
    void hintOfEachControl();
    void addressHintFollowsCaption_data();
    void addressHintFollowsCaption();
    void backgroundsClear_data();
    void backgroundsClear();
    void controlsWithoutHint_data();
    void controlsWithoutHint();
    void recordsPageLeavesHint();
};

void HoverHintsTest::tableNamesEveryControlOnce()
{
    QSet<QString> seen;
    for (const HintTable::Entry &entry : HintTable::entries()) {
        const QString control = QString::fromUtf16(entry.control);
        // A duplicate entry fails and names its control.
        QVERIFY2(!seen.contains(control), qPrintable(control));
        seen.insert(control);
    }
    // The address controls have the composed hint, every other one its row.
    QCOMPARE(seen.size() + 2, expectedHints.size());
}

void HoverHintsTest::hintOfEachControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("hint");
    for (const Row &row : expectedHints)
        QTest::newRow(row.control.toUtf8().constData()) << row.control << row.hint;
}

void HoverHintsTest::hintOfEachControl()
{
    QFETCH(QString, control);
    QFETCH(QString, hint);
    // The video buttons show only while a picture comes in.
    const bool videoButton = control.startsWith(u"视频"_s) || control.startsWith(u"采集"_s);
    WindowFixture fixture;
    MainWindow &window =
        openDiagnosisPage(fixture, videoButton ? u"[set]\r\nspy=videotestsrc is-live=true\r\n"_s : QString());
    auto *target = named<QWidget>(&window, control);
    if (videoButton) {
        // The mouse is parked at the window's corner while waiting up to 20 seconds for the button
        // to become visible.
        QTest::mouseMove(&window, QPoint(1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(target->isVisible(), 20000);
    }
    auto *line = named<QLabel>(&window, u"提示透明标签"_s);
    line->setText(untouched);
    moveOnto(window, target);
    // The exact text is compared, so a control whose hint is untouched fails with untouched as the
    // shown value.
    QCOMPARE(line->text(), hint);
}

void HoverHintsTest::addressHintFollowsCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("control");
    for (const QString &caption : {u"住院号"_s, u"门诊号"_s, u"床号"_s, u"地址"_s})
        for (const QString &control : {u"地址标签"_s, u"地址编辑框"_s})
            QTest::newRow((caption + u", "_s + control).toUtf8().constData()) << caption << control;
}

void HoverHintsTest::addressHintFollowsCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, control);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *menu = named<QMenu>(&window, u"地址标识右键"_s);
    // Right-clicking the label opens the caption menu; triggering the action named by the caption
    // picks it, and the menu is then closed so it cannot cover the control.
    QTest::mouseClick(named<QWidget>(&window, u"地址标签"_s), Qt::RightButton);
    named<QAction>(menu, caption)->trigger();
    menu->close();
    moveOnto(window, named<QWidget>(&window, control));
    // The caption replaces the label name in the hint. With caption 床号, the line must read
    // "右击<床号>标签，可选择“地址/住院号/门诊号/床号”等标题。".
    QCOMPARE(named<QLabel>(&window, u"提示透明标签"_s)->text(),
             u"右击<"_s + caption + u">标签，可选择“地址/住院号/门诊号/床号”等标题。"_s);
}

void HoverHintsTest::backgroundsClear_data()
{
    QTest::addColumn<QString>("area");
    QTest::newRow("quick-selection group") << u"快捷分组框"_s;
    QTest::newRow("organ tab control") << u"高级选择夹2"_s;
    QTest::newRow("diagnosis form") << u"诊断分组框"_s;
    QTest::newRow("main tab control on the diagnosis page") << u"高级选择夹1"_s;
}

void HoverHintsTest::backgroundsClear()
{
    QFETCH(QString, area);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *line = named<QLabel>(&window, u"提示透明标签"_s);
    auto *container = named<QWidget>(&window, area);
    // The liver hint is shown first, so an empty line afterwards proves the background cleared it,
    // not that it was never set.
    moveOnto(window, named<QWidget>(&window, u"肝脏选择框"_s));
    QCOMPARE(line->text(), organ);
    const QPoint bare = backgroundOf(container);
    QVERIFY(!bare.isNull());
    moveOnto(window, container, bare);
    // The point comes from backgroundOf, so it lies on the container itself or on unnamed
    // children.
    QCOMPARE(line->text(), QString());
}

void HoverHintsTest::controlsWithoutHint_data()
{
    QTest::addColumn<QString>("control");
    // Controls with no row in the table, including the hint label itself.
    for (const QString &control :
         {u"颈血管选择框"_s, u"腹水选择框"_s, u"胸水选择框"_s, u"备注编辑框"_s, u"截图超级列表框"_s, u"姓名编辑框"_s,
          u"检查日期框"_s, u"快速备注按钮"_s, u"视频分组框"_s, u"提示透明标签"_s})
        QTest::newRow(control.toUtf8().constData()) << control;
}

void HoverHintsTest::controlsWithoutHint()
{
    QFETCH(QString, control);
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *line = named<QLabel>(&window, u"提示透明标签"_s);
    moveOnto(window, named<QWidget>(&window, u"肝脏选择框"_s));
    QCOMPARE(line->text(), organ);
    moveOnto(window, named<QWidget>(&window, control));
    // Moving onto these controls neither sets nor clears the line: the liver hint stays.
    QCOMPARE(line->text(), organ);
}

void HoverHintsTest::recordsPageLeavesHint()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *line = named<QLabel>(&window, u"提示透明标签"_s);
    moveOnto(window, named<QWidget>(&window, u"新建按钮"_s));
    const QString hint = line->text();
    QVERIFY(!hint.isEmpty());
    // Page 2 must be enabled before it can be entered, since openDiagnosisPage only enables page
    // 1.
    window.tabs()->setPageEnabled(2, true);
    window.tabs()->setCurrentIndex(2);
    // Entering a page empties the hint line; a hint shown on the records page
    // stays while the mouse crosses the tab control there.
    QCOMPARE(line->text(), QString());
    // The hint is put back by hand, so the move below tests only whether crossing the tab
    // control's background on this page keeps it.
    line->setText(hint);
    auto *tabs = named<QWidget>(&window, u"高级选择夹1"_s);
    moveOnto(window, tabs, backgroundOf(tabs));
    QCOMPARE(line->text(), hint);
}

QTEST_MAIN(HoverHintsTest)
#include "HoverHintsTest.moc"
