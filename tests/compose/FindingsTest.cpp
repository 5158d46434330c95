/*
 * Checks the findings text that FindingsComposer builds from a SelectionState. compose rows
 * describe ticked organs and codes as a string such as "右肾:e 左肾", which preparedSelection turns
 * into a state. expected() assembles the reference text from stored normal sentences, the closing
 * line, builder output and literals. This makes each row pin down sentence order, separators and
 * when the closing line appears. everyOrganWithEveryCode runs every organ that has a disease list
 * through each single code and through all of its codes at once, alone and beside a neighbour. It
 * checks the punctuation seams rather than the exact text.
 */
#include "CodeAlphabet.h"
#include "ExpectedSentences.h"
#include "FindingsBuilderTable.h"
#include "FindingsComposer.h"
#include "NormalSentences.h"
#include "OrganCatalogue.h"
#include "OrganNumber.h"
#include "PreparedSelection.h"

#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace {

// The text appended for each "CLOSE" piece.
const QString closing = u"CDFI：上述脏器未探及异常血流信号。"_s;

// Joins expected pieces: "N:liver" is a normal sentence, "CLOSE" the
// closing statement, "B:右肾:e:右" a builder's text, anything else literal.
QString expected(const QStringList &pieces)
{
    // The sentence table is fetched on every call. Q_ASSERT is compiled out in release builds,
    // where a missing name would add an empty string through value().
    const QHash<QString, QString> sentences = expectedSentences();
    QString text;
    for (const QString &piece : pieces) {
        if (piece.startsWith(u"N:")) {
            Q_ASSERT(sentences.contains(piece.mid(2)));
            text += sentences.value(piece.mid(2));
        } else if (piece == u"CLOSE") {
            text += closing;
        } else if (piece.startsWith(u"B:")) {
            // For example, "B:右肾:e:右" splits into B, 右肾, e, 右. For "B:右附件:a" there is no fourth
            // part, so parts.value(3) passes an empty QString as the side.
            const QStringList parts = piece.split(u':');
            text += FindingsBuilderTable::build(organNumber(parts.at(1)), parts.at(2),
                                                parts.value(3))->text;
        } else {
            text += piece;
        }
    }
    return text;
}

// The other member of a pair, or for a single organ the liver (or the
// stomach for the liver itself), ticked normal beside it.
int neighbour(int organ)
{
    using namespace OrganNumber;
    static const QList<std::pair<int, int>> pairs = {
        {RightKidney, LeftKidney}, {RightAdnexa, LeftAdnexa}, {RightBreast, LeftBreast},
        {RightTestis, LeftTestis}, {RightEye, LeftEye}};
    for (const auto &[right, left] : pairs) {
        if (organ == right)
            return left;
        if (organ == left)
            return right;
    }
    // Organs outside the five pairs fall through the loop, so neighbour(Stomach) and
    // neighbour(Heart) both return Liver.
    return organ == OrganNumber::Liver ? OrganNumber::Stomach : OrganNumber::Liver;
}

} // namespace

class FindingsTest : public QObject
{
    Q_OBJECT

private slots:
    void normalSentencesAreExact();
    void compose_data();
    void compose();
    void everyOrganWithEveryCode_data();
    void everyOrganWithEveryCode();
};

