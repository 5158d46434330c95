/*
 * Checks the static tables that findings composition relies on. The code alphabet must map
 * positions to distinct characters and back again. The organ catalogue must hold 31 entries with
 * the expected caption, page, grid cell, disease-list ends and left-click rule. Each organ's check
 * box and panel must sit at the expected screen geometry. The FindingCodes store must keep each
 * organ's codes separately. QTest calls each `_data` slot before its partner slot and runs the
 * partner once per row, with QFETCH reading that row's columns.
 */
#include "CodeAlphabet.h"
#include "FindingCodes.h"
#include "OrganCatalogue.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void alphabet();
    void organTable_data();
    void organTable();
    void everyOrganHasItsOwnPlace();
    void panelPosition_data();
    void panelPosition();
    void findingCodes();
};

// Positions 0 and 64 yield a null QChar, so the valid range checked here starts at 1. The loop
// then requires every code up to Size to be unique and to map back to its own position through
// positionOf.
void CatalogueTest::alphabet()
{
    QCOMPARE(CodeAlphabet::codeFor(1), u'a');
    QCOMPARE(CodeAlphabet::codeFor(21), u'u');
    QCOMPARE(CodeAlphabet::codeFor(27), u'0');
    QCOMPARE(CodeAlphabet::codeFor(37), u'~');
    QCOMPARE(CodeAlphabet::codeFor(53), u'\\');
    QCOMPARE(CodeAlphabet::codeFor(54), u'α');
    QCOMPARE(CodeAlphabet::codeFor(63), u'μ');
    QVERIFY(CodeAlphabet::codeFor(0).isNull());
    QVERIFY(CodeAlphabet::codeFor(64).isNull());
    // positionOf returns 0 for a character that is not a code; the loop below proves that no valid
    // position maps to 0.
    QCOMPARE(CodeAlphabet::positionOf(u'ι'), 0);
    QCOMPARE(CodeAlphabet::positionOf(u'κ'), 0);
    QSet<QChar> seen;
    for (int i = 1; i <= CodeAlphabet::Size; ++i) {
        const QChar code = CodeAlphabet::codeFor(i);
        QVERIFY2(!seen.contains(code), qPrintable(QString(code)));
        seen.insert(code);
        QCOMPARE(CodeAlphabet::positionOf(code), i);
    }
}

