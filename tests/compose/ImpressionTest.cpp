/*
 * Table-driven Qt tests of the impression text. phrases() checks PhraseTables::build for one
 * organ, a string of code letters and an optional side prefix, comparing both the phrase and its
 * found flag. compose() turns a space-separated spec into a SelectionState through
 * preparedSelection, runs it through ImpressionComposer::composeImpression, and compares the whole
 * text. everyOrganWithEveryCode generates rows from OrganCatalogue and checks only the shape of
 * the output. everyFixedWordingIsWritten walks every ImpressionSentences name. Each *_data slot
 * fills the table that QTest then feeds, row by row, to the slot of the same name.
 */
#include "CodeAlphabet.h"
#include "ImpressionComposer.h"
#include "ImpressionSentences.h"
#include "OrganCatalogue.h"
#include "OrganNumber.h"
#include "PhraseTables.h"
#include "PreparedSelection.h"

#include <QRegularExpression>
#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace OrganNumber;

// Runs without widgets. Each slot is independent, and the only state it shares is the static
// OrganCatalogue and tables it queries.
class ImpressionTest : public QObject
{
    Q_OBJECT

private slots:
    void phrases_data();
    void phrases();
    void compose_data();
    void compose();
    void everyOrganWithEveryCode_data();
    void everyOrganWithEveryCode();
    void everyFixedWordingIsWritten();
};