// The names must follow the order of NormalSentences::Name values 0..Count-1. The size check makes
// an enum value without a name fail here, before any text is compared.
void FindingsTest::normalSentencesAreExact()
{
    const QStringList names = {
        u"early-mid-pregnancy"_s, u"mid-late-pregnancy"_s, u"heart"_s, u"carotid"_s,
        u"eyes-both"_s, u"right-eye-in-pair"_s, u"left-eye-in-pair"_s, u"right-eye-alone"_s,
        u"left-eye-alone"_s, u"thyroid"_s, u"breasts-both"_s, u"right-breast-in-pair"_s,
        u"left-breast-in-pair"_s, u"right-breast-alone"_s, u"left-breast-alone"_s,
        u"stomach"_s, u"liver"_s, u"gallbladder"_s, u"pancreas"_s, u"spleen"_s,
        u"kidneys-both"_s, u"right-kidney"_s, u"left-kidney"_s, u"bladder"_s, u"prostate"_s,
        u"testes-both"_s, u"right-testis"_s, u"left-testis"_s, u"appendix"_s, u"bowel"_s,
        u"uterus"_s, u"very-early-pregnancy"_s, u"early-pregnancy"_s, u"adnexa-both"_s,
        u"right-adnexa"_s, u"left-adnexa"_s, u"right-adnexa-then-left"_s, u"ovulation"_s,
        u"pleural-effusion"_s, u"ascites"_s, u"body-surface"_s};
    QCOMPARE(names.size(), int(NormalSentences::Count));
    const QHash<QString, QString> sentences = expectedSentences();
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(NormalSentences::text(NormalSentences::Name(i)), sentences.value(names.at(i)));
}

