/*
 * GUI tests of the organ check boxes and the disease panel on the diagnosis page, driven by real
 * mouse and key events on widgets found through their object names. Each test builds its own
 * WindowFixture and goes straight to page 1 with openDiagnosisPage. It then follows a doctor's
 * steps: a left click ticks an organ, a right click opens its disease list, Space ticks list
 * entries, the confirm button closes the panel and ticks the organ, and the description or
 * conclusion buttons append composed text. Caption colour is read from the palette, where black
 * (0,0,0) marks an untouched organ and blue (0,0,255) a ticked one or one with diseases chosen.
 */
#include "MainWindow.h"
#include "OrganCatalogue.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Findings text expected when the liver's list rows 0 and 2 are ticked; doctorsPath compares it
// character for character.
const QString liverWithFatAndCyst =
    u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑，边缘稍钝，实质回声细密增强，远场回声衰减，肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流，肝内管状结构欠清晰，门脉主干内径mm，胆总管内径mm。"_s;
const QString normalGallbladder = u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，囊腔内未见异常回声。"_s;

// The diagnosis page is open after a login; the panel is tested on its own.
MainWindow &openDiagnosisPage(WindowFixture &fixture)
{
    MainWindow &window = fixture.open();
    // The page is enabled before it is made current, in the order a login would take.
    window.tabs()->setPageEnabled(1, true);
    window.tabs()->setCurrentIndex(1);
    return window;
}

void rightClick(QWidget *box)
{
    // (10,10) lies inside each box, since every box is at least 48 wide and 24 high.
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(10, 10));
}

void leftClick(QWidget *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
}

// Ticks entry `row` of the check list the way a keyboard user does.
void tickWithSpace(QListWidget *list, int row)
{
    // Selecting the row first makes Space toggle that entry's check state.
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
}

QColor captionColour(const QWidget *box)
{
    // The caption colour is the box's WindowText palette role.
    return box->palette().color(QPalette::WindowText);
}

} // namespace

class OrganPanelGuiTest : public QObject {
    Q_OBJECT

private slots:
    void organBoxesStandAtTheirPlaces();
    void doctorsPath();
    void pagesAndReset();
    void impressionTwice();
    void pregnancyWithAdnexa();
};

// Checks that the geometry, parent page, tag and initial state of every catalogued organ box match
// its catalogue entry.
void OrganPanelGuiTest::organBoxesStandAtTheirPlaces()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *tabs = named<TabControl>(&window, u"高级选择夹2"_s);
    for (const Organ &organ : OrganCatalogue::organs()) {
        auto *box = named<QCheckBox>(&window, organ.checkBoxName);
        QCOMPARE(box->text(), organ.caption);
        QCOMPARE(box->parentWidget(), tabs->page(organ.page));
        // Long captions may widen their box into the gap before the next column.
        QCOMPARE(box->pos(), organ.boxGeometry().topLeft());
        QCOMPARE(box->height(), 24);
        QVERIFY(box->width() >= 48 && box->width() <= 60);
        QVERIFY(box->geometry().right() < tabs->width());
        // Every caption but the one at the page's right edge is shown whole.
        if (box->geometry().right() < tabs->width() - 1)
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(organ.caption));
        // The "tag" property holds the organ number as decimal text.
        QCOMPARE(box->property("tag").toString(), QString::number(organ.number));
        QVERIFY(!box->isChecked());
        QCOMPARE(captionColour(box), QColor(0, 0, 0));
    }
    // Each box is created once.
    QCOMPARE(window.findChildren<QCheckBox *>(u"肝脏选择框"_s).size(), 1);
}