// Columns are the organ number, its code letters in the order given, the side prefix passed to
// build, the expected phrase, and whether build reports a finding. The rows pin ordering rules;
// for example, a later code may replace, outrank or extend an earlier one.
void ImpressionTest::phrases_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("found");

    // A code the liver's sequence does not emit leaves only the closing full stop, with found
    // false.
    QTest::newRow("codes outside the sequence") << Liver << u"j"_s << QString() << u"。"_s << false;
    QTest::newRow("liver order of emission")
        << Liver << u"ca"_s << QString() << u"脂肪肝伴肝囊肿。"_s << true;
    QTest::newRow("liver k only without h, i, u")
        << Liver << u"kh"_s << QString() << u"胆总管结石。"_s << true;
    // This code pair yields neither a phrase nor a finding, not even the full stop.
    QTest::newRow("gallbladder not shown with others") << Gallbladder << u"me"_s << QString() << QString() << false;
    QTest::newRow("uterus: the later replacement wins")
        << Uterus << u"st"_s << QString() << u"子宫全切术后，仅见阴道闭合气线回声。"_s << true;
    QTest::newRow("uterus stump with a cyst")
        << Uterus << u"ags"_s << QString() << u"宫颈残端伴宫颈囊肿。"_s << true;
    QTest::newRow("right eye with prefix")
        << RightEye << u"ba"_s << u"右"_s << u"右白内障伴晶状体半脱位。"_s << true;
    // The same code "j" is worded differently when it comes first and when it follows another
    // finding.
    QTest::newRow("breast lipoma first") << RightBreast << u"j"_s << QString() << u"乳腺脂肪瘤。"_s << true;
    QTest::newRow("breast lipoma later")
        << RightBreast << u"ja"_s << QString() << u"乳腺小叶增生伴脂肪瘤。"_s << true;
    // A not-shown code clears found even though the phrase keeps its full stop.
    QTest::newRow("pancreas not shown clears found") << Pancreas << u"i"_s << QString() << u"。"_s << false;
    QTest::newRow("bladder without urine alone") << Bladder << u"j"_s << QString() << u"膀胱无尿未显示。。"_s << false;
    QTest::newRow("spleen hidden")
        << Spleen << u"al"_s << QString() << u"脾被肺下界掩盖显示不清。"_s << true;
    QTest::newRow("early pregnancy: first phrase that applies")
        << EarlyPregnancy << u"pm"_s << QString() << u"孕囊皱缩变形下移无胎心（考虑难免流产）。"_s << true;
    QTest::newRow("early pregnancy with a fibroid")
        << EarlyPregnancy << u"fd"_s << QString() << u"子宫浆膜下肌瘤伴宫内早孕伴宫颈囊肿。"_s << true;
    QTest::newRow("very early twins")
        << VeryEarlyPregnancy << u"i"_s << QString() << u"宫内双孕囊早早孕（双胎？）。"_s << true;
    QTest::newRow("early-mid comma list")
        << EarlyMidPregnancy << u"aj"_s << QString()
        << u"单胎头位中孕（相当于孕周天），胎死宫内，脐带绕颈圈。"_s << true;
    QTest::newRow("mid-late comma list")
        << MidLatePregnancy << u"kt"_s << QString()
        << u"单胎头位晚孕，胎死宫内，Dandy-Walker综合征。"_s << true;
    QTest::newRow("body surface")
        << BodySurface << u"ua"_s << QString()
        << u"皮下椭圆形结节（考虑急性淋巴结炎），皮下组织增厚（考虑淋巴水肿）。"_s << true;
    QTest::newRow("neck vessels both sides thickened")
        << NeckVessels << u"ah"_s << QString() << u"双侧颈动脉内中膜增厚。"_s << true;
    // With steal given for both sides, only the right-side phrase is written.
    QTest::newRow("neck vessels steal on both sides: right wins")
        << NeckVessels << u"po"_s << QString() << u"右锁骨下动脉盗血。"_s << true;
    QTest::newRow("neck vessels later right plaque")
        << NeckVessels << u"ab"_s << QString() << u"右颈动脉内中膜增厚，右颈总动脉内附壁斑块。"_s << true;
    QTest::newRow("kidney stone with hydronephrosis")
        << RightKidney << u"ec"_s << u"右"_s << u"右肾结石伴右肾轻中度积水。"_s << true;
    // Adding "s" to "ec" discards the stone and the hydronephrosis and leaves only the not-found
    // phrase.
    QTest::newRow("kidney not found")
        << RightKidney << u"ecs"_s << u"右"_s << u"右肾未探及。"_s << true;
    QTest::newRow("kidney ureter stone with severe hydronephrosis and stone")
        << LeftKidney << u"eda"_s << u"左"_s << u"左输尿管段结石伴左肾重度积水伴左肾结石。"_s << true;
    QTest::newRow("kidney ureter dilatation alone")
        << LeftKidney << u"b"_s << u"左"_s << u"左输尿管段扩张。"_s << true;
    // The prefix is applied to every part of the phrase, so "双" repeats for both findings.
    QTest::newRow("kidney duplex then cyst")
        << RightKidney << u"fr"_s << u"双"_s << u"双肾重复肾伴双肾囊性占位（肾囊肿）。"_s << true;
    QTest::newRow("kidney ureter dilatation with severe hydronephrosis")
        << LeftKidney << u"bd"_s << u"左"_s << u"左输尿管上段扩张伴左肾重度积水。"_s << true;
    // Code order matters: "d" before "c" leaves only the mild-to-moderate phrase.
    QTest::newRow("kidney mild hydronephrosis outranks severe")
        << RightKidney << u"dc"_s << u"右"_s << u"右肾轻中度积水。"_s << true;
}

void ImpressionTest::phrases()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QString, prefix);
    QFETCH(QString, phrase);
    QFETCH(bool, found);
    // build returns the text and the finding flag together, and both are checked.
    const PhraseResult result = PhraseTables::build(organ, codes, prefix);
    QCOMPARE(result.phrase, phrase);
    QCOMPARE(result.found, found);
}

