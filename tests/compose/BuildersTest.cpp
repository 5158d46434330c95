/*
 * Tests the findings builders, which turn an organ number, a string of ticked disease codes and an
 * optional side word into report text. finishing checks the punctuation step alone, and golden
 * compares whole texts and the CDFI and bilateral flags for chosen code sets. gists looks inside
 * each organ's rule table for the sentence a single code writes. tablesAreSound checks every rule
 * against the organ catalogue and the slot list. everyCode builds each code alone and all codes
 * together, checking punctuation, the side prefix and that reversing the ticks changes nothing.
 */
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

// Every organ with a disease list, with the side words the composer gives
// its builder.
const QList<std::pair<int, QStringList>> builtOrgans = {
    {Stomach, {{}}},   {Liver, {{}}},
    {Gallbladder, {{}}}, {Pancreas, {{}}},
    {Spleen, {{}}},    {RightKidney, {u"右"_s}},
    {LeftKidney, {u"左"_s}}, {Bladder, {{}}},
    {Prostate, {{}}},  {RightTestis, {u"右"_s, u"双"_s}},
    {LeftTestis, {u"左"_s}}, {Appendix, {{}}},
    {Bowel, {{}}},     {EarlyMidPregnancy, {{}}},
    {MidLatePregnancy, {{}}}, {Uterus, {{}}},
    {VeryEarlyPregnancy, {{}}}, {EarlyPregnancy, {{}}},
    {RightAdnexa, {{}}}, {LeftAdnexa, {{}}},
    {Heart, {{}}},     {NeckVessels, {{}}},
    {RightEye, {u"右"_s}}, {LeftEye, {u"左"_s}},
    {Thyroid, {{}}},   {RightBreast, {{}}},
    {LeftBreast, {{}}}, {BodySurface, {{}}},
};

// The neck-vessel rows share this heading and the two normal side sentences, so each row spells
// out only the part its codes change.
const QString carotidHeading =
    u"    双侧颈总动脉、颈内动脉、颈外动脉结构内径正常，右颈动脉内-中膜厚mm，左颈动脉内-中膜厚mm，"_s;
const QString carotidRightNormal =
    u"右颈总动脉、右颈内动脉、右颈外动脉内膜表面尚光滑，CDFI彩色血流充盈良好，频谱形态正常，血流速度、阻力指数、搏动指数等在正常范围。"_s;
const QString carotidLeftNormal =
    u"左颈总动脉、左颈内动脉、左颈外动脉内膜表面尚光滑，CDFI彩色血流充盈良好，频谱形态正常，血流速度、阻力指数、搏动指数等在正常范围。"_s;
// The whole normal carotid paragraph, closed by a line break; the vertebral rows append their own
// paragraph after it.
const QString carotidNormal = carotidHeading + carotidRightNormal + carotidLeftNormal + u"\r\n"_s;

// The check each builder's slot table must pass to compile: a table that
// drifted from its slot enum would let rules write the wrong slot.
namespace SlotTableDrift {
using BuilderDsl::SlotRow;
using BuilderDsl::slotsFollowEnum;
// Count is both the number of real slots passed to slotsFollowEnum and, in rowOutsideEnum, a value
// just past them.
enum { First, Second, Count };
// Rows listed in enum order, one per value: the only table here that is expected to pass.
constexpr SlotRow inOrder[] = {{First, u"first"}, {Second, u"second"}};
// Both values are present, but out of enum order.
constexpr SlotRow swapped[] = {{Second, u"second"}, {First, u"first"}};
// One row short of Count.
constexpr SlotRow rowMissing[] = {{First, u"first"}};
// A third row whose value lies outside the enum's slots.
constexpr SlotRow rowOutsideEnum[] = {{First, u"first"}, {Second, u"second"}, {Count, u"third"}};
// The right length, but one value appears twice and the other never.
constexpr SlotRow rowTwice[] = {{First, u"first"}, {First, u"first"}};
// static_assert turns each check into a compile error, so the test binary will not build if
// slotsFollowEnum accepts a drifted table or rejects the sound one.
static_assert(slotsFollowEnum(inOrder, Count));
static_assert(!slotsFollowEnum(swapped, Count));
static_assert(!slotsFollowEnum(rowMissing, Count));
static_assert(!slotsFollowEnum(rowOutsideEnum, Count));
static_assert(!slotsFollowEnum(rowTwice, Count));
} // namespace SlotTableDrift

// Gives one code character per disease in the organ's list, in list order, through
// CodeAlphabet::codeFor. An organ with three diseases yields codeFor(1), codeFor(2) and codeFor(3)
// joined, and callers walk the result one QChar at a time. The organ must be one the catalogue
// knows, since its entry is dereferenced directly.
QString allCodes(int organ)
{
    QString codes;
    // Codes are numbered from 1, so the loop runs up to the disease count inclusive.
    for (int i = 1; i <= OrganCatalogue::organ(organ)->diseases.size(); ++i)
        codes += CodeAlphabet::codeFor(i);
    return codes;
}

} // namespace

// Q_OBJECT lets QtTest find the private slots through moc; the moc output is included at the end
// of the file.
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

// The Finishing value travels as an int column and is cast back in finishing(). Periods turns 甲。乙，
// into 甲，乙。: the inner period becomes a comma and the final mark a period. LastMark replaces only
// the final mark, None changes nothing, and an empty text gains no mark.
void BuildersTest::finishing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("finishing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("N turns inner periods into commas") << u"甲。乙，"_s << int(Finishing::Periods) << u"甲，乙。"_s;
    // A text that already ends in a period comes back unchanged.
    QTest::newRow("N on a text ending in a period") << u"甲，乙。"_s << int(Finishing::Periods) << u"甲，乙。"_s;
    QTest::newRow("P keeps inner periods") << u"甲。乙，"_s << int(Finishing::LastMark) << u"甲。乙。"_s;
    QTest::newRow("none") << u"甲。乙，"_s << int(Finishing::None) << u"甲。乙，"_s;
    QTest::newRow("empty stays empty") << QString() << int(Finishing::Periods) << QString();
}

// Calls FindingsBuilder::finish directly, with no organ or rule table involved.
void BuildersTest::finishing()
{
    QFETCH(QString, text);
    QFETCH(int, finishing);
    QFETCH(QString, expected);
    QCOMPARE(FindingsBuilder::finish(text, Finishing(finishing)), expected);
}