void OrganPanelGuiTest::doctorsPath()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *liver = named<QCheckBox>(&window, u"肝脏选择框"_s);
    auto *gallbladder = named<QCheckBox>(&window, u"胆囊选择框"_s);
    auto *panel = named<QFrame>(&window, u"疾病选择外形框"_s);
    auto *list = named<QListWidget>(&window, u"疾病选择列表框"_s);
    auto *findings = named<QPlainTextEdit>(&window, u"超声所见编辑框"_s);
    // Existing findings text must survive: composed text is appended, never substituted.
    findings->setPlainText(u"已有文字"_s);

    rightClick(liver);
    QVERIFY(panel->isVisible());
    // The panel's position depends on the organ; the neck vessels open it at (77,328) instead.
    QCOMPARE(panel->pos(), QPoint(77, 294));
    QCOMPARE(list->count(), 21);
    QCOMPARE(list->item(0)->text(), u"脂肪肝"_s);
    // Shown above every other control of the page.
    QCOMPARE(panel->parentWidget()->children().last(), panel);

    tickWithSpace(list, 0);
    tickWithSpace(list, 2);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(2)->checkState(), Qt::Checked);
    QCOMPARE(captionColour(liver), QColor(0, 0, 255));
    // Ticking diseases turns the caption blue but leaves the box unchecked until confirm is
    // pressed.
    QVERIFY(!liver->isChecked());

    // A second organ's list cannot open over the first.
    rightClick(gallbladder);
    // Still 21 entries, so the liver's list stays in place and the gallbladder's does not replace
    // it.
    QCOMPARE(list->count(), 21);

    QTest::mouseClick(named<QPushButton>(&window, u"确认并退出按钮"_s), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(liver->isChecked());

    leftClick(gallbladder);
    QVERIFY(gallbladder->isChecked());

    QTest::mouseClick(named<QPushButton>(&window, u"正常描述按钮"_s), Qt::LeftButton);
    // Texts are joined with no separator, in catalogue order after the existing text.
    QCOMPARE(findings->toPlainText(), u"已有文字"_s + liverWithFatAndCyst + normalGallbladder);

    // A second press appends the whole text again.
    QTest::mouseClick(named<QPushButton>(&window, u"正常描述按钮"_s), Qt::LeftButton);
    QCOMPARE(findings->toPlainText(),
             u"已有文字"_s + liverWithFatAndCyst + normalGallbladder + liverWithFatAndCyst + normalGallbladder);
}

// Covers the switch between inner pages, the lock while the panel is open, and the clear-selection
// button.
void OrganPanelGuiTest::pagesAndReset()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *tabs = named<TabControl>(&window, u"高级选择夹2"_s);
    auto *panel = named<QFrame>(&window, u"疾病选择外形框"_s);
    auto *list = named<QListWidget>(&window, u"疾病选择列表框"_s);
    auto *ascites = named<QCheckBox>(&window, u"腹水选择框"_s);
    auto *findings = named<QPlainTextEdit>(&window, u"超声所见编辑框"_s);

    // Button 1 shows inner page 1, where the ascites box is.
    QTest::mouseClick(named<QToolButton>(&window, u"图形按钮1"_s), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 1);
    leftClick(ascites);
    QCOMPARE(captionColour(ascites), QColor(0, 0, 255));

    // With the panel open the page cannot change.
    rightClick(named<QCheckBox>(&window, u"颈血管选择框"_s));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->pos(), QPoint(77, 328));
    // While the panel is open, button 2 is ignored and the page index stays at 1.
    QTest::mouseClick(named<QToolButton>(&window, u"图形按钮2"_s), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 1);
    tickWithSpace(list, 1);

    // Clearing closes the panel, unticks the boxes and resets captions to black, whether the organ
    // was ticked or only had diseases chosen. The inner page stays where it was.
    QTest::mouseClick(named<QPushButton>(&window, u"清空选择按钮"_s), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(!ascites->isChecked());
    QCOMPARE(captionColour(ascites), QColor(0, 0, 0));
    QCOMPARE(captionColour(named<QCheckBox>(&window, u"颈血管选择框"_s)), QColor(0, 0, 0));
    QCOMPARE(tabs->currentIndex(), 1);

    // Nothing ticked: the findings box is left as it is.
    QTest::mouseClick(named<QPushButton>(&window, u"正常描述按钮"_s), Qt::LeftButton);
    QCOMPARE(findings->toPlainText(), QString());

    // With the panel closed, button 2 now moves to page 0.
    QTest::mouseClick(named<QToolButton>(&window, u"图形按钮2"_s), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 0);
}