// Each spec lists organ captions separated by spaces, with ":codes" added for abnormal organs.
// Abnormal findings become "n、" lines ending in \r\n. Normal organs merge into one closing
// sentence that follows the last line without a trailing \r\n.
void ImpressionTest::compose_data()
{
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("expected");

    // An empty selection composes to an empty string.
    QTest::newRow("nothing ticked") << u""_s << u""_s;
    QTest::newRow("only ovulation") << u"测排卵"_s << u"月经第天监测卵泡，侧卵巢见优势卵泡。"_s;
    QTest::newRow("only normal organs")
        << u"脾脏 胰腺 胆囊 肝脏"_s << u"肝胆胰脾未见明显异常声像。"_s;
    // With no normal organ, the single numbered line keeps its trailing \r\n.
    QTest::newRow("abnormal line and no normal organ") << u"胆囊:e"_s << u"1、胆囊结石。\r\n"_s;
    // The not-shown code hides the stone, so no numbered line is written.
    QTest::newRow("gallbladder not shown with a stone")
        << u"胆囊:me"_s << u"餐后胆囊未显示。"_s;
    QTest::newRow("gallbladder not shown after organ names")
        << u"肝脏 胆囊:me"_s << u"肝未见明显异常声像，餐后胆囊未显示。"_s;
    QTest::newRow("appendix alone") << u"阑尾"_s << u"右下腹未见典型阑尾肿大声像。"_s;
    QTest::newRow("appendix and bowel")
        << u"阑尾 肠"_s << u"右下腹未见典型阑尾肿大声像，肠区扫查未发现明显异常声像。"_s;
    QTest::newRow("bowel alone") << u"肠"_s << u"肠区扫查未见明显异常声像。"_s;
    QTest::newRow("mid-late pregnancy with normal adnexa")
        << u"中晚孕 右附件 左附件"_s << u"单胎头位中晚孕。母体双侧附件未见明显异常声像。"_s;
    QTest::newRow("mid-late pregnancy alone") << u"中晚孕"_s << u"单胎头位中晚孕。"_s;
    // Two pregnancy stages ticked at once: only the early-mid sentence appears.
    QTest::newRow("early-mid pregnancy wins the first place")
        << u"中晚孕 早中孕"_s << u"单胎头位中孕（相当于孕周天）。"_s;
    QTest::newRow("abnormal mid-late pregnancy")
        << u"中晚孕:a"_s << u"1、单胎头位晚孕，脐带绕颈圈。\r\n"_s;
    QTest::newRow("early pregnancy alone") << u"早孕"_s << u"宫内早孕。"_s;
    QTest::newRow("very early pregnancy alone") << u"早早孕"_s << u"宫内早早孕可能。"_s;
    QTest::newRow("early pregnancy with only an effusion")
        << u"早孕:i 肝脏"_s << u"1、子宫直肠窝积液。\r\n2、宫内早孕。肝未见明显异常声像。"_s;
    QTest::newRow("very early pregnancy with an effusion and a cyst")
        << u"早早孕:kf"_s << u"1、宫内早早孕伴宫颈囊肿。\r\n2、子宫直肠窝积液。\r\n"_s;
    QTest::newRow("uterus with only an effusion")
        << u"子宫:u"_s << u"1、子宫直肠窝积液。\r\n2、子宫未见明显异常声像。"_s;
    // The same codes on both kidneys merge into one "双" line, and the ureters close as both
    // normal.
    QTest::newRow("both kidneys with a stone")
        << u"右肾:e 左肾:e"_s << u"1、双肾结石。\r\n2、双输尿管未见明显异常声像。"_s;
    // The merge compares the codes in order, so "ec" against "ce" gives two side phrases on one
    // line.
    QTest::newRow("both kidneys, same codes in another order")
        << u"右肾:ec 左肾:ce"_s
        << u"1、右肾结石伴右肾轻中度积水。左肾结石伴左肾轻中度积水。\r\n2、双输尿管未见明显异常声像。"_s;
    QTest::newRow("right ureter stone, left kidney normal")
        << u"右肾:a 左肾"_s << u"1、右输尿管段结石。\r\n2、左肾左输尿管未见明显异常声像。"_s;
    QTest::newRow("right ureter dilatation, left kidney normal")
        << u"右肾:b 左肾"_s << u"1、右输尿管段扩张。\r\n2、左肾左输尿管未见明显异常声像。"_s;
    QTest::newRow("right kidney not found, left normal")
        << u"右肾:s 左肾"_s << u"1、右肾未探及。\r\n2、左肾左输尿管未见明显异常声像。"_s;
    QTest::newRow("right kidney alone normal") << u"右肾"_s << u"右肾右输尿管未见明显异常声像。"_s;
    QTest::newRow("right eye abnormal")
        << u"右眼:a 左眼"_s << u"1、右白内障。\r\n2、左眼未见明显异常声像。"_s;
    QTest::newRow("both eyes with cataract") << u"右眼:a 左眼:a"_s << u"1、双白内障。\r\n"_s;
    QTest::newRow("right breast cyst")
        << u"右乳房:h 左乳房"_s << u"1、右乳腺囊肿。\r\n2、左侧乳房未见明显异常声像。"_s;
    QTest::newRow("breasts differing")
        << u"右乳房:a 左乳房:h"_s << u"1、右乳腺小叶增生。左乳腺囊肿。\r\n"_s;
    QTest::newRow("breasts identical") << u"右乳房:h 左乳房:h"_s << u"1、双乳腺囊肿。\r\n"_s;
    QTest::newRow("testes normal") << u"右睾丸 左睾丸"_s << u"双侧睾丸未见明显异常声像。"_s;
    QTest::newRow("neck vessels with right codes only")
        << u"颈部血管:bc"_s
        << u"1、右颈总动脉附壁斑块，右颈内动脉内附壁斑块。\r\n2、左侧颈动脉未见明显异常声像。"_s;
    QTest::newRow("neck vessels with left codes only")
        << u"颈部血管:h"_s << u"1、左颈动脉内中膜增厚。\r\n2、右侧颈动脉未见明显异常声像。"_s;
    QTest::newRow("neck vessels normal with heart")
        << u"心脏 颈部血管"_s << u"心脏双侧颈动脉双侧椎动脉未见明显异常声像。"_s;
    QTest::newRow("heart template") << u"心脏:a"_s << u"1、心。\r\n"_s;
    QTest::newRow("body surface normal") << u"体表肿物"_s << u"体表肿胀处扫查未见明显异常声像。"_s;
    QTest::newRow("body surface normal after organs")
        << u"肝脏 体表肿物"_s << u"肝未见明显异常声像。体表肿胀处扫查未见明显异常声像。"_s;
    QTest::newRow("three lines")
        << u"肝脏 胆囊:e 胰腺 脾脏 右肾 左肾 腹腔积液"_s
        << u"1、胆囊结石。\r\n2、腹腔积液。\r\n3、肝胰脾双肾双输尿管未见明显异常声像。"_s;
    QTest::newRow("effusions in order")
        << u"腹腔积液 胸腔积液"_s << u"1、胸腔积液。\r\n2、腹腔积液。\r\n"_s;
    // A polycystic right ovary makes a bilateral line, and the normal left adnexa gets no sentence
    // of its own.
    QTest::newRow("polycystic right ovary speaks for both")
        << u"右附件:c 左附件"_s << u"1、双附件多囊卵巢。\r\n"_s;
    QTest::newRow("right adnexa cyst, left normal")
        << u"右附件:a 左附件"_s
        << u"1、右附件囊性回声（卵泡囊肿可能）。\r\n2、左附件未见明显异常声像。"_s;
    QTest::newRow("adnexa differing")
        << u"右附件:a 左附件:e"_s
        << u"1、右附件囊性回声（卵泡囊肿可能）。左附件囊性占位（巧克力囊肿可能）。\r\n"_s;
    QTest::newRow("adnexa differing, left bilateral")
        << u"右附件:a 左附件:d"_s << u"1、双附件黄素囊肿。\r\n"_s;
    QTest::newRow("pancreas not shown beside a normal gallbladder")
        << u"胆囊 胰腺:i"_s << u"胆未见明显异常声像，胰腺因胃肠气干扰未显示。"_s;
    QTest::newRow("prostate and bladder not shown")
        << u"膀胱:j 前列腺:e"_s << u"膀胱无尿未显示，前列腺未显示。"_s;
    QTest::newRow("liver with only dilated ducts writes no empty line")
        << u"肝脏:j 胆囊"_s << u"胆未见明显异常声像。"_s;
    // A Latin and a Greek letter outside the pancreas list leave the pancreas counted as normal.
    QTest::newRow("codes outside the organ's list count as none")
        << u"胰腺:zε 肝脏"_s << u"肝胰未见明显异常声像。"_s;
    // "ee" reduces to "e", so it matches the left kidney's "e" and merges into one line.
    QTest::newRow("a code given twice counts once")
        << u"右肾:ee 左肾:e"_s << u"1、双肾结石。\r\n2、双输尿管未见明显异常声像。"_s;
    // The ovulation sentence is always placed after the rest of the text, whatever its position in
    // the spec.
    QTest::newRow("ovulation after the composition")
        << u"测排卵 肝脏"_s << u"肝未见明显异常声像。月经第天监测卵泡，侧卵巢见优势卵泡。"_s;
}

