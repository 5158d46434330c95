#include "BuilderDsl.h"
#include "CodeAlphabet.h"
#include "FindingsBuilder.h"
#include "FindingsBuilderTable.h"
#include "OrganCatalogue.h"
#include "OrganNumber.h"

#include <QTest>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace OrganNumber;

namespace {

// The organs whose findings builders exist so far, with the side words the
// composer gives them.
const QList<std::pair<int, QStringList>> builtOrgans = {
    {Stomach, {{}}},   {Liver, {{}}},
    {Gallbladder, {{}}}, {Pancreas, {{}}},
    {Spleen, {{}}},    {RightKidney, {u"右"_s}},
    {LeftKidney, {u"左"_s}}, {Bladder, {{}}},
    {Prostate, {{}}},  {RightTestis, {u"右"_s, u"双"_s}},
    {LeftTestis, {u"左"_s}}, {Appendix, {{}}},
    {Bowel, {{}}},
};

// The check each builder's slot table must pass to compile: a table that
// drifted from its slot enum would let rules write the wrong slot.
namespace SlotTableDrift {
using BuilderDsl::SlotRow;
using BuilderDsl::slotsFollowEnum;
enum { First, Second, Count };
constexpr SlotRow inOrder[] = {{First, u"first"}, {Second, u"second"}};
constexpr SlotRow swapped[] = {{Second, u"second"}, {First, u"first"}};
constexpr SlotRow rowMissing[] = {{First, u"first"}};
constexpr SlotRow rowOutsideEnum[] = {{First, u"first"}, {Second, u"second"}, {Count, u"third"}};
constexpr SlotRow rowTwice[] = {{First, u"first"}, {First, u"first"}};
static_assert(slotsFollowEnum(inOrder, Count));
static_assert(!slotsFollowEnum(swapped, Count));
static_assert(!slotsFollowEnum(rowMissing, Count));
static_assert(!slotsFollowEnum(rowOutsideEnum, Count));
static_assert(!slotsFollowEnum(rowTwice, Count));
} // namespace SlotTableDrift

QString allCodes(int organ)
{
    QString codes;
    for (int i = 1; i <= OrganCatalogue::organ(organ)->diseases.size(); ++i)
        codes += CodeAlphabet::codeFor(i);
    return codes;
}

} // namespace

class BuildersTest : public QObject
{
    Q_OBJECT

private slots:
    void finishing_data();
    void finishing();
    void golden_data();
    void golden();
    void gists_data();
    void gists();
    void tablesAreSound();
    void everyCode_data();
    void everyCode();
};

void BuildersTest::finishing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("finishing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("N turns inner periods into commas") << u"甲。乙，"_s << int(Finishing::Periods) << u"甲，乙。"_s;
    QTest::newRow("N on a text ending in a period") << u"甲，乙。"_s << int(Finishing::Periods) << u"甲，乙。"_s;
    QTest::newRow("P keeps inner periods") << u"甲。乙，"_s << int(Finishing::LastMark) << u"甲。乙。"_s;
    QTest::newRow("none") << u"甲。乙，"_s << int(Finishing::None) << u"甲。乙，"_s;
    QTest::newRow("empty stays empty") << QString() << int(Finishing::Periods) << QString();
}

void BuildersTest::finishing()
{
    QFETCH(QString, text);
    QFETCH(int, finishing);
    QFETCH(QString, expected);
    QCOMPARE(FindingsBuilder::finish(text, Finishing(finishing)), expected);
}