void CatalogueTest::organTable_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("listLength");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("rule");

    // Rules are stored as ints in the table so that one column type covers every LeftClickRule
    // value.
    const int plain = int(LeftClickRule::Plain);
    // Adds one row tagged "number caption" and streams the ten values in the same order as the
    // columns declared above.
    auto row = [](int n, const QString &box, const QString &caption, int page, int r, int c, int length,
                  const QString &first, const QString &last, int rule) {
        QTest::addRow("%d %s", n, qPrintable(caption))
            << n << box << caption << page << r << c << length << first << last << rule;
    };
    row(1, u"肝脏选择框"_s, u"肝脏"_s, 0, 1, 1, 21, u"脂肪肝"_s, u"壶腹部癌"_s, plain);
    row(2, u"胆囊选择框"_s, u"胆囊"_s, 0, 1, 2, 13, u"胆囊增大"_s, u"餐后胆囊未显示"_s, plain);
    row(3, u"胰腺选择框"_s, u"胰腺"_s, 0, 1, 3, 9, u"水肿型胰腺炎"_s, u"胰腺未显示"_s, plain);
    row(4, u"脾脏选择框"_s, u"脾脏"_s, 0, 1, 4, 12, u"脾肿大"_s, u"脾未显示"_s, plain);
    row(5, u"右肾选择框"_s, u"右肾"_s, 0, 1, 5, 19, u"右输尿管结石"_s, u"右肾未探及"_s, plain);
    row(6, u"左肾选择框"_s, u"左肾"_s, 0, 1, 6, 19, u"左输尿管结石"_s, u"左肾未探及"_s, plain);
    row(7, u"胃选择框"_s, u"胃"_s, 0, 2, 3, 14, u"胃下垂"_s, u"胃底静脉曲张"_s, plain);
    row(8, u"阑尾选择框"_s, u"阑尾"_s, 0, 2, 4, 4, u"单纯性阑尾炎"_s, u"阑尾周围脓肿"_s, plain);
    row(9, u"膀胱选择框"_s, u"膀胱"_s, 0, 2, 1, 10, u"膀胱结石"_s, u"膀胱未显示"_s, plain);
    row(10, u"前列腺选择框"_s, u"前列腺"_s, 0, 2, 2, 5, u"前列腺增生"_s, u"前列腺未显示"_s, plain);
    row(11, u"甲状腺选择框"_s, u"甲状腺"_s, 0, 2, 5, 8, u"单纯性甲状腺肿"_s, u"甲状腺癌"_s, plain);
    row(12, u"心脏选择框"_s, u"心脏"_s, 0, 2, 6, 1, u"心脏疾病通用模板"_s, u"心脏疾病通用模板"_s, plain);
    row(13, u"子宫选择框"_s, u"子宫"_s, 0, 3, 1, 21, u"双子宫"_s, u"子宫直肠窝积液"_s, int(LeftClickRule::Uterus));
    row(14, u"右附件选择框"_s, u"右附件"_s, 0, 3, 2, 15, u"卵泡囊肿"_s, u"已破裂宫外孕"_s, int(LeftClickRule::Adnexa));
    row(15, u"左附件选择框"_s, u"左附件"_s, 0, 3, 3, 15, u"卵泡囊肿"_s, u"已破裂宫外孕"_s, int(LeftClickRule::Adnexa));
    // Organs with an empty disease list, such as 16, 30 and 31, pass empty first and last strings,
    // and organTable skips those comparisons.
    row(16, u"排卵选择框"_s, u"测排卵"_s, 0, 3, 4, 0, {}, {}, int(LeftClickRule::Ovulation));
    row(17, u"右乳房选择框"_s, u"右乳房"_s, 0, 3, 5, 12, u"右乳腺小叶增生"_s, u"右乳腺淋巴瘤"_s, plain);
    row(18, u"左乳房选择框"_s, u"左乳房"_s, 0, 3, 6, 12, u"左乳腺小叶增生"_s, u"左乳腺淋巴瘤"_s, plain);
    const int stage = int(LeftClickRule::PregnancyStage);
    row(19, u"早早孕选择框"_s, u"早早孕"_s, 0, 4, 1, 11, u"双子宫"_s, u"宫后积液"_s, stage);
    row(20, u"早孕选择框"_s, u"早孕"_s, 0, 4, 2, 16, u"双子宫"_s, u"过期流产"_s, stage);
    row(21, u"早中孕选择框"_s, u"早中孕"_s, 0, 4, 3, 10, u"脐带绕颈"_s, u"胎死宫内"_s, stage);
    row(22, u"中晚孕选择框"_s, u"中晚孕"_s, 0, 4, 4, 20, u"脐带绕颈"_s, u"胎死宫内"_s, stage);
    row(23, u"肠选择框"_s, u"肠"_s, 1, 1, 1, 5, u"空肠梗阻"_s, u"大肠癌"_s, plain);
    row(24, u"右睾丸选择框"_s, u"右睾丸"_s, 1, 1, 2, 5, u"睾丸炎"_s, u"精索静脉曲张"_s, plain);
    row(25, u"左睾丸选择框"_s, u"左睾丸"_s, 1, 1, 3, 5, u"睾丸炎"_s, u"精索静脉曲张"_s, plain);
    row(26, u"右眼选择框"_s, u"右眼"_s, 1, 1, 4, 13, u"白内障"_s, u"脉络膜黑色素瘤"_s, plain);
    row(27, u"左眼选择框"_s, u"左眼"_s, 1, 1, 5, 13, u"白内障"_s, u"脉络膜黑色素瘤"_s, plain);
    row(28, u"体表选择框"_s, u"体表肿物"_s, 1, 1, 6, 21, u"急性淋巴结炎"_s, u"软组织淋巴水肿"_s, plain);
    row(29, u"颈血管选择框"_s, u"颈部血管"_s, 1, 2, 1, 16, u"右颈动脉IMT增厚"_s, u"左锁骨下动脉盗血"_s, plain);
    row(30, u"腹水选择框"_s, u"腹腔积液"_s, 1, 2, 2, 0, {}, {}, int(LeftClickRule::Effusion));
    row(31, u"胸水选择框"_s, u"胸腔积液"_s, 1, 2, 3, 0, {}, {}, int(LeftClickRule::Effusion));
}

void CatalogueTest::organTable()
{
    QFETCH(int, number);
    QFETCH(QString, box);
    QFETCH(QString, caption);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, listLength);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, rule);

    // Every row's number must resolve to an entry whose fields all match that row.
    const Organ *organ = OrganCatalogue::organ(number);
    QVERIFY(organ != nullptr);
    QCOMPARE(organ->number, number);
    QCOMPARE(organ->checkBoxName, box);
    QCOMPARE(organ->caption, caption);
    QCOMPARE(organ->page, page);
    QCOMPARE(organ->row, row);
    QCOMPARE(organ->column, column);
    QCOMPARE(organ->diseases.size(), listLength);
    // first() and last() require a non-empty QList, so the ends of the list are checked only when
    // the list has entries.
    if (listLength > 0) {
        QCOMPARE(organ->diseases.first(), first);
        QCOMPARE(organ->diseases.last(), last);
    }
    QCOMPARE(int(organ->rule), rule);
    // Looking up by box name must return the very same entry pointer as looking up by number, not
    // merely an equal one.
    QCOMPARE(OrganCatalogue::organByBoxName(box), organ);
}

