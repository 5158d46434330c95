/*
 * Checks the quick-remark button on the window's second tab. First the two fixed remark texts are
 * compared with copies written out here. Then each data row ticks some organ boxes, or marks one
 * organ abnormal through its disease list, and expects one of the two texts. The remark box starts
 * with other text and the findings box with 所见. The checks therefore show that a press replaces
 * the whole remark, leaves the findings alone, and a second press gives the same text rather than
 * appending it.
 */
#include "QuickRemarks.h"
#include "MainWindow.h"
#include "TabControl.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Written out here rather than taken from the code, so that a changed
// character in the code shows.
const QString obstetric =
    u"胎方位、胎心、脐带绕颈、羊水量仅反映探查时的情况。受胎儿体位、透声条件等因素限制未能完全探查到胎儿颅内细微结构及五官（双眼、双耳、鼻、口唇）、手指、脚指等小器官细微结构情况。胆脾胰尚未能清楚显示。双肾受体位、遮挡等因素影响不能保证同时探及。孕18周后因各种影响因素不能保证所检查项目均能完整检查到。孕30周后因宫内拥挤等因素，未能保证完整探查到四肢情况。心脏畸形不能完全排出。"_s;
const QString general =
    u"肥胖者及部分老年人组织透声性差可能明显影响图象清晰度。消瘦、畸形、胃肠胀气、腹肌紧张、行动不便、不配合等可增加超声扫查盲区。某些脏器如胆囊管、输尿管、输卵管、阑尾通常不能显示，仅明显肿大扩张时方可能显示。含气空腔脏器如胃肠多不能显示，填充液体排空气体后方可显示。胆囊、胰腺建议空腹检查。膀胱、前列腺、子宫附件建议充盈膀胱后检查。"_s;

// Ticks an organ as abnormal: its list, the first disease, confirm.
void tickWithDisease(MainWindow &window, const QString &box)
{
    // A right click at (10, 10) inside the box opens its disease list; the next lines look that
    // list up by name on the whole window, so it has to be open first.
    QTest::mouseClick(named<QCheckBox>(&window, box), Qt::RightButton, {}, QPoint(10, 10));
    auto *list = named<QListWidget>(&window, u"疾病选择列表框"_s);
    // Row 0 is made current and Space toggles its check, so the organ's first disease is the one
    // ticked.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    named<QAbstractButton>(&window, u"确认并退出按钮"_s)->click();
}

} // namespace

class QuickRemarksTest : public QObject {
    Q_OBJECT

private slots:
    void textsAsWritten();
    void remark_data();
    void remark();
};

void QuickRemarksTest::textsAsWritten()
{
    // Exact comparison: any changed character in either QuickRemarks text fails here.
    QCOMPARE(QuickRemarks::obstetricRemark(), obstetric);
    QCOMPARE(QuickRemarks::generalRemark(), general);
    // Each text is one paragraph without a line feed.
    QVERIFY(!obstetric.contains(u'\n') && !general.contains(u'\n'));
}

void QuickRemarksTest::remark_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("abnormal");
    QTest::addColumn<QString>("expected");
    // The expected column is the entire remark box content after a press. 早中孕 or 中晚孕 give the
    // obstetric text. 早孕 or 早早孕 alone, plain organs and nothing ticked give the general one.
    QTest::newRow("nothing ticked") << QStringList() << QString() << general;
    QTest::newRow("早中孕") << QStringList{u"早中孕选择框"_s} << QString() << obstetric;
    QTest::newRow("中晚孕") << QStringList{u"中晚孕选择框"_s} << QString() << obstetric;
    // Nothing is left-clicked in this row; 中晚孕 is ticked only by choosing a disease, so the
    // abnormal path must select the obstetric text as well.
    QTest::newRow("中晚孕 with a disease") << QStringList() << u"中晚孕选择框"_s << obstetric;
    QTest::newRow("早孕 only") << QStringList{u"早孕选择框"_s} << QString() << general;
    QTest::newRow("早早孕 only") << QStringList{u"早早孕选择框"_s} << QString() << general;
    QTest::newRow("liver and gallbladder") << QStringList{u"肝脏选择框"_s, u"胆囊选择框"_s} << QString() << general;
    // Ticking 子宫 unticks the pregnancy stages.
    QTest::newRow("中晚孕, then 子宫") << QStringList{u"中晚孕选择框"_s, u"子宫选择框"_s} << QString() << general;
}

void QuickRemarksTest::remark()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, abnormal);
    QFETCH(QString, expected);
    WindowFixture fixture;
    MainWindow &window = fixture.open();
    // Page 1 is enabled and shown before any box on it is clicked.
    window.tabs()->setPageEnabled(1, true);
    window.tabs()->setCurrentIndex(1);
    // Left clicks toggle the boxes in list order, which matters for the row where 子宫 comes after
    // 中晚孕.
    for (const QString &box : ticked)
        named<QCheckBox>(&window, box)->click();
    if (!abnormal.isEmpty())
        tickWithDisease(window, abnormal);
    auto *remarks = named<QPlainTextEdit>(&window, u"备注编辑框"_s);
    auto *findings = named<QPlainTextEdit>(&window, u"超声所见编辑框"_s);
    // Both boxes hold text before the press, so the comparisons below prove the button overwrites
    // the remarks and never touches the findings.
    findings->setPlainText(u"所见"_s);
    remarks->setPlainText(u"医生先写的备注"_s);

    auto *button = named<QAbstractButton>(&window, u"快速备注按钮"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(remarks->toPlainText(), expected);
    // Pressed again, the same text again, not twice.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(remarks->toPlainText(), expected);
    QCOMPARE(findings->toPlainText(), u"所见"_s);
}

QTEST_MAIN(QuickRemarksTest)
#include "QuickRemarksTest.moc"