void BuildersTest::golden_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cdfi");

    QTest::newRow("肝脏 ac")
        << Liver << u"ac"_s << QString()
        << u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑，边缘稍钝，实质回声细密增强，远场回声衰减，肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流，肝内管状结构欠清晰，门脉主干内径mm，胆总管内径mm。"_s
        << true;
    QTest::newRow("肝脏 gj: the duct stone wins over the dilated ducts")
        << Liver << u"gj"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，肝管腔内探及一高回声团块伴声影，大小mmXmm，阻塞部位以上肝管扩张，胆总管内径mm。"_s
        << false;
    QTest::newRow("肝脏 jg: the same in the other order")
        << Liver << u"jg"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，肝管腔内探及一高回声团块伴声影，大小mmXmm，阻塞部位以上肝管扩张，胆总管内径mm。"_s
        << false;
    QTest::newRow("肝脏 hk: the stone fills the common duct")
        << Liver << u"hk"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，胆总管内探及一强回声团阻塞管腔，大小mmXmm，梗阻处以上胆管扩张，内径mm。"_s
        << false;
    QTest::newRow("肝脏 b: ASCII comma kept inside")
        << Liver << u"b"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声减低均匀，肝静脉增宽，内径mm,门脉主干内径mm，胆总管内径mm。"_s
        << false;
    QTest::newRow("胆囊 m") << Gallbladder << u"m"_s << QString() << u"餐后胆囊未显示，"_s << false;
    QTest::newRow("胆囊 m with others") << Gallbladder << u"ecm"_s << QString() << u"餐后胆囊未显示，"_s << true;
    QTest::newRow("胆囊 eh: full of stones alone")
        << Gallbladder << u"eh"_s << QString()
        << u"胆囊窝正常无回声的胆囊腔消失，前方胆囊壁可见，囊壁后方见宽大弧形强回声伴声影。"_s << false;
    QTest::newRow("胆囊 e")
        << Gallbladder << u"e"_s << QString()
        << u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，胆囊内见一强回声团伴声影，大小mmXmm，随体位移动。"_s
        << false;
    QTest::newRow("胆囊 hi keeps the trailing comma")
        << Gallbladder << u"hi"_s << QString()
        << u"胆囊窝正常无回声的胆囊腔消失，前方胆囊壁可见，囊壁后方见宽大弧形强回声伴声影。囊壁见一等回声团自壁向腔内隆起，大小mmXmm，后方无声影，不随体位移动，CDFI其内未见明显血流信号，"_s
        << true;
    QTest::newRow("右肾 e")
        << RightKidney << u"e"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离，肾窦见一强光团伴声影，大小mmXmm。右输尿管无扩张。"_s
        << false;
    QTest::newRow("左肾 a")
        << LeftKidney << u"a"_s << u"左"_s
        << u"左肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。左输尿管段探及一强光团伴声影，大小mmXmm，距肾盂口mm，强光团以上输尿管扩张，内径mm，CDFI见强光团后方有快闪伪像。"_s
        << true;
    QTest::newRow("左肾 ab: the stone sentence wins")
        << LeftKidney << u"ba"_s << u"左"_s
        << u"左肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。左输尿管段探及一强光团伴声影，大小mmXmm，距肾盂口mm，强光团以上输尿管扩张，内径mm，CDFI见强光团后方有快闪伪像。"_s
        << true;
    QTest::newRow("右肾 b")
        << RightKidney << u"b"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。右输尿管上段扩张mm，中、下段因肠气干扰未显示。"_s
        << false;
    QTest::newRow("右肾 r puts the duplex sinus in front")
        << RightKidney << u"r"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，内部见两组肾窦回声，两者互不相通，上位肾窦较小，肾窦未见分离。右输尿管无扩张。"_s
        << false;
    QTest::newRow("右肾 s") << RightKidney << u"s"_s << u"右"_s << u"右肾未探及。"_s << false;
    QTest::newRow("左肾 s with others") << LeftKidney << u"afs"_s << u"左"_s << u"左肾未探及。"_s << false;
    QTest::newRow("膀胱 ij") << Bladder << u"ij"_s << QString() << u"膀胱无尿未显示。"_s << false;
    QTest::newRow("膀胱 a")
        << Bladder << u"a"_s << QString()
        << u"膀胱充盈尚好，壁光滑连续，膀胱内见一强光团伴声影，大小mmXmm，可随体位移动。"_s << false;
    QTest::newRow("膀胱 b")
        << Bladder << u"b"_s << QString()
        << u"膀胱充盈尚好，壁光滑连续，侧输尿管膀胱入口处见一强光团伴声影，大小mmXmm，不随体位移动，腔内未见异常回声。"_s
        << false;
    QTest::newRow("膀胱 i leaves the lumen empty")
        << Bladder << u"i"_s << QString()
        << u"膀胱充盈尚好，膀胱后壁见一菜花样不均质低回声团块，大小mmXmmXmm，基底较宽，不随体位移动，局部粘膜线中断，肌层显示不清，外壁尚连续，CDFI其内血流信号丰富，Vmaxcm/s，RI。"_s
        << true;
    QTest::newRow("脾脏 b")
        << Spleen << u"b"_s << QString()
        << u"脾脏形态大小正常，厚径mm,长径mm，实质回声均匀，脾门处脾静脉内径mm。"_s << false;
    QTest::newRow("脾脏 dl: hidden spleen answers no")
        << Spleen << u"dl"_s << QString() << u"脾被肺下界掩盖显示不清。"_s << false;
    QTest::newRow("前列腺 ae")
        << Prostate << u"ae"_s << QString() << u"因膀胱无尿，前列腺未显示。"_s << true;
    QTest::newRow("前列腺 b")
        << Prostate << u"b"_s << QString()
        << u"前列腺形态规则，大小mmXmmXmm，包膜连续，实质回声均匀，内外腺比例正常，前列腺内腺见一强回声不伴声影，大小mmXmm。"_s
        << false;
    QTest::newRow("睾丸 d 双")
        << RightTestis << u"d"_s << u"双"_s
        << u"双侧睾丸大小形态正常，包膜完整，实质回声细密均匀，内未见明显异常回声，双附睾增大，以头尾部为重，表面尚光滑，头尾部实质回声减低不均，CDFI附睾内低回声区可见丰富彩色血流信号，PW呈高速低阻血流。"_s
        << true;
    QTest::newRow("睾丸 b 左")
        << LeftTestis << u"b"_s << u"左"_s
        << u"左侧睾丸大小形态正常，包膜完整，实质回声细密均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声，鞘膜腔内见无回声区，最宽达mm。"_s
        << false;
    QTest::newRow("阑尾 ad: the abscess only")
        << Appendix << u"ad"_s << QString()
        << u"右下腹阑尾区探及一mmXmmXmm形态不规则杂乱不均的低回声区，边界模糊，CDFI病灶周边可见血流信号。"_s
        << true;
    QTest::newRow("胰腺 i") << Pancreas << u"i"_s << QString() << u"胰腺因胃肠气干扰未显示。"_s << false;
    QTest::newRow("胰腺 gi keeps the earlier yes")
        << Pancreas << u"gi"_s << QString() << u"胰腺因胃肠气干扰未显示。"_s << true;
    QTest::newRow("胰腺 d")
        << Pancreas << u"d"_s << QString()
        << u"胰腺形态大小正常，轮廓规整，实质回声均匀，主胰管无扩张，胰管内见数个强回声团，胰周动静脉走行正常。"_s
        << false;
    QTest::newRow("胃 a")
        << Stomach << u"a"_s << QString()
        << u"胃饮水600mm扫查，贲门形态规整，液体通过顺利，胃内未见潴留食物，胃小弯位于脐下mm，胃下界位于脐下mm，胃壁层次均匀清晰连续，胃壁厚度正常，粘膜皱襞无明显增粗，未见明显肿块和溃疡灶，胃蠕动正常，幽门开放自然，十二指肠球形态大小及内部回声未见异常。"_s
        << false;
    QTest::newRow("胃 f")
        << Stomach << u"f"_s << QString()
        << u"胃饮水600mm扫查，贲门形态规整，液体通过顺利，胃内未见潴留食物，胃壁层次均匀清晰连续，胃壁厚度正常，粘膜皱襞无明显增粗，未见明显肿块和溃疡灶，胃蠕动正常，幽门开放自然，十二指肠球部形态尚规则，面积变小，粘膜增厚水肿，未见明显溃疡灶，球部充盈有激惹征象。"_s
        << false;
    QTest::newRow("肠 e")
        << Bowel << u"e"_s << QString()
        << u"腹部探及一mmXmmXmm低回声包块，包块近中心部位可见气体强回声，纵切面呈假肾征，横切面呈靶环，CDFI低回声内血流信号丰富。"_s
        << true;
}