// Numbers 0 and 32 return null, which bounds valid organ numbers to 1..31. Every box is 48×24, and
// the page together with the top-left corner must be unique. Two pages may reuse a position:
// organs 7 and 31 both sit in row 2, column 3 (on pages 0 and 1) and share (150, 46).
void CatalogueTest::everyOrganHasItsOwnPlace()
{
    QCOMPARE(OrganCatalogue::organs().size(), 31);
    QVERIFY(OrganCatalogue::organ(0) == nullptr);
    QVERIFY(OrganCatalogue::organ(32) == nullptr);
    QSet<QString> places;
    for (const Organ &organ : OrganCatalogue::organs()) {
        const QRect box = organ.boxGeometry();
        QCOMPARE(box.size(), QSize(48, 24));
        // The page is part of the key so that the same cell on different pages is not reported as
        // a clash.
        const QString place = u"%1:%2,%3"_s.arg(organ.page).arg(box.x()).arg(box.y());
        QVERIFY2(!places.contains(place), qPrintable(place));
        places.insert(place);
    }
    QCOMPARE(OrganCatalogue::organ(7)->boxGeometry().topLeft(), QPoint(150, 46));
    QCOMPARE(OrganCatalogue::organ(31)->boxGeometry().topLeft(), QPoint(150, 46));
    // Organ 22 sits in row 4, column 4. Compared with organ 7, x grows by 63 for one column and y
    // by 66 for two rows.
    QCOMPARE(OrganCatalogue::organ(22)->boxGeometry().topLeft(), QPoint(213, 112));
    // The Dandy-Walker entry keeps its full-width dash.
    QCOMPARE(OrganCatalogue::organ(22)->diseases.at(10), u"Dandy－Walker综合征"_s);
}

// Organs in the same row share a y value; organs 1 and 6 both get 294, and their x values differ
// by 315 across five columns. Column 1 gives x 77 on both pages, as organs 1 and 29 show.
void CatalogueTest::panelPosition_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("肝脏") << 1 << QPoint(77, 294);
    QTest::newRow("左肾") << 6 << QPoint(392, 294);
    QTest::newRow("中晚孕") << 22 << QPoint(266, 394);
    QTest::newRow("颈部血管 on the second page") << 29 << QPoint(77, 328);
}

void CatalogueTest::panelPosition()
{
    QFETCH(int, organ);
    QFETCH(QPoint, expected);
    // Every row passes the same QPoint(10, 517), so the expected values differ only by organ.
    QCOMPARE(OrganCatalogue::panelPosition(*OrganCatalogue::organ(organ), QPoint(10, 517)), expected);
}

// add ignores a code already present and otherwise appends. For example, a, c, a gives "ac"; then
// adding b and removing c gives "ab". contains is checked per organ, so a code on organ 1 is not
// found on organ 2.
void CatalogueTest::findingCodes()
{
    FindingCodes codes;
    codes.add(1, u'a');
    codes.add(1, u'c');
    codes.add(1, u'a');
    QCOMPARE(codes.text(1), u"ac"_s);
    codes.add(1, u'b');
    codes.remove(1, u'c');
    QCOMPARE(codes.text(1), u"ab"_s);
    QVERIFY(codes.contains(1, u'b'));
    QVERIFY(!codes.contains(2, u'b'));
    // Each organ keeps its own text even where two share a list.
    codes.add(14, u'a');
    QCOMPARE(codes.text(15), QString());
    // Slot 35 accepts a code, while adding to slot 36 leaves its text empty.
    codes.add(35, u'α');
    QCOMPARE(codes.text(35), u"α"_s);
    codes.add(36, u'a');
    QCOMPARE(codes.text(36), QString());
    // clear empties one slot, and clearAll empties every slot from 1 to SlotCount.
    codes.clear(1);
    QCOMPARE(codes.text(1), QString());
    codes.clearAll();
    for (int n = 1; n <= FindingCodes::SlotCount; ++n)
        QVERIFY(codes.text(n).isEmpty());
}

// The class is declared in this .cpp with Q_OBJECT, so the moc output must be included here.
// QTEST_GUILESS_MAIN supplies a main that needs no GUI.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "CatalogueTest.moc"