// Each row gives the organ, the ticked codes in the order typed, the side word or a null string,
// the full expected text, and the expected cdfiReported and bilateral flags. The flags are not
// read off the text: the normal neck-vessel text mentions CDFI yet expects false, while the
// gallbladder row ecm expects true though its text has no CDFI.
void BuildersTest::golden_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cdfi");
    QTest::addColumn<bool>("bilateral");

    QTest::newRow("肝脏 ac")
        << Liver << u"ac"_s << QString()
        << u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑，边缘稍钝，实质回声细密增强，远场回声衰减，肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流，肝内管状结构欠清晰，门脉主干内径mm，胆总管内径mm。"_s
        << true << false;
    // This row and the next give the same two codes in both orders and expect one text, so which
    // rule wins cannot depend on typing order.
    QTest::newRow("肝脏 gj: the duct stone wins over the dilated ducts")
        << Liver << u"gj"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，肝管腔内探及一高回声团块伴声影，大小mmXmm，阻塞部位以上肝管扩张，胆总管内径mm。"_s
        << false << false;
    QTest::newRow("肝脏 jg: the same in the other order")
        << Liver << u"jg"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，肝管腔内探及一高回声团块伴声影，大小mmXmm，阻塞部位以上肝管扩张，胆总管内径mm。"_s
        << false << false;
    QTest::newRow("肝脏 hk: the stone fills the common duct")
        << Liver << u"hk"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，门脉主干内径mm，胆总管内探及一强回声团阻塞管腔，大小mmXmm，梗阻处以上胆管扩张，内径mm。"_s
        << false << false;
    // Finishing leaves the ASCII comma after the vein width as it is.
    QTest::newRow("肝脏 b: ASCII comma kept inside")
        << Liver << u"b"_s << QString()
        << u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声减低均匀，肝静脉增宽，内径mm,门脉主干内径mm，胆总管内径mm。"_s
        << false << false;
    // Code m alone and m with e and c give the same short phrase, but with the other codes ticked
    // the CDFI flag is expected true.
    QTest::newRow("胆囊 m") << Gallbladder << u"m"_s << QString() << u"餐后胆囊未显示，"_s << false << false;
    QTest::newRow("胆囊 m with others") << Gallbladder << u"ecm"_s << QString() << u"餐后胆囊未显示，"_s << true << false;
    QTest::newRow("胆囊 eh: full of stones alone")
        << Gallbladder << u"eh"_s << QString()
        << u"胆囊窝正常无回声的胆囊腔消失，前方胆囊壁可见，囊壁后方见宽大弧形强回声伴声影。"_s << false << false;
    QTest::newRow("胆囊 e")
        << Gallbladder << u"e"_s << QString()
        << u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，胆囊内见一强回声团伴声影，大小mmXmm，随体位移动。"_s
        << false << false;
    // Gallbladder text keeps its trailing full-width comma, matching everyCode, where it is the
    // only organ allowed to end on one.
    QTest::newRow("胆囊 hi keeps the trailing comma")
        << Gallbladder << u"hi"_s << QString()
        << u"胆囊窝正常无回声的胆囊腔消失，前方胆囊壁可见，囊壁后方见宽大弧形强回声伴声影。囊壁见一等回声团自壁向腔内隆起，大小mmXmm，后方无声影，不随体位移动，CDFI其内未见明显血流信号，"_s
        << true << false;
    // Kidney, testis and eye rows pass a side word, and the expected text opens with it.
    QTest::newRow("右肾 e")
        << RightKidney << u"e"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离，肾窦见一强光团伴声影，大小mmXmm。右输尿管无扩张。"_s
        << false << false;
    QTest::newRow("左肾 a")
        << LeftKidney << u"a"_s << u"左"_s
        << u"左肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。左输尿管段探及一强光团伴声影，大小mmXmm，距肾盂口mm，强光团以上输尿管扩张，内径mm，CDFI见强光团后方有快闪伪像。"_s
        << true << false;
    // The codes are typed as ba, and the result is the same ureter-stone text as a alone above.
    QTest::newRow("左肾 ab: the stone sentence wins")
        << LeftKidney << u"ba"_s << u"左"_s
        << u"左肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。左输尿管段探及一强光团伴声影，大小mmXmm，距肾盂口mm，强光团以上输尿管扩张，内径mm，CDFI见强光团后方有快闪伪像。"_s
        << true << false;
    QTest::newRow("右肾 b")
        << RightKidney << u"b"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，肾窦未见分离。右输尿管上段扩张mm，中、下段因肠气干扰未显示。"_s
        << false << false;
    // The duplex-sinus wording from r goes ahead of the default no-separation phrase in the sinus
    // sentence.
    QTest::newRow("右肾 r puts the duplex sinus in front")
        << RightKidney << u"r"_s << u"右"_s
        << u"右肾大小正常，轮廓光滑规整，皮质髓质界限清晰，内部见两组肾窦回声，两者互不相通，上位肾窦较小，肾窦未见分离。右输尿管无扩张。"_s
        << false << false;
    // Code s alone gives only the not-found sentence, and with a and f also ticked the left kidney
    // gives the same.
    QTest::newRow("右肾 s") << RightKidney << u"s"_s << u"右"_s << u"右肾未探及。"_s << false << false;
    QTest::newRow("左肾 s with others") << LeftKidney << u"afs"_s << u"左"_s << u"左肾未探及。"_s << false << false;
    QTest::newRow("膀胱 ij") << Bladder << u"ij"_s << QString() << u"膀胱无尿未显示。"_s << false << false;
    QTest::newRow("膀胱 a")
        << Bladder << u"a"_s << QString()
        << u"膀胱充盈尚好，壁光滑连续，膀胱内见一强光团伴声影，大小mmXmm，可随体位移动。"_s << false << false;
    QTest::newRow("膀胱 b")
        << Bladder << u"b"_s << QString()
        << u"膀胱充盈尚好，壁光滑连续，侧输尿管膀胱入口处见一强光团伴声影，大小mmXmm，不随体位移动，腔内未见异常回声。"_s
        << false << false;
    QTest::newRow("膀胱 i leaves the lumen empty")
        << Bladder << u"i"_s << QString()
        << u"膀胱充盈尚好，膀胱后壁见一菜花样不均质低回声团块，大小mmXmmXmm，基底较宽，不随体位移动，局部粘膜线中断，肌层显示不清，外壁尚连续，CDFI其内血流信号丰富，Vmaxcm/s，RI。"_s
        << true << false;
    QTest::newRow("脾脏 b")
        << Spleen << u"b"_s << QString()
        << u"脾脏形态大小正常，厚径mm,长径mm，实质回声均匀，脾门处脾静脉内径mm。"_s << false << false;
    // With d and l ticked only the hidden-spleen sentence remains, and the CDFI flag is false.
    QTest::newRow("脾脏 dl: hidden spleen answers no")
        << Spleen << u"dl"_s << QString() << u"脾被肺下界掩盖显示不清。"_s << false << false;
    QTest::newRow("前列腺 ae")
        << Prostate << u"ae"_s << QString() << u"因膀胱无尿，前列腺未显示。"_s << true << false;
    QTest::newRow("前列腺 b")
        << Prostate << u"b"_s << QString()
        << u"前列腺形态规则，大小mmXmmXmm，包膜连续，实质回声均匀，内外腺比例正常，前列腺内腺见一强回声不伴声影，大小mmXmm。"_s
        << false << false;
    // 双 is the second side word listed for RightTestis in builtOrgans, and the text opens with it.
    QTest::newRow("睾丸 d 双")
        << RightTestis << u"d"_s << u"双"_s
        << u"双侧睾丸大小形态正常，包膜完整，实质回声细密均匀，内未见明显异常回声，双附睾增大，以头尾部为重，表面尚光滑，头尾部实质回声减低不均，CDFI附睾内低回声区可见丰富彩色血流信号，PW呈高速低阻血流。"_s
        << true << false;
    QTest::newRow("睾丸 b 左")
        << LeftTestis << u"b"_s << u"左"_s
        << u"左侧睾丸大小形态正常，包膜完整，实质回声细密均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声，鞘膜腔内见无回声区，最宽达mm。"_s
        << false << false;
    QTest::newRow("阑尾 ad: the abscess only")
        << Appendix << u"ad"_s << QString()
        << u"右下腹阑尾区探及一mmXmmXmm形态不规则杂乱不均的低回声区，边界模糊，CDFI病灶周边可见血流信号。"_s
        << true << false;
    QTest::newRow("胰腺 i") << Pancreas << u"i"_s << QString() << u"胰腺因胃肠气干扰未显示。"_s << false << false;
    // Compared with i alone above, adding g leaves the same text but turns the CDFI flag to true.
    QTest::newRow("胰腺 gi keeps the earlier yes")
        << Pancreas << u"gi"_s << QString() << u"胰腺因胃肠气干扰未显示。"_s << true << false;
    QTest::newRow("胰腺 d")
        << Pancreas << u"d"_s << QString()
        << u"胰腺形态大小正常，轮廓规整，实质回声均匀，主胰管无扩张，胰管内见数个强回声团，胰周动静脉走行正常。"_s
        << false << false;
    QTest::newRow("胃 a")
        << Stomach << u"a"_s << QString()
        << u"胃饮水600mm扫查，贲门形态规整，液体通过顺利，胃内未见潴留食物，胃小弯位于脐下mm，胃下界位于脐下mm，胃壁层次均匀清晰连续，胃壁厚度正常，粘膜皱襞无明显增粗，未见明显肿块和溃疡灶，胃蠕动正常，幽门开放自然，十二指肠球形态大小及内部回声未见异常。"_s
        << false << false;
    QTest::newRow("胃 f")
        << Stomach << u"f"_s << QString()
        << u"胃饮水600mm扫查，贲门形态规整，液体通过顺利，胃内未见潴留食物，胃壁层次均匀清晰连续，胃壁厚度正常，粘膜皱襞无明显增粗，未见明显肿块和溃疡灶，胃蠕动正常，幽门开放自然，十二指肠球部形态尚规则，面积变小，粘膜增厚水肿，未见明显溃疡灶，球部充盈有激惹征象。"_s
        << false << false;
    // The built text's final comma is turned into the period that closes it.
    QTest::newRow("早中孕 a: the last comma becomes a period")
        << EarlyMidPregnancy << u"a"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，可见脐带绕颈圈，脊椎骨可显示，头臀长mm，股骨长mm，可见胎心博动及胎动，腹部未见明显异常回声，胎盘0级附着于壁，厚mm，羊水深径mm。"_s
        << true << false;
    QTest::newRow("早中孕 bj: the dead fetus overrides the single artery")
        << EarlyMidPregnancy << u"bj"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨呈叠瓦状，双顶径mm，颅内结构不清，脊椎骨可显示，头臀长mm，股骨长mm，胸廓塌陷，胎心胎动消失，胸腹部及肢体皮下组织层呈双层回声，胎盘肿胀厚达mm，羊水减少，羊水无回声区内悬浮斑点状回声，深径mm，未探及脐带血流信号。"_s
        << true << false;
    QTest::newRow("早中孕 c: inner periods stay")
        << EarlyMidPregnancy << u"c"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，脊椎骨可显示，头臀长mm，股骨长mm，可见胎心博动及胎动，腹部未见明显异常回声，胎盘0级附着于壁，厚mm，胎盘与子宫壁间见形态不规则边缘粗糙的无回声区，内散在斑点状强回声，胎盘明显增厚达mm，向羊膜腔膨出，羊水深径mm，羊水指数mm，羊水中散在点状高回声。"_s
        << true << false;
    QTest::newRow("中晚孕 c: the defaults")
        << MidLatePregnancy << u"c"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，无脐带绕颈，脊柱连续整齐，股骨长mm，四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，腹壁完整，肝脏、胃泡、肾、膀胱可见，胎盘位于子宫壁，厚mm，成熟度级，下缘距宫颈内口mm，羊水深径mm，羊水指数mm，脐带可见2根脐动脉及1根脐静脉，脐动脉血流S/D=。受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。"_s
        << true << false;
    QTest::newRow("中晚孕 ef: central previa")
        << MidLatePregnancy << u"ef"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，无脐带绕颈，脊柱连续整齐，股骨长mm，四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，腹壁完整，肝脏、胃泡、肾、膀胱可见，胎盘位于子宫下段，厚mm，成熟度级，胎盘实质回声完全覆盖子宫颈内口，羊水深径mm，羊水指数mm，脐带可见2根脐动脉及1根脐静脉，脐动脉血流S/D=。受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。"_s
        << true << false;
    // The sentence after S/D= must appear exactly once in the text.
    QTest::newRow("中晚孕 b: the closing sentence stands once")
        << MidLatePregnancy << u"b"_s << QString()
        << u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，无脐带绕颈，脊柱连续整齐，股骨长mm，四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，腹壁完整，肝脏、胃泡、肾、膀胱可见，胎盘位于子宫壁，厚mm，成熟度级，下缘距宫颈内口mm，羊水深径mm，羊水指数mm，脐带横切面呈“吕”字形，CDFI仅见一条脐动脉及一条脐静脉，脐动脉血流S/D=。受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。"_s
        << true << false;
    // Two codes are ticked, yet a single sentence is expected, with nothing from the normal uterus
    // template.
    QTest::newRow("子宫 st: only the hysterectomy sentence")
        << Uterus << u"st"_s << QString() << u"盆腔正中、膀胱后方无子宫结构，仅见阴道闭合气线回声。"_s << false << false;
    QTest::newRow("子宫 j: no cavity default")
        << Uterus << u"j"_s << QString()
        << u"子宫前位，大小mmXmmXmm，轮廓规整，前后壁对称，子宫肌壁回声均匀，宫腔区域间见一类圆形欠均质低回声区，大小mmXmmXmm，边缘欠清晰，内部回声呈旋涡样，CDFI病灶边缘可见血流信号。"_s
        << true << false;
    // Code s alone keeps the stump sentence with no cavity text after it.
    QTest::newRow("子宫 s: stump without a cavity")
        << Uterus << u"s"_s << QString()
        << u"子宫次全切除手术后宫颈残端大小mmXmm，形态规则，实质回声尚均匀。"_s << false << false;
    QTest::newRow("子宫 du: device and pouch")
        << Uterus << u"du"_s << QString()
        << u"子宫前位，大小mmXmmXmm，轮廓规整，前后壁对称，子宫肌壁回声均匀，宫腔正中探及节育环强回声，子宫直肠窝可见片状无回声区，范围mmXmm。"_s
        << false << false;
    QTest::newRow("早早孕 ij: two sacs with fluid beside")
        << VeryEarlyPregnancy << u"ij"_s << QString()
        << u"子宫增大，大小mmXmmXmm，子宫肌壁回声均匀，宫腔内见两个独立的囊状暗区，大小分别为mmXmmXmm、mmXmmXmm，囊壁厚呈高回声，其内未见胎芽及卵黄囊，囊状暗区旁可见无回声区，范围mmXmm。"_s
        << false << false;
    // Of m and p, only m's sentence is expected; nothing p writes survives.
    QTest::newRow("早孕 mp: the missed abortion wins")
        << EarlyPregnancy << u"mp"_s << QString()
        << u"子宫小于停经孕周，子宫肌壁回声均匀，宫腔内回声杂乱，孕囊变形/结构不清，残存胚胎呈不规则形高回声，可见宫腔积液，CDFI宫腔内未探及血流信号。"_s
        << true << false;
    QTest::newRow("早孕 l: fluid after the default sac")
        << EarlyPregnancy << u"l"_s << QString()
        << u"子宫增大，大小mmXmmXmm，子宫肌壁回声均匀，宫内见一孕囊，大小mmXmmXmm，孕囊内可见胚胎及卵黄囊，顶臀长mm（相当于孕周天），可见胎心搏动，孕囊旁可见无回声区，范围mmXmm。"_s
        << false << false;
    QTest::newRow("附件 a")
        << RightAdnexa << u"a"_s << QString()
        << u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内部透声好，后方回声增强，CDFI其内部及边缘未见血流信号。"_s
        << true << false;
    // A left-adnexa mass whose text has no CDFI wording expects the flag false.
    QTest::newRow("附件 m answers no")
        << LeftAdnexa << u"m"_s << QString() << u"附件区探及一类圆形低回声实质性占位，大小mmXmmXmm，边界清晰。"_s << false << false;
    // Code c's text covers both ovaries, so bilateral is expected true.
    QTest::newRow("附件 c")
        << RightAdnexa << u"c"_s << QString()
        << u"双侧卵巢增大，大小mmXmmXmm，被膜增厚回声增强，双侧卵巢被膜下可见10个以上大小相近排列杂乱的类圆形无回声区，内壁光滑，最大的mmXmmXmm，CDFI卵巢间质血流信号丰富。"_s
        << true << true;
    // bilateral turns true through d, whose text covers both ovaries, and d's sentence follows a's
    // even though d was typed first.
    QTest::newRow("附件 ad: the theca-lutein cysts make it bilateral")
        << LeftAdnexa << u"da"_s << QString()
        << u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内部透声好，后方回声增强，CDFI其内部及边缘未见血流信号。双侧卵巢增大，大小mmXmmXmm，内见类圆形多房性无回声区，囊壁及分隔薄，内部透声好，后方回声增强，CDFI囊壁及分隔边缘可见血流信号。"_s
        << true << true;
    // Typed as ki, the two sentences still come out with i's first and k's jelly-like content
    // second.
    QTest::newRow("附件 ik: serous then mucinous carcinoma")
        << RightAdnexa << u"ki"_s << QString()
        << u"附件区探及一囊实混合性包块，大小mmXmmXmm，分隔增厚，囊壁不规则，可见较大的实性结节，囊性部分透声好，CDFI囊壁及分隔上血流信号丰富。附件区探及一囊实混合性包块，大小mmXmmXmm，分隔增厚，囊壁不规则，可见较大的实性结节，囊液内见胶冻样点状回声，CDFI囊壁及分隔上血流信号丰富。"_s
        << true << false;
    // The heart template is five lines joined by \r\n, each later line indented by four spaces,
    // and it is expected verbatim.
    QTest::newRow("心脏 a: the five-line template")
        << Heart << u"a"_s << QString()
        << u"心脏超声检查：\r\n"
           u"    M超测量值：左心室舒张末期内径mm，左心室收缩末期内径mm，右心室舒张末期内径mm，右心室流出道内径mm，室间隔舒张期厚mm，室间隔收缩期厚mm，左室后壁舒张期厚mm，左室后壁收缩期厚mm，主动脉根部内径mm，左心房内径mm，左室射血分数%，左室短轴缩短率%。\r\n"
           u"    频谱多谱勒：主动脉根部m/s，降主动脉m/s，主肺动脉m/s，二尖瓣m/s，三尖瓣m/s。\r\n"
           u"    彩色多谱勒：二尖瓣返流，三尖瓣返流，主动脉瓣返流，肺动脉瓣返流，心房水平分流，心室水平分流，大动脉水平分流。\r\n"
           u"    二维声像图：左房不大，左室不大，室间隔无增厚，左室后壁无增厚，室间隔与左室后壁运动协调，二尖瓣回声纤细柔软，开放幅度正常，关闭活动未见异常；右房不大，右室不大，三尖瓣回声纤细柔软，开放幅度正常，关闭活动未见异常；房间隔回声无中断，室间隔回声无中断；主动脉位置正常，形态正常，主动脉瓣开放活动正常，关闭活动未见异常；肺动脉位置正常，形态正常，肺动脉瓣开放活动正常，关闭活动未见异常；左肺动脉根部与降主动脉之间未见异常通道；心包腔未见积液。"_s
        << true << false;
    QTest::newRow("颈部血管 a: all normal, answer no")
        << NeckVessels << u"a"_s << QString()
        << carotidNormal + u"    双侧椎动脉管径大小正常，两侧椎动脉走行正常，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << false << false;
    // With o and p both ticked, only the right-side reversed-flow wording appears, whereas p alone
    // below gives the left side.
    QTest::newRow("颈部血管 op: the right steal wins")
        << NeckVessels << u"op"_s << QString()
        << carotidNormal + u"    双侧椎动脉管径大小正常，两侧椎动脉走行正常，CDFI右侧椎动脉血流色彩与同侧颈总动脉相反呈倒流状态，左侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << false << false;
    QTest::newRow("颈部血管 p: the left steal")
        << NeckVessels << u"p"_s << QString()
        << carotidNormal + u"    双侧椎动脉管径大小正常，两侧椎动脉走行正常，CDFI右侧椎动脉血流色彩与同侧颈总动脉相同，左侧椎动脉血流色彩与同侧颈总动脉相反呈倒流状态。\r\n"_s
        << false << false;
    QTest::newRow("颈部血管 el: both vertebrals narrow")
        << NeckVessels << u"le"_s << QString()
        << carotidNormal + u"    双侧椎动脉管径全程细小，右椎动脉内径mm（参考值3.2—4.2mm），左椎动脉内径mm（参考值3.4—4.2mm），两侧椎动脉走行正常，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << false << false;
    QTest::newRow("颈部血管 em: right narrow, left tortuous")
        << NeckVessels << u"em"_s << QString()
        << carotidNormal + u"    右椎动脉管径全程细小，内径mm（参考值3.2—4.2mm），左椎动脉管径大小正常，右侧椎动脉走行正常，左侧椎动脉走行迂曲，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << false << false;
    QTest::newRow("颈部血管 fm: both tortuous")
        << NeckVessels << u"fm"_s << QString()
        << carotidNormal + u"    双侧椎动脉管径大小正常，两侧椎动脉走行迂曲，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << false << false;
    // The carotid paragraph keeps its inner periods and the // separated alternatives verbatim;
    // row n below shows the vertebral paragraph handled differently.
    QTest::newRow("颈部血管 b: the carotid paragraph keeps its periods")
        << NeckVessels << u"b"_s << QString()
        << carotidHeading
           + u"右颈总动脉处壁见一回声附壁斑块，大小mmXmmXmm，表面光滑，内部回声均，斑块处血流速度、频谱形态无明显改变。//斑块处管径变窄，狭窄程度约%，CDFI斑块处彩色血流充盈缺损，狭窄处见多彩血流，峰值流速cm/s，RI。//斑块处血管完全闭塞，CDFI远端无血流信号。"_s
           + carotidLeftNormal
           + u"\r\n    双侧椎动脉管径大小正常，两侧椎动脉走行正常，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同。\r\n"_s
        << true << false;
    // The same plaque wording as in row b, but the marks before each // have become commas and
    // only the last is a period, as Periods finishing does.
    QTest::newRow("颈部血管 n: the vertebral plaque is finished")
        << NeckVessels << u"n"_s << QString()
        << carotidNormal
           + u"    双侧椎动脉管径大小正常，两侧椎动脉走行正常，CDFI两侧椎动脉血流色彩与同侧颈总动脉相同，左椎动脉处壁见一回声附壁斑块，大小mmXmmXmm，表面光滑，内部回声均，斑块处血流速度、频谱形态无明显改变，//斑块处管径变窄，狭窄程度约%，CDFI斑块处彩色血流充盈缺损，狭窄处见多彩血流，峰值流速cm/s，RI，//斑块处血管完全闭塞，CDFI远端无血流信号。\r\n"_s
        << true << false;
    // The fundus sentence from l sits between the default lens and vitreous sentences and the
    // optic nerve text.
    QTest::newRow("右眼 l: lens and vitreous defaults around the fundus")
        << RightEye << u"l"_s << u"右"_s
        << u"右眼轴长mm，晶状体厚mm，虹膜对称，晶状体呈凸透镜样无回声，玻璃体呈无回声，眼底见一突向玻璃体的形态不规则高回声团块，大小mmXmmXmm，内部回声不均匀，CDFI团块内可见红蓝相伴的血流信号，与视网膜中央动静脉相延续，视神经位于眼底中央后方，呈带状低回声，CDFI眼球壁无血流信号，视网膜中央动静脉可见。"_s
        << true << false;
    QTest::newRow("左眼 a: the cataract alone in the lens")
        << LeftEye << u"a"_s << u"左"_s
        << u"左眼轴长mm，晶状体厚mm，虹膜对称，晶状体囊透明膜回声增强，晶状体内可见斑片状强回声，玻璃体呈无回声，眼底呈光滑带状回声，视神经位于眼底中央后方，呈带状低回声，CDFI眼球壁无血流信号，视网膜中央动静脉可见。"_s
        << true << false;
    QTest::newRow("甲状腺 ab: enlargement with the nodular gland")
        << Thyroid << u"ab"_s << QString()
        << u"甲状腺右侧叶mmXmmXmm，甲状腺左侧叶mmXmmXmm，峡部mm，呈弥漫对称增大，包膜规整，侧甲状腺回声不均匀，见多个形态不规则大小不等低回声区，无包膜，CDFI血流信号稍增多。"_s
        << true << false;
    QTest::newRow("乳房 e")
        << RightBreast << u"e"_s << QString()
        << u"乳房大体形态正常，层次清晰，腺体回声规整，乳头、乳晕下方见多个明显扩张的乳腺导管，导管内透声欠佳，CDFI局部可见点条状彩色血流，PW呈高速低阻型动脉频谱。"_s
        << true << false;
    QTest::newRow("乳房 k")
        << LeftBreast << u"k"_s << QString()
        << u"乳房大体形态正常，层次清晰，腺体回声规整，点钟方向距乳头约mm处探及一形态不规则低回声团块，大小mmXmmXmm，边界毛糙，内部回声不均，内见多个点状高回声，CDFI团块边缘及内部血流信号丰富，PW呈高速高阻型动脉频谱，RI，Vmaxcm/s，乳头下导管无增宽。"_s
        << true << false;
    // Typed as ts, the two sentences are expected in code order, and the ASCII comma inside the
    // first survives finishing.
    QTest::newRow("体表肿物 st: in code order, ASCII comma kept")
        << BodySurface << u"ts"_s << QString()
        << u"皮下mm处见一形态不规则弱回声区，大小mmXmmXmm，边界不清晰，加压有压痛并可见内部光点流动，后方回声稍增强，CDFI病灶内未探及血流信号,周边软组织血流信号丰富。皮下mm处见一不均质低回声区，大小mmXmmXmm，边界尚清，CDFI病灶内未探及血流信号，周边软组织偶见血流信号。"_s
        << true << false;
    QTest::newRow("肠 e")
        << Bowel << u"e"_s << QString()
        << u"腹部探及一mmXmmXmm低回声包块，包块近中心部位可见气体强回声，纵切面呈假肾征，横切面呈靶环，CDFI低回声内血流信号丰富。"_s
        << true << false;
}