void BuildersTest::golden()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QString, side);
    QFETCH(QString, expected);
    QFETCH(bool, cdfi);
    const auto result = FindingsBuilderTable::build(organ, codes, side);
    QVERIFY(result.has_value());
    QCOMPARE(result->text, expected);
    QCOMPARE(result->cdfiReported, cdfi);
}

// Each sentence written from a gist carries its blanks and ends with its mark.
void BuildersTest::gists_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");       // slot written; "" for a whole text
    QTest::addColumn<QStringList>("carries");
    QTest::addColumn<QString>("mark");

    auto row = [](const char *name, int organ, const QString &code, const QString &role,
                  const QStringList &carries, const QString &mark) {
        QTest::newRow(name) << organ << code << role << carries << mark;
    };
    const QString comma = u"，"_s;
    const QString period = u"。"_s;
    row("胃 g", Stomach, u"g"_s, u"lesions"_s, {u"mmXmm"_s, u"低回声"_s, u"溃疡"_s, u"强回声"_s, u"皱襞增粗"_s}, comma);
    row("胃 j", Stomach, u"j"_s, u"cardia"_s, {u"mmXmmXmm"_s, u"狭窄"_s, u"CDFI"_s}, comma);
    row("胃 k", Stomach, u"k"_s, u"lesions"_s, {u"最厚处约mm"_s, u"范围约mm"_s, u"深约mm"_s, u"浆膜"_s, u"CDFI"_s}, comma);
    row("胃 l", Stomach, u"l"_s, u"lesions"_s, {u"mmXmmXmm"_s, u"幽门管"_s, u"狭窄"_s, u"CDFI"_s}, comma);
    row("胃 m", Stomach, u"m"_s, u"lesions"_s, {u"mmXmmXmm"_s, u"粘膜下"_s, u"溃疡"_s, u"CDFI"_s}, comma);
    row("胃 n", Stomach, u"n"_s, u"cardia"_s, {u"内径约mm"_s, u"无回声"_s, u"CDFI"_s, u"PW"_s, u"静脉频谱"_s}, comma);
    row("肝 d", Liver, u"d"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"高回声"_s, u"无声晕"_s, u"CDFI"_s}, period);
    row("肝 l", Liver, u"l"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"低回声"_s, u"边界模糊"_s, u"CDFI"_s}, period);
    row("肝 m", Liver, u"m"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"混合回声"_s, u"宽约mm"_s, u"CDFI"_s}, period);
    row("肝 n", Liver, u"n"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"无回声"_s, u"宽约mm"_s, u"CDFI"_s}, period);
    row("肝 o", Liver, u"o"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"无声晕"_s, u"CDFI："_s}, period);
    row("肝 q", Liver, u"q"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"包膜"_s, u"CDFI："_s}, period);
    row("肝 r", Liver, u"r"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"低回声晕"_s, u"CDFI"_s, u"高速高阻"_s}, period);
    row("肝 s", Liver, u"s"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"胆管壁增厚"_s, u"扩张"_s, u"CDFI"_s}, period);
    row("肝 t", Liver, u"t"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"多个"_s, u"靶环征"_s, u"CDFI"_s}, period);
    row("肝 u", Liver, u"u"_s, u"commonDuct"_s, {u"内径mm"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("胆囊 i", Gallbladder, u"i"_s, u"wall"_s, {u"mmXmm"_s, u"无声影"_s, u"不随体位移动"_s, u"CDFI"_s}, comma);
    row("胆囊 k", Gallbladder, u"k"_s, u"wall"_s, {u"mmXmmXmm"_s, u"基底较窄"_s, u"CDFI："_s}, comma);
    row("胆囊 l", Gallbladder, u"l"_s, u"wall"_s, {u"mmXmmXmm"_s, u"基底较宽"_s, u"Vmaxcm/s"_s, u"RI，"_s}, comma);
    row("胰腺 f", Pancreas, u"f"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"无回声"_s, u"CDFI"_s}, comma);
    row("脾 d", Spleen, u"d"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"无回声"_s, u"后方回声增强"_s, u"CDFI"_s}, comma);
    row("脾 h", Spleen, u"h"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"楔形"_s, u"脾门"_s, u"CDFI"_s}, comma);
    row("脾 f", Spleen, u"f"_s, u"surroundings"_s, {u"mmXmmXmm"_s, u"脾门"_s, u"CDFI"_s}, period);
    row("脾 g", Spleen, u"g"_s, u"size"_s, {u"mmXmmXmm"_s, u"脾门样结构"_s, u"CDFI"_s}, period);
    row("肾 g", RightKidney, u"g"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"肾窦"_s, u"CDFI"_s}, comma);
    row("肾 j", RightKidney, u"j"_s, u"parenchyma"_s, {u"mmXmm"_s, u"声影"_s, u"CDFI"_s}, comma);
    row("肾 k", RightKidney, u"k"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"高回声"_s, u"CDFI"_s}, comma);
    row("肾 l", RightKidney, u"l"_s, u"parenchyma"_s, {u"mmXmmXmm"_s, u"高速低阻"_s, u"Vmaxcm/s"_s}, comma);
    row("肾 m", RightKidney, u"m"_s, u"sinus"_s, {u"mmXmmXmm"_s, u"肾窦"_s, u"CDFI"_s}, period);
    row("膀胱 c", Bladder, u"c"_s, u"orifice"_s, {u"侧输尿管膀胱入口处"_s, u"mmXmmXmm"_s, u"CDFI"_s}, comma);
    row("膀胱 f", Bladder, u"f"_s, u"wall"_s, {u"厚约mm"_s, u"约mm"_s, u"高回声"_s}, comma);
    row("膀胱 d", Bladder, u"d"_s, u"wall"_s, {u"mmXmmXmm"_s, u"相通"_s, u"CDFI"_s}, period);
    row("膀胱 i", Bladder, u"i"_s, u"wall"_s, {u"mmXmmXmm"_s, u"菜花样"_s, u"Vmaxcm/s"_s, u"RI，"_s}, comma);
    row("膀胱 g", Bladder, u"g"_s, u"wall"_s, {u"mmXmmXmm"_s, u"前列腺"_s, u"CDFI："_s}, period);
    row("阑尾 a", Appendix, u"a"_s, QString(), {u"长约mm"_s, u"7-10mm"_s, u"靶环征"_s, u"CDFI"_s}, period);
    row("阑尾 b", Appendix, u"b"_s, QString(), {u">10mm"_s, u"厚约mm"_s, u"内径mm"_s, u"CDFI"_s}, period);
    row("阑尾 c", Appendix, u"c"_s, QString(), {u">15mm"_s, u"约mm"_s, u"CDFI"_s}, period);
    row("肠 a", Bowel, u"a"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"鱼刺状"_s, u"增强/减弱"_s}, period);
    row("肠 b", Bowel, u"b"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"稀疏"_s, u"增强/减弱"_s}, period);
    row("肠 c", Bowel, u"c"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"结肠袋"_s, u"火柴头"_s}, period);
    row("肠 d", Bowel, u"d"_s, u"findings"_s, {u"mmXmmXmm"_s, u"套袖征"_s, u"同心圆"_s}, period);
}