void ImpressionTest::compose()
{
    QFETCH(QString, ticked);
    QFETCH(QString, expected);
    QCOMPARE(ImpressionComposer::composeImpression(preparedSelection(ticked)), expected);
}

// For a catalogued organ with N diseases, this makes 2N rows; codeFor maps the 1-based index to a
// code letter. An organ without diseases gets one bare row.
void ImpressionTest::everyOrganWithEveryCode_data()
{
    QTest::addColumn<QString>("ticked");
    // The index starts at 1 and includes diseases.size(), so every disease is covered exactly
    // once.
    for (const Organ &organ : OrganCatalogue::organs()) {
        for (int i = 1; i <= organ.diseases.size(); ++i) {
            const QString codes(CodeAlphabet::codeFor(i));
            // Alone and beside a normal organ, so that lines and the closing
            // sentence meet.
            QTest::addRow("%s %s", qPrintable(organ.caption), qPrintable(codes))
                << organ.caption + u':' + codes;
            QTest::addRow("%s %s with 胃", qPrintable(organ.caption), qPrintable(codes))
                << organ.caption + u':' + codes + u" 胃"_s;
        }
        if (organ.diseases.isEmpty())
            QTest::addRow("%s", qPrintable(organ.caption)) << organ.caption;
    }
}