void FindingsTest::compose_data()
{
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QStringList>("pieces");

    // An empty selection must produce an empty string, without even the closing line.
    QTest::newRow("nothing ticked") << u""_s << QStringList();
    QTest::newRow("liver alone") << u"肝脏"_s << QStringList{u"N:liver"_s, u"CLOSE"_s};
    // The heart, and (further down) neck vessels or a liver cyst, produce no closing line even
    // when the liver is ticked beside them. The closing statement depends on what else is ticked,
    // not just on the liver.
    QTest::newRow("heart alone") << u"心脏"_s << QStringList{u"N:heart"_s};
    QTest::newRow("liver and heart")
        << u"肝脏 心脏"_s << QStringList{u"N:heart"_s, u"N:liver"_s};
    QTest::newRow("liver cyst reports CDFI itself")
        << u"肝脏:c"_s
        << QStringList{u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm。"_s};
    QTest::newRow("fatty liver and cyst")
        << u"肝脏:ac"_s
        << QStringList{u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑，边缘稍钝，实质回声细密增强，远场回声衰减，肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流，肝内管状结构欠清晰，门脉主干内径mm，胆总管内径mm。"_s};
    QTest::newRow("appendix alone") << u"阑尾"_s << QStringList{u"N:appendix"_s};
    QTest::newRow("pancreas not shown")
        << u"胰腺:i"_s << QStringList{u"胰腺因胃肠气干扰未显示。"_s};
    // A pancreas that is not shown gets the closing line only when another organ, here the
    // gallbladder, is reported normally.
    QTest::newRow("pancreas not shown with a normal gallbladder")
        << u"胆囊 胰腺:i"_s
        << QStringList{u"N:gallbladder"_s, u"胰腺因胃肠气干扰未显示。"_s, u"CLOSE"_s};
    QTest::newRow("bladder without urine")
        << u"膀胱:j"_s << QStringList{u"膀胱无尿未显示。"_s};
    // This text ends with "，", and the closing line follows it directly.
    QTest::newRow("gallbladder not shown after a meal")
        << u"胆囊:m"_s << QStringList{u"餐后胆囊未显示，"_s, u"CLOSE"_s};
    // A fetal stage ticked with a maternal organ splits the text into two headed sections
    // separated by a blank line. When the stage is ticked alone, no headings appear.
    QTest::newRow("mid-late pregnancy with liver")
        << u"中晚孕 肝脏"_s
        << QStringList{u"胎儿：\r\n"_s, u"N:mid-late-pregnancy"_s, u"\r\n\r\n母体：\r\n"_s,
                       u"N:liver"_s, u"CLOSE"_s};
    QTest::newRow("mid-late pregnancy alone")
        << u"中晚孕"_s << QStringList{u"N:mid-late-pregnancy"_s};
    // When two stages are ticked, only one is reported: early-mid over mid-late, and very-early
    // over early.
    QTest::newRow("early-mid wins over mid-late")
        << u"中晚孕 早中孕"_s << QStringList{u"N:early-mid-pregnancy"_s};
    QTest::newRow("early pregnancy belongs to the mother")
        << u"早孕"_s << QStringList{u"N:early-pregnancy"_s, u"CLOSE"_s};
    QTest::newRow("very early pregnancy wins over early")
        << u"早早孕 早孕"_s << QStringList{u"N:very-early-pregnancy"_s, u"CLOSE"_s};
    QTest::newRow("right kidney stone, left normal")
        << u"右肾:e 左肾"_s
        << QStringList{u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离，肾窦见一强光团伴声影，大小mmXmm。右输尿管无扩张。"_s,
                       u"N:left-kidney"_s, u"CLOSE"_s};
    QTest::newRow("right kidney normal, left ureter stone")
        << u"右肾 左肾:a"_s
        << QStringList{u"N:right-kidney"_s, u"B:左肾:a:左"_s};
    QTest::newRow("both kidneys normal") << u"右肾 左肾"_s << QStringList{u"N:kidneys-both"_s, u"CLOSE"_s};
    QTest::newRow("left kidney alone") << u"左肾"_s << QStringList{u"N:left-kidney"_s, u"CLOSE"_s};
    QTest::newRow("both kidneys abnormal")
        << u"右肾:e 左肾:e"_s
        << QStringList{u"B:右肾:e:右"_s, u"B:左肾:e:左"_s, u"CLOSE"_s};
    // Identical code strings on both testes merge into a single two-sided text. The next row shows
    // that the same codes in a different order are reported per side.
    QTest::newRow("testes with the same codes: one text with 双")
        << u"右睾丸:a 左睾丸:a"_s
        << QStringList{u"双侧睾丸增大，大小mmXmmXmm，包膜完整，内部回声不均匀，可见多个形态不规则片状回声减低区，CDFI睾丸内可见丰富彩色血流信号，PW呈高速低阻血流，附睾头大小形态正常，内未见明显占位性回声。"_s};
    QTest::newRow("testes with the same codes in another order")
        << u"右睾丸:ab 左睾丸:ba"_s
        << QStringList{u"B:右睾丸:ab:右"_s, u"B:左睾丸:ba:左"_s};
    QTest::newRow("testes normal") << u"右睾丸 左睾丸"_s << QStringList{u"N:testes-both"_s, u"CLOSE"_s};
    QTest::newRow("left testis with hydrocele, right normal")
        << u"右睾丸 左睾丸:b"_s
        << QStringList{u"N:right-testis"_s, u"B:左睾丸:b:左"_s, u"CLOSE"_s};
    // Ascites, pleural effusion and body surface are placed after the closing line, in the order
    // this row and the next one fix.
    QTest::newRow("ascites after the closing statement")
        << u"腹腔积液 肝脏"_s << QStringList{u"N:liver"_s, u"CLOSE"_s, u"N:ascites"_s};
    QTest::newRow("effusions and body surface in order")
        << u"体表肿物 腹腔积液 胸腔积液"_s
        << QStringList{u"N:pleural-effusion"_s, u"N:ascites"_s, u"N:body-surface"_s};
    QTest::newRow("neck vessels report CDFI")
        << u"颈部血管 肝脏"_s << QStringList{u"N:carotid"_s, u"N:liver"_s};
    QTest::newRow("both eyes normal") << u"右眼 左眼"_s << QStringList{u"N:eyes-both"_s};
    QTest::newRow("right eye alone") << u"右眼"_s << QStringList{u"N:right-eye-alone"_s};
    QTest::newRow("breasts normal") << u"右乳房 左乳房"_s << QStringList{u"N:breasts-both"_s, u"CLOSE"_s};
    QTest::newRow("left breast alone") << u"左乳房"_s << QStringList{u"N:left-breast-alone"_s, u"CLOSE"_s};
    QTest::newRow("adnexa normal") << u"右附件 左附件"_s << QStringList{u"N:adnexa-both"_s, u"CLOSE"_s};
    QTest::newRow("ovulation asks for no closing") << u"测排卵"_s << QStringList{u"N:ovulation"_s};
    QTest::newRow("a code on an organ without a list is ignored")
        << u"测排卵:a"_s << QStringList{u"N:ovulation"_s};
    // The order of the ticked string is irrelevant; output follows the fixed order listed in
    // pieces.
    QTest::newRow("anatomical order")
        << u"膀胱 肝脏 胃 甲状腺 脾脏 胰腺 胆囊 前列腺 肠 子宫"_s
        << QStringList{u"N:thyroid"_s, u"N:stomach"_s, u"N:liver"_s, u"N:gallbladder"_s,
                       u"N:pancreas"_s, u"N:spleen"_s, u"N:bladder"_s, u"N:prostate"_s,
                       u"N:bowel"_s, u"N:uterus"_s, u"CLOSE"_s};
    // In the adnexa rows, a one-sided finding gets a literal side prefix before the builder text.
    // Codes whose text covers both sides (c on the right, d on the left) stand alone and drop the
    // other side.
    QTest::newRow("right adnexa cyst, left normal")
        << u"右附件:a 左附件"_s << QStringList{u"右"_s, u"B:右附件:a"_s, u"N:left-adnexa"_s};
    QTest::newRow("right normal, left cyst")
        << u"右附件 左附件:a"_s << QStringList{u"N:right-adnexa-then-left"_s, u"B:左附件:a"_s};
    QTest::newRow("polycystic on the right speaks for both sides")
        << u"右附件:c 左附件"_s << QStringList{u"B:右附件:c"_s};
    QTest::newRow("a bilateral left text stands alone")
        << u"右附件:a 左附件:d"_s << QStringList{u"B:左附件:d"_s};
    QTest::newRow("one-sided findings on both adnexa")
        << u"右附件:a 左附件:m"_s
        << QStringList{u"右"_s, u"B:右附件:a"_s, u"左"_s, u"B:左附件:m"_s};
    QTest::newRow("right adnexa alone names its side")
        << u"右附件:m"_s << QStringList{u"右"_s, u"B:右附件:m"_s, u"CLOSE"_s};
    QTest::newRow("left adnexa alone names its side")
        << u"左附件:a"_s << QStringList{u"左"_s, u"B:左附件:a"_s};
    QTest::newRow("a bilateral text alone names no side")
        << u"左附件:c"_s << QStringList{u"B:左附件:c"_s};
    QTest::newRow("heart template is followed by an empty line")
        << u"心脏:a 肝脏"_s << QStringList{u"B:心脏:a"_s, u"\r\n\r\n"_s, u"N:liver"_s};
    QTest::newRow("neck vessels without plaque leave the closing to the liver")
        << u"颈部血管:a 肝脏"_s << QStringList{u"B:颈部血管:a"_s, u"N:liver"_s, u"CLOSE"_s};
    QTest::newRow("right eye abnormal, left normal")
        << u"右眼:a 左眼"_s << QStringList{u"B:右眼:a:右"_s, u"N:left-eye-in-pair"_s};
    QTest::newRow("left eye abnormal, right normal")
        << u"右眼 左眼:d"_s << QStringList{u"N:right-eye-in-pair"_s, u"B:左眼:d:左"_s};
    QTest::newRow("right breast normal leads into the left findings")
        << u"右乳房 左乳房:h"_s << QStringList{u"N:right-breast-in-pair"_s, u"B:左乳房:h"_s};
    // Both breasts abnormal use the longer "右侧"/"左侧" prefixes, while a normal right breast leads
    // straight into the left findings.
    QTest::newRow("both breasts abnormal")
        << u"右乳房:a 左乳房:i"_s << QStringList{u"右侧"_s, u"B:右乳房:a"_s, u"左侧"_s, u"B:左乳房:i"_s};
    QTest::newRow("thyroid reports CDFI itself")
        << u"甲状腺:f 肝脏"_s << QStringList{u"B:甲状腺:f"_s, u"N:liver"_s};
    QTest::newRow("uterus with a device asks for the closing")
        << u"子宫:d"_s << QStringList{u"B:子宫:d"_s, u"CLOSE"_s};
    QTest::newRow("early pregnancy with codes belongs to the mother")
        << u"早孕:a"_s << QStringList{u"B:早孕:a"_s, u"CLOSE"_s};
    QTest::newRow("fetus with codes and the mother")
        << u"早中孕:a 右附件"_s
        << QStringList{u"胎儿：\r\n"_s, u"B:早中孕:a"_s, u"\r\n\r\n母体：\r\n"_s, u"N:right-adnexa"_s, u"CLOSE"_s};
    QTest::newRow("body surface with codes after the closing")
        << u"体表肿物:a 肝脏"_s << QStringList{u"N:liver"_s, u"CLOSE"_s, u"B:体表肿物:a"_s};
    // The ticked string is empty, and compose() adds the codes itself for rows whose tag starts
    // with "unticked".
    QTest::newRow("unticked organ with codes is left out")
        << u""_s << QStringList();
}

void FindingsTest::compose()
{
    QFETCH(QString, ticked);
    QFETCH(QStringList, pieces);
    SelectionState state = preparedSelection(ticked);
    // Organ 1 is set unticked but given codes "ac", so the row proves that codes on an unticked
    // organ never reach the text.
    if (QByteArray(QTest::currentDataTag()).startsWith("unticked"))
        state.setOrgan(1, false, u"ac"_s);
    QCOMPARE(FindingsComposer::composeFindings(state), expected(pieces));
}

void FindingsTest::everyOrganWithEveryCode_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    // Organs with empty disease lists are skipped. For a list of 21 entries this adds 21
    // single-code rows plus one "… all" row holding all 21 codes in alphabet order.
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (organ.diseases.isEmpty())
            continue;
        QString all;
        for (int i = 1; i <= organ.diseases.size(); ++i) {
            const QChar code = CodeAlphabet::codeFor(i);
            all += code;
            QTest::addRow("%s %s", qPrintable(organ.caption), qPrintable(QString(code)))
                << organ.number << QString(code);
        }
        QTest::addRow("%s all", qPrintable(organ.caption)) << organ.number << all;
    }
}