void BuildersTest::gists()
{
    QFETCH(int, organ);
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(QStringList, carries);
    QFETCH(QString, mark);

    const BuilderSpec *spec = FindingsBuilderTable::forOrgan(organ);
    QVERIFY(spec != nullptr);
    const int slot = role.isEmpty() ? -1 : spec->slotIndex(role);
    QString fragment;
    for (const BuilderRule &rule : spec->rules) {
        if (rule.when.anyOf != code)
            continue;
        for (const BuilderAction &action : rule.actions) {
            const bool wanted = role.isEmpty() ? action.kind == BuilderAction::Whole
                                               : action.slot == slot && !action.text.isEmpty();
            if (wanted)
                fragment = action.text;
        }
    }
    QVERIFY2(!fragment.isEmpty(), "no fragment found");
    for (const QString &part : carries)
        QVERIFY2(fragment.contains(part), qPrintable(part + u" missing from "_s + fragment));
    QVERIFY2(fragment.endsWith(mark), qPrintable(fragment));
}

// Every rule writes to a slot that exists and may change, and tests codes
// of the organ's own list.
void BuildersTest::tablesAreSound()
{
    for (const auto &[organ, sides] : builtOrgans) {
        const BuilderSpec *spec = FindingsBuilderTable::forOrgan(organ);
        QVERIFY(spec != nullptr);
        const QString codes = allCodes(organ);
        for (const BuilderRule &rule : spec->rules) {
            for (QChar code : QString(rule.when.anyOf + rule.when.noneOf))
                QVERIFY2(codes.contains(code), qPrintable(spec->name + code));
            QVERIFY(rule.when.emptySlot < spec->slotList.size());
            for (const BuilderAction &action : rule.actions) {
                const bool usesSlot = action.kind == BuilderAction::Set
                                      || action.kind == BuilderAction::Add
                                      || action.kind == BuilderAction::Prepend
                                      || action.kind == BuilderAction::Clear;
                if (!usesSlot)
                    continue;
                QVERIFY2(action.slot >= 0 && action.slot < spec->slotList.size(),
                         qPrintable(spec->name));
                QVERIFY2(!spec->slotList.at(action.slot).fixed,
                         qPrintable(spec->name + spec->slotList.at(action.slot).role));
            }
        }
    }
}