// build returns an optional result; has_value is checked first so a missing builder fails the test
// before the result is read, then text and both flags must match.
void BuildersTest::golden()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QString, side);
    QFETCH(QString, expected);
    QFETCH(bool, cdfi);
    QFETCH(bool, bilateral);
    const auto result = FindingsBuilderTable::build(organ, codes, side);
    QVERIFY(result.has_value());
    QCOMPARE(result->text, expected);
    QCOMPARE(result->cdfiReported, cdfi);
    QCOMPARE(result->bilateral, bilateral);
}

// Each sentence written from a gist carries its blanks and ends with its mark.
void BuildersTest::gists_data()
{
    QTest::addColumn<int>("organ");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");       // slot written; "" for a whole text
    QTest::addColumn<QStringList>("carries");
    QTest::addColumn<QString>("mark");

    // Wraps QTest::newRow so each row fits one line; every row must supply all five columns in
    // this order.
    auto row = [](const char *name, int organ, const QString &code, const QString &role,
                  const QStringList &carries, const QString &mark) {
        QTest::newRow(name) << organ << code << role << carries << mark;
    };
    // The two possible end marks are the full-width comma and the full-width period.
    const QString comma = u"，"_s;
    const QString period = u"。"_s;
    // Most rows name a slot role; the fragment is the text that the single-code rule writes into
    // that slot.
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
    // An empty role means the Whole action is sought instead of a slot write.
    row("阑尾 a", Appendix, u"a"_s, QString(), {u"长约mm"_s, u"7-10mm"_s, u"靶环征"_s, u"CDFI"_s}, period);
    row("阑尾 b", Appendix, u"b"_s, QString(), {u">10mm"_s, u"厚约mm"_s, u"内径mm"_s, u"CDFI"_s}, period);
    row("阑尾 c", Appendix, u"c"_s, QString(), {u">15mm"_s, u"约mm"_s, u"CDFI"_s}, period);
    row("肠 a", Bowel, u"a"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"鱼刺状"_s, u"增强/减弱"_s}, period);
    row("肠 b", Bowel, u"b"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"稀疏"_s, u"增强/减弱"_s}, period);
    row("肠 c", Bowel, u"c"_s, u"findings"_s, {u"内径mm"_s, u"厚约mm"_s, u"结肠袋"_s, u"火柴头"_s}, period);
    row("肠 d", Bowel, u"d"_s, u"findings"_s, {u"mmXmmXmm"_s, u"套袖征"_s, u"同心圆"_s}, period);
    row("中晚孕 b", MidLatePregnancy, u"b"_s, u"umbilical"_s, {u"吕"_s, u"CDFI"_s, u"一条脐动脉"_s, u"S/D="_s}, period);
    row("子宫 h", Uterus, u"h"_s, u"myometrium"_s, {u"浆膜下"_s, u"mmXmmXmm"_s, u"低回声"_s, u"旋涡"_s, u"CDFI"_s, u"/"_s}, comma);
    row("子宫 k", Uterus, u"k"_s, u"myometrium"_s, {u"多个"_s, u"最大者大小mmXmmXmm"_s, u"旋涡"_s, u"CDFI"_s, u"/"_s}, comma);
    row("子宫 r", Uterus, u"r"_s, u"myometrium"_s, {u"宫颈外口"_s, u"mmXmmXmm"_s, u"低回声"_s, u"CDFI"_s, u"高速低阻"_s, u"频谱"_s}, comma);
    // A carried part may include marks, as with 。/CDFI here, so punctuation inside a fragment is
    // checked too.
    row("附件 b", RightAdnexa, u"b"_s, u"findings"_s, {u"附件区"_s, u"mmXmmXmm"_s, u"后方回声增强"_s, u"。/CDFI"_s, u"环"_s}, period);
    row("附件 d", RightAdnexa, u"d"_s, u"findings"_s, {u"双侧卵巢增大"_s, u"mmXmmXmm"_s, u"多房"_s, u"分隔"_s, u"CDFI"_s}, period);
    row("附件 e", RightAdnexa, u"e"_s, u"findings"_s, {u"附件区"_s, u"mmXmmXmm"_s, u"囊壁较厚"_s, u"细弱点状回声"_s, u"CDFI"_s}, period);
    row("附件 f", RightAdnexa, u"f"_s, u"findings"_s, {u"卵巢大小mmXmmXmm"_s, u"其旁"_s, u"壁薄光滑"_s, u"CDFI"_s}, period);
    row("附件 g", RightAdnexa, u"g"_s, u"findings"_s, {u"mmXmmXmm"_s, u"分隔"_s, u"后方回声增强"_s, u"CDFI"_s}, period);
    row("附件 h", RightAdnexa, u"h"_s, u"findings"_s, {u"mmXmmXmm"_s, u"乳头状"_s, u"CDFI"_s}, period);
    row("附件 i", RightAdnexa, u"i"_s, u"findings"_s, {u"囊实混合性"_s, u"mmXmmXmm"_s, u"实性结节"_s, u"CDFI"_s}, period);
    row("附件 j", RightAdnexa, u"j"_s, u"findings"_s, {u"mmXmmXmm"_s, u"分隔"_s, u"胶冻样"_s, u"CDFI"_s}, period);
    row("附件 k", RightAdnexa, u"k"_s, u"findings"_s, {u"囊实混合性"_s, u"胶冻样"_s, u"CDFI"_s}, period);
    row("附件 l", RightAdnexa, u"l"_s, u"findings"_s, {u"mmXmmXmm"_s, u"面团征"_s, u"脂液分层征"_s, u"星花征"_s, u"皮样栓"_s, u"杂乱结构征"_s, u"多囊征"_s, u"CDFI"_s}, period);
    row("眼 f", RightEye, u"f"_s, u"vitreous"_s, {u"中高回声带"_s, u"后运动明显"_s, u"CDFI"_s}, comma);
    row("眼 g", RightEye, u"g"_s, u"vitreous"_s, {u"弧形"_s, u"与眼底不相连"_s, u"CDFI"_s}, comma);
    row("眼 h", RightEye, u"h"_s, u"vitreous"_s, {u"(一般)"_s, u"CDFI"_s}, comma);
    row("眼 i", RightEye, u"i"_s, u"vitreous"_s, {u"视乳头"_s, u"(前端可达锯齿缘，)"_s, u"CDFI"_s}, comma);
    row("眼 j", RightEye, u"j"_s, u"vitreous"_s, {u"V字形"_s, u"(前端可达锯齿缘，)"_s, u"CDFI"_s}, comma);
    row("眼 k", RightEye, u"k"_s, u"vitreous"_s, {u"弧形"_s, u"花瓣征"_s, u"CDFI"_s, u"动脉频谱"_s}, period);
    row("眼 l", RightEye, u"l"_s, u"fundus"_s, {u"mmXmmXmm"_s, u"CDFI"_s, u"红蓝"_s}, comma);
    row("眼 m", RightEye, u"m"_s, u"fundus"_s, {u"蘑菇状"_s, u"mmXmmXmm"_s, u"CDFI"_s, u"睫状后短动脉"_s}, period);
    row("甲状腺 g", Thyroid, u"g"_s, u"gland"_s, {u"侧叶"_s, u"mmXmmXmm"_s, u"低回声晕"_s, u"CDFI"_s}, period);
    row("甲状腺 f", Thyroid, u"f"_s, u"gland"_s, {u"侧叶"_s, u"mmXmmXmm"_s, u"分隔"_s, u"CDFI"_s}, period);
    row("甲状腺 h", Thyroid, u"h"_s, u"gland"_s, {u"侧叶"_s, u"mmXmmXmm"_s, u"点状强回声"_s, u"CDFI"_s}, period);
    row("乳房 d", RightBreast, u"d"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"减低/增高"_s, u"mmXmmXmm"_s, u"PW"_s, u"高速低阻"_s}, period);
    row("乳房 f", RightBreast, u"f"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"混合回声"_s, u"mmXmmXmm"_s, u"CDFI"_s, u"高速低阻"_s}, period);
    row("乳房 g", RightBreast, u"g"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"囊实混合"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("乳房 h", RightBreast, u"h"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"无回声"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("乳房 i", RightBreast, u"i"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"包膜"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("乳房 j", RightBreast, u"j"_s, u"lesions"_s, {u"点钟方向距乳头约mm处"_s, u"高回声"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    // These body-surface codes share one set of carried parts, so their rows come from a loop;
    // each row name joins the organ word and the code.
    for (const char *code : {"a", "b", "c", "f", "i", "j", "k", "l", "m", "n", "p", "q"})
        row(qPrintable(u"体表肿物 "_s + QLatin1StringView(code)), BodySurface, QString::fromLatin1(code), u"findings"_s,
            {u"皮下mm处"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("体表肿物 g", BodySurface, u"g"_s, u"findings"_s, {u"腘窝皮下mm处"_s, u"mmXmmXmm"_s, u"可见/未见"_s, u"CDFI"_s}, period);
    // m and n are also covered by the loop above; these rows check their parenthesised notes under
    // distinct names.
    row("体表肿物 m note", BodySurface, u"m"_s, u"findings"_s, {u"（肿物长轴两端可见逐渐变细的鼠尾状低回声带）"_s}, period);
    row("体表肿物 n note", BodySurface, u"n"_s, u"findings"_s, {u"（发生坏死出血时内见小的低回声暗区）"_s, u"后方回声增强"_s}, period);
    row("体表肿物 o", BodySurface, u"o"_s, u"findings"_s, {u"皮下见一与表皮相接的"_s, u"mmXmmXmm"_s, u"CDFI"_s}, period);
    row("体表肿物 p", BodySurface, u"p"_s, u"findings"_s, {u"（典型的呈洋葱皮样层状改变）"_s}, period);
    row("体表肿物 r", BodySurface, u"r"_s, u"findings"_s, {u"皮下软组织肿胀"_s, u"mmXmmXmm"_s, u"裂隙状低回声"_s}, period);
}

// Finds the sentence a single code writes by scanning the organ's rule table rather than building
// text. Only rules whose anyOf is exactly the code are looked at, and among their actions the last
// match wins. With a role, a match is a non-empty write to that role's slot; without one, it is a
// Whole action. The fragment must contain every carried part and end with the given mark.
void BuildersTest::gists()
{
    QFETCH(int, organ);
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(QStringList, carries);
    QFETCH(QString, mark);

    const BuilderSpec *spec = FindingsBuilderTable::forOrgan(organ);
    QVERIFY(spec != nullptr);
    // slot is -1 when no role is given and is not used in that case.
    const int slot = role.isEmpty() ? -1 : spec->slotIndex(role);
    QString fragment;
    for (const BuilderRule &rule : spec->rules) {
        // Rules that fire on several codes have a longer anyOf and are never picked here.
        if (rule.when.anyOf != code)
            continue;
        for (const BuilderAction &action : rule.actions) {
            const bool wanted = role.isEmpty() ? action.kind == BuilderAction::Whole
                                               : action.slot == slot && !action.text.isEmpty();
            if (wanted)
                fragment = action.text;
        }
    }
    // A code whose rules write nothing for the sought role fails here.
    QVERIFY2(!fragment.isEmpty(), "no fragment found");
    for (const QString &part : carries)
        QVERIFY2(fragment.contains(part), qPrintable(part + u" missing from "_s + fragment));
    // The failure message prints the whole fragment so the wrong end mark can be seen.
    QVERIFY2(fragment.endsWith(mark), qPrintable(fragment));
}

// Every rule writes to a slot that exists and may change, and tests codes
// of the organ's own list.
void BuildersTest::tablesAreSound()
{
    // Walks every catalogue organ, not only those in builtOrgans, so an organ given a disease list
    // but no builder is caught.
    for (const Organ &organ : OrganCatalogue::organs()) {
        const BuilderSpec *spec = FindingsBuilderTable::forOrgan(organ.number);
        // Exactly the organs with a disease list have a builder.
        QCOMPARE(spec != nullptr, !organ.diseases.isEmpty());
        if (spec == nullptr)
            continue;
        // The organ's own codes; any rule condition letter outside them fails.
        const QString codes = allCodes(organ.number);
        for (const BuilderRule &rule : spec->rules) {
            // anyOf, noneOf and allOf are joined and checked letter by letter; the message names
            // the builder and the stray code.
            for (QChar code : QString(rule.when.anyOf + rule.when.noneOf + rule.when.allOf))
                QVERIFY2(codes.contains(code), qPrintable(spec->name + code));
            // A condition on an empty slot must point below the slot count.
            QVERIFY(rule.when.emptySlot < spec->slotList.size());
            for (const BuilderAction &action : rule.actions) {
                // These four kinds act on a slot; any other kind, Whole among them, carries no
                // slot and is skipped.
                const bool usesSlot = action.kind == BuilderAction::Set
                                      || action.kind == BuilderAction::Add
                                      || action.kind == BuilderAction::Prepend
                                      || action.kind == BuilderAction::Clear;
                if (!usesSlot)
                    continue;
                // The slot index must lie inside the builder's slot list.
                QVERIFY2(action.slot >= 0 && action.slot < spec->slotList.size(),
                         qPrintable(spec->name));
                // Fixed slots may not be changed by rules; the message names the builder and the
                // slot's role.
                QVERIFY2(!spec->slotList.at(action.slot).fixed,
                         qPrintable(spec->name + spec->slotList.at(action.slot).role));
            }
        }
    }
}

// For each built organ and each of its side words, adds one row per code alone, one with every
// code, and one with every code reversed. An organ with n codes and k side words gives k × (n + 2)
// rows, so the right testis, with two side words, gets both sets. Entries written {{}} in
// builtOrgans hold one null side, so those organs run once without a side word.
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
            // everyCode reverses its codes again, so this row also rebuilds the forward order and
            // compares both.
            std::reverse(reversed.begin(), reversed.end());
            QTest::addRow("%d all reversed %s", organ, qPrintable(side)) << organ << reversed << side;
        }
    }
}

// Builds the row's codes and checks the text's shape: a final period, or for the gallbladder alone
// a final comma, no doubled or comma-then-period marks, the side word first, and the same text
// when the codes are reversed. Neck-vessel text is checked after its closing line break is cut
// off, and its first paragraph must end in a period.
void BuildersTest::everyCode()
{
    QFETCH(int, organ);
    QFETCH(QString, codes);
    QFETCH(QString, side);
    const auto result = FindingsBuilderTable::build(organ, codes, side);
    QVERIFY(result.has_value());
    // The neck vessels' paragraphs each end in a line break; each is
    // checked like any other text.
    const bool paragraphs = organ == NeckVessels;
    if (paragraphs)
        QVERIFY2(result->text.endsWith(u"\r\n"), qPrintable(result->text));
    // chopped(2) drops the closing \r\n so the end-mark checks see the last sentence.
    const QString text = paragraphs ? result->text.chopped(2) : result->text;
    QVERIFY(!text.isEmpty());
    if (paragraphs) {
        // A line break must remain inside, past position 0, and follow a period, so the first
        // paragraph is closed before the next begins.
        const qsizetype lineBreak = text.indexOf(u"\r\n"_s);
        QVERIFY(lineBreak > 0);
        QVERIFY2(text.at(lineBreak - 1) == u'。', qPrintable(text));
    }
    QVERIFY2(text.endsWith(u'。') || text.endsWith(u'，'), qPrintable(text));
    // Pairs that finishing or joining could leave behind: two periods, a comma before a period,
    // and two commas.
    for (const QString &bad : {u"。。"_s, u"，。"_s, u"，，"_s})
        QVERIFY2(!text.contains(bad), qPrintable(text));
    // Only the gallbladder, which has no finishing step, may end on a comma.
    if (organ != Gallbladder)
        QVERIFY2(text.endsWith(u'。'), qPrintable(text));
    // Rows with a side word expect the text to begin with it.
    if (!side.isEmpty())
        QVERIFY2(text.startsWith(side), qPrintable(text));
    // The order of ticking never changes a single organ's text.
    QString reversed = codes;
    std::reverse(reversed.begin(), reversed.end());
    // Only the text is compared; the flags are not checked against the reversed build.
    QCOMPARE(FindingsBuilderTable::build(organ, reversed, side)->text, result->text);
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so the suite runs without a display.
QTEST_GUILESS_MAIN(BuildersTest)
#include "BuildersTest.moc"