void OrganPanelGuiTest::impressionTwice()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    for (const QString &name : {u"肝脏选择框"_s, u"胰腺选择框"_s, u"脾脏选择框"_s, u"右肾选择框"_s, u"左肾选择框"_s})
        leftClick(named<QCheckBox>(&window, name));
    // Ascites sits on inner page 1, so the test switches there and back before opening the
    // gallbladder list.
    QTest::mouseClick(named<QToolButton>(&window, u"图形按钮1"_s), Qt::LeftButton);
    leftClick(named<QCheckBox>(&window, u"腹水选择框"_s));
    QTest::mouseClick(named<QToolButton>(&window, u"图形按钮2"_s), Qt::LeftButton);

    rightClick(named<QCheckBox>(&window, u"胆囊选择框"_s));
    auto *list = named<QListWidget>(&window, u"疾病选择列表框"_s);
    // Row 4 of the gallbladder list is the stone, checked before it is ticked.
    QCOMPARE(list->item(4)->text(), u"胆囊结石"_s);
    tickWithSpace(list, 4);
    QTest::mouseClick(named<QPushButton>(&window, u"确认并退出按钮"_s), Qt::LeftButton);

    auto *impression = named<QPlainTextEdit>(&window, u"超声提示编辑框"_s);
    auto *button = named<QPushButton>(&window, u"正常结论按钮"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    // Lines are separated by \n here, while composeImpression's own tests expect \r\n. A second
    // press appends the whole conclusion again.
    const QString once = u"1、胆囊结石。\n2、腹腔积液。\n3、肝胰脾双肾双输尿管未见明显异常声像。"_s;
    QCOMPARE(impression->toPlainText(), once + once);
}

// The pregnancy stage excludes the uterus; the right adnexa's finding takes
// its side word and the normal left adnexa follows it.
void OrganPanelGuiTest::pregnancyWithAdnexa()
{
    WindowFixture fixture;
    MainWindow &window = openDiagnosisPage(fixture);
    auto *uterus = named<QCheckBox>(&window, u"子宫选择框"_s);
    auto *pregnancy = named<QCheckBox>(&window, u"中晚孕选择框"_s);
    auto *list = named<QListWidget>(&window, u"疾病选择列表框"_s);
    auto *confirm = named<QPushButton>(&window, u"确认并退出按钮"_s);

    leftClick(uterus);
    QVERIFY(uterus->isChecked());
    leftClick(pregnancy);
    QVERIFY(pregnancy->isChecked());
    // Ticking the pregnancy stage unticks the uterus.
    QVERIFY(!uterus->isChecked());

    rightClick(pregnancy);
    // The pregnancy list opens with these two entries, which feed the cord and umbilical-artery
    // wording below.
    QCOMPARE(list->item(0)->text(), u"脐带绕颈"_s);
    QCOMPARE(list->item(1)->text(), u"单脐动脉"_s);
    tickWithSpace(list, 0);
    tickWithSpace(list, 1);
    QTest::mouseClick(confirm, Qt::LeftButton);

    rightClick(named<QCheckBox>(&window, u"右附件选择框"_s));
    QCOMPARE(list->item(0)->text(), u"卵泡囊肿"_s);
    tickWithSpace(list, 0);
    QTest::mouseClick(confirm, Qt::LeftButton);
    leftClick(named<QCheckBox>(&window, u"左附件选择框"_s));

    QTest::mouseClick(named<QPushButton>(&window, u"正常描述按钮"_s), Qt::LeftButton);
    // The fetal section comes first, then a blank line and the maternal section. The right
    // adnexa's finding is followed directly by the left adnexa's normal sentence.
    const QString expected =
        u"胎儿：\n"
        u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，"
        u"脐带绕颈圈，脊柱连续整齐，股骨长mm，四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，"
        u"腹壁完整，肝脏、胃泡、肾、膀胱可见，胎盘位于子宫壁，厚mm，成熟度级，下缘距宫颈内口mm，"
        u"羊水深径mm，羊水指数mm，脐带横切面呈“吕”字形，CDFI仅见一条脐动脉及一条脐静脉，脐动脉血流S/D=。"
        u"受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。\n\n"
        u"母体：\n"
        u"右附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内部透声好，后方回声增强，CDFI其内部及边缘未见血流信号"
        u"。"
        u"左侧附件区未见明显异常回声。"_s;
    QCOMPARE(named<QPlainTextEdit>(&window, u"超声所见编辑框"_s)->toPlainText(), expected);
}

// QTEST_MAIN creates a full application, which these widget tests need.
QTEST_MAIN(OrganPanelGuiTest)
#include "OrganPanelGuiTest.moc"