void BuildersTest::everyCode_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("side");
    for (const auto &[organ, sides] : builtOrgans) {
        const QString all = allCodes(organ);
        for (const QString &side : sides) {
            for (QChar code : all)
                QTest::addRow("%d %s %s", organ, qPrintable(QString(code)), qPrintable(side))
                    << organ << QString(code) << side;
            QTest::addRow("%d all %s", organ, qPrintable(side)) << organ << all << side;
            QString reversed = all;
            std::reverse(reversed.begin(), reversed.end());
            QTest::addRow("%d all reversed %s", organ, qPrintable(side)) << organ << reversed << side;
        }
    }
}

void BuildersTest::everyCode()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QString, side);
    const auto result = FindingsBuilderTable::build(organ, codes, side);
    QVERIFY(result.has_value());
    const QString &text = result->text;
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.endsWith(u'。') || text.endsWith(u'，'), qPrintable(text));
    for (const QString &bad : {u"。。"_s, u"，。"_s, u"，，"_s})
        QVERIFY2(!text.contains(bad), qPrintable(text));
    // Only the gallbladder, which has no finishing step, may end on a comma.
    if (organ != Gallbladder)
        QVERIFY2(text.endsWith(u'。'), qPrintable(text));
    if (!side.isEmpty())
        QVERIFY2(text.startsWith(side), qPrintable(text));
    // The order of ticking never changes a single organ's text.
    QString reversed = codes;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(FindingsBuilderTable::build(organ, reversed, side)->text, text);
}

QTEST_GUILESS_MAIN(BuildersTest)
#include "BuildersTest.moc"