void FindingsTest::everyOrganWithEveryCode()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    SelectionState state;
    state.setOrgan(organ, true, codes);
    // Every organ that has a disease list must have a builder.
    QVERIFY(FindingsBuilderTable::forOrgan(organ) != nullptr);
    // The state is copied before the neighbour is ticked, so the run without a neighbour is not
    // affected by the run with one.
    for (const bool withNeighbour : {false, true}) {
        // With its pair member (or a neighbour) ticked normal as well, the
        // joins between the sentences are checked too.
        SelectionState both = state;
        if (withNeighbour)
            both.setOrgan(neighbour(organ), true, QString());
        const QString text = FindingsComposer::composeFindings(withNeighbour ? both : state);
        QVERIFY(!text.isEmpty());
        // Any text must end with a full stop, a comma or a line break.
        QVERIFY2(text.endsWith(u'。') || text.endsWith(u'，') || text.endsWith(u"\r\n"),
                 qPrintable(text));
        // Rejected seams are doubled or mixed punctuation, and a stray 侧 after a full stop or line
        // break. In rows such as "右侧", 侧 follows a side name, so a 侧 at the very start would mean
        // the side name was lost.
        for (const QString &bad : {u"。。"_s, u"，。"_s, u"，，"_s, u"。侧"_s, u"\n侧"_s})
            QVERIFY2(!text.contains(bad), qPrintable(text));
        QVERIFY2(!text.startsWith(u'侧'), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(FindingsTest)
#include "FindingsTest.moc"