void ImpressionTest::everyOrganWithEveryCode()
{
    QFETCH(QString, ticked);
    // Only the shape of the text is checked here. The wording itself is pinned by compose().
    const QString text = ImpressionComposer::composeImpression(preparedSelection(ticked));
    // The liver's dilated ducts alone have no phrase, and a line of "。" is not written.
    QVERIFY(!text.isEmpty() || ticked == u"肝脏:j");
    // A doubled full stop, or an enumeration comma followed by a full stop, would mean an empty
    // phrase was joined in.
    for (const QString &bad : {u"、。"_s, u"。。"_s})
        QVERIFY2(!text.contains(bad), qPrintable(text));
    // Matches "n、" at the text start or after \r\n, capturing the number and the rest of that line
    // up to the next carriage return.
    static const QRegularExpression numbered(u"(?:^|\\r\\n)(\\d+)、([^\\r]*)"_s);
    // Numbering must run 1, 2, 3 without gaps or repeats, and each number must have text after it.
    int expectedNumber = 1;
    for (const QRegularExpressionMatch &match : numbered.globalMatch(text)) {
        QCOMPARE(match.captured(1).toInt(), expectedNumber++);
        QVERIFY2(!match.captured(2).isEmpty(), qPrintable(text));
    }
}

// A name added to the table without its row would drop words from the text.
void ImpressionTest::everyFixedWordingIsWritten()
{
    // The cast to Name assumes names run contiguously from 0 to Count-1, and the failure message
    // reports the index of an empty wording.
    for (int i = 0; i < ImpressionSentences::Count; ++i)
        QVERIFY2(!ImpressionSentences::text(ImpressionSentences::Name(i)).isEmpty(), qPrintable(QString::number(i)));
}

// QTEST_GUILESS_MAIN runs without a GUI application. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(ImpressionTest)
#include "ImpressionTest.moc"
