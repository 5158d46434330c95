/*
 * Keeps two tables indexed by NormalSentences::Name: the prepared normal-finding sentences, and
 * for each one a Naming row with its stable key, a label for the doctor and the organ numbers
 * whose ticked state picks it. text, key and label look a Name up after a range check. fromKey
 * searches the keys in enum order, and organsOf and sentencesOf read the same organ columns in
 * both directions. Both tables are positional, so their rows must follow the enum order exactly.
 */
#include "NormalSentences.h"

#include "OrganNumber.h"

#include <QList>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace NormalSentences {

namespace {
// Some near-twins differ on purpose (CDFI in one eye sentence and not the
// other, "600ml" here and "600mm" in the stomach builder): each is kept as
// doctors have been reading it.
QList<QString> buildTable()
{
    // Starts as Count empty strings, so a Name with no assignment here comes back empty from
    // text().
    QList<QString> table(Count);
    table[EarlyMidPregnancy] = u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，脊椎骨可显示，顶臀长mm，股骨长mm，可见胎心博动及胎动，胎盘0级附着于壁，厚mm，羊水深径mm。"_s;
    table[MidLatePregnancy] = u"宫内可见1个胎儿，胎方位位，颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，无脐带绕颈，脊柱连续整齐，股骨长mm，四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，腹壁完整，肝脏、胃泡、肾、膀胱可见，胎盘位于子宫壁，厚mm，成熟度级，下缘距宫颈内口mm，羊水深径mm，羊水指数mm，脐带可见2根脐动脉及1根脐静脉，脐动脉血流S/D=。受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。"_s;
    table[Heart] = u"心脏各房室不大，心室壁不厚，室间隔与左室后壁运动协调，各瓣膜形态运动未见明显异常，心包腔未见异常，CDFI各瓣口未探及异常血流信号。"_s;
    table[Carotid] = u"双侧颈总动脉、颈内动脉及颈外动脉和椎动脉走行正常，管腔内径测值正常，管壁光滑，内中膜不厚，管腔内未见明显异常回声。CDFI双侧颈动脉、椎动脉彩色血流充盈良好，频谱形态正常，血流速度、阻力指数、搏动指数等在正常范围。\r\n"_s;
    table[EyesBoth] = u"右眼轴长mm，右眼晶状体厚mm，左眼轴长mm，左眼晶状体厚mm，双眼形态结构正常，层次清晰，晶状体和玻璃体透声好，球后组织及视神经显示清晰，CDFI眼球壁无血流信号，视网膜中央动静脉可见。"_s;
    table[RightEyeInPair] = u"右眼轴长mm，右眼晶状体厚mm，右眼形态结构正常，层次清晰，晶状体和玻璃体透声好，球后组织及视神经显示清晰，CDFI眼球壁无血流信号，视网膜中央动静脉可见。"_s;
    table[LeftEyeInPair] = u"左眼轴长mm，左眼晶状体厚mm，左眼形态结构正常，层次清晰，晶状体和玻璃体透声好，球后组织及视神经显示清晰，CDFI眼球壁无血流信号，视网膜中央动静脉可见。"_s;
    table[RightEyeAlone] = u"右眼轴长mm，右眼晶状体厚mm，右眼层次清晰，形态结构正常，晶状体和玻璃体透声好，球后组织及视神经显示清晰，眼球壁无血流信号，视网膜中央动静脉可见，PW视网膜中央动脉为动脉频谱。"_s;
    table[LeftEyeAlone] = u"左眼轴长mm，左眼晶状体厚mm，左眼层次清晰，形态结构正常，晶状体和玻璃体透声好，球后组织及视神经显示清晰，CDFI眼球壁无血流信号，视网膜中央动静脉可见，PW视网膜中央动脉为动脉频谱。"_s;
    table[Thyroid] = u"甲状腺右侧叶mmXmmXmm，甲状腺左侧叶mmXmmXmm，峡部mm，腺体组织回声均匀，未见占位性病变。"_s;
    table[BreastsBoth] = u"双乳形态正常，结构层次清晰，Cooper氏韧带走行正常，腺体回声规整，乳头下导管不宽，未见明确囊、实性占位。"_s;
    // Ends with "左侧" so the left breast's own description can follow on the same line, as this
    // sentence's label says; RightAdnexaThenLeft does the same with "左".
    table[RightBreastInPair] = u"右侧乳房形态正常，结构层次清晰，Cooper氏韧带走行正常，腺体回声规整，乳头下导管不宽，未见明确囊、实性占位。左侧"_s;
    table[LeftBreastInPair] = u"左侧乳房形态正常，结构层次清晰，Cooper氏韧带走行正常，腺体回声规整，乳头下导管不宽，未见明确囊、实性占位。"_s;
    table[RightBreastAlone] = u"右乳房形态正常，结构层次清晰，Cooper氏韧带走行正常，腺体回声规整，乳头下导管不宽，未见明确囊、实性占位。"_s;
    table[LeftBreastAlone] = u"左乳房形态正常，结构层次清晰，Cooper氏韧带走行正常，腺体回声规整，乳头下导管不宽，未见明确囊、实性占位。"_s;
    table[Stomach] = u"胃饮水600ml扫查，贲门形态规整，液体通过顺利，胃内未见潴留食物，胃壁层次均匀清晰连续，胃壁厚度正常，粘膜皱襞无明显增粗，未见明显肿块和溃疡灶，胃小弯高于脐，胃蠕动正常，幽门开放自然，十二指肠球形态大小及内部回声未见异常。"_s;
    table[Liver] = u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，被膜光滑连续，实质回声均匀，肝内管状结构无扩张，门脉主干内径mm，胆总管内径mm。"_s;
    table[Gallbladder] = u"胆囊形态大小正常，壁薄光滑，胆汁透声性好，囊腔内未见异常回声。"_s;
    table[Pancreas] = u"胰腺形态大小正常，轮廓规整，实质回声均匀，主胰管无扩张，胰周动静脉走行正常。"_s;
    table[Spleen] = u"脾脏形态大小正常，厚径mm,长径mm，实质回声均匀，脾门处脾静脉内径未见增宽。"_s;
    table[KidneysBoth] = u"双肾形态大小正常，轮廓光滑规整，皮质髓质界限清晰，实质回声分布均匀，肾窦未见分离。双输尿管无扩张。"_s;
    table[RightKidney] = u"右肾形态大小正常，轮廓光滑规整，皮质髓质界限清晰，实质回声分布均匀，肾窦未见分离。右输尿管无扩张。"_s;
    table[LeftKidney] = u"左肾形态大小正常，轮廓光滑规整，皮质髓质界限清晰，实质回声分布均匀，肾窦未见分离。左输尿管无扩张。"_s;
    table[Bladder] = u"膀胱充盈尚好，壁光滑连续，腔内未见异常回声。"_s;
    table[Prostate] = u"前列腺形态规则，大小mmXmmXmm，包膜连续，实质回声均匀，内外腺比例正常。"_s;
    table[TestesBoth] = u"双侧睾丸大小形态正常，包膜完整，实质回声细密，分布均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声。"_s;
    table[RightTestis] = u"右侧睾丸大小形态正常，包膜完整，实质回声细密，分布均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声。"_s;
    table[LeftTestis] = u"左侧睾丸大小形态正常，包膜完整，实质回声细密，分布均匀，内未见明显异常回声，附睾头大小形态正常，内未见明显占位性回声。"_s;
    table[Appendix] = u"右下腹未见典型阑尾肿大声像，肠管未见扩张，肠蠕动可。"_s;
    table[Bowel] = u"肠区扫查未见明显异常声像。"_s;
    table[Uterus] = u"子宫前位，大小mmXmmXmm，轮廓规整，前后壁对称，子宫肌壁回声均匀，宫腔线居中，内膜厚mm。"_s;
    table[VeryEarlyPregnancy] = u"子宫增大，大小mmXmmXmm，宫内见一mmXmmXmm囊状暗区，囊壁厚呈高回声，其内未见胎芽及卵黄囊。"_s;
    table[EarlyPregnancy] = u"子宫增大，大小mmXmmXmm，宫内见一孕囊，大小mmXmmXmm，孕囊内可见胚胎及卵黄囊，顶臀长mm（相当于孕周天），可见胎心搏动。"_s;
    table[AdnexaBoth] = u"双侧附件区未见明显异常回声。"_s;
    table[RightAdnexa] = u"右侧附件区未见明显异常回声。"_s;
    table[LeftAdnexa] = u"左侧附件区未见明显异常回声。"_s;
    table[RightAdnexaThenLeft] = u"右侧附件区未见明显异常回声。左"_s;
    table[Ovulation] = u"月经第天监测卵泡，双侧卵巢可见数个大小不等的卵泡回声，右侧卵巢最大卵泡mmXmm，左侧卵巢最大卵泡mmXmm。"_s;
    table[PleuralEffusion] = u"胸腔/肺底/肋膈角探及片状无回声区，范围mmXmmXmm，内部透声好。标记穿刺点进针深度不宜超过皮下mm。"_s;
    table[Ascites] = u"腹部探及片状无回声区，范围mmXmmXmm，内部透声好，可见肠管飘浮其间。标记穿刺点进针深度不宜超过皮下mm。"_s;
    table[BodySurface] = u"肿胀处扫查见皮下各层组织层次清晰规整，未探及明显囊、实性占位，CDFI未见异常血流信号。"_s;
    return table;
}

// Each sentence's stable name, the case it is written in, and the organs that choose it.
struct Naming {
    // The stable identifier that key() returns and fromKey() matches; if two rows shared one key,
    // fromKey() would always return the earlier Name.
    const char16_t *key;
    // The description shown to the doctor of when the sentence is written, returned by label().
    const char16_t *label;
    // The OrganNumber value of the single organ, or of the first organ of a pair, whose ticked
    // state chooses this sentence.
    int organ;
    // The second organ of a pair; 0 is read as no second organ, so a row that leaves it out yields
    // one organ, e.g. organsOf(Liver) is {O::Liver}.
    int otherOrgan = 0;
};

// Returns the Naming row of a Name with no range check, so callers must check 0 <= name < Count
// first, as text, key, label and organsOf do; fromKey only passes indices below Count.
const Naming &naming(Name name)
{
    namespace O = OrganNumber;
    // Rows carry no index and are matched to the enum by position alone, so a row inserted out of
    // order shifts the key, label and organs of every later Name. Only the both-normal rows of a
    // pair list two organs, e.g. eyes-both has RightEye and LeftEye.
    static const Naming table[Count] = {
        {u"early-mid-pregnancy", u"早中孕", O::EarlyMidPregnancy},
        {u"mid-late-pregnancy", u"中晚孕", O::MidLatePregnancy},
        {u"heart", u"心脏", O::Heart},
        {u"carotid", u"颈部血管", O::NeckVessels},
        {u"eyes-both", u"双眼都勾选，都正常", O::RightEye, O::LeftEye},
        {u"right-eye-in-pair", u"双眼都勾选，右眼正常、左眼有疾病", O::RightEye},
        {u"left-eye-in-pair", u"双眼都勾选，左眼正常、右眼有疾病", O::LeftEye},
        {u"right-eye-alone", u"只勾选右眼", O::RightEye},
        {u"left-eye-alone", u"只勾选左眼", O::LeftEye},
        {u"thyroid", u"甲状腺", O::Thyroid},
        {u"breasts-both", u"双侧乳房都勾选，都正常", O::RightBreast, O::LeftBreast},
        {u"right-breast-in-pair", u"双侧都勾选，右侧正常、左侧有疾病（句末“左侧”引出左侧的描述）", O::RightBreast},
        {u"left-breast-in-pair", u"双侧都勾选，左侧正常、右侧有疾病", O::LeftBreast},
        {u"right-breast-alone", u"只勾选右乳房", O::RightBreast},
        {u"left-breast-alone", u"只勾选左乳房", O::LeftBreast},
        {u"stomach", u"胃", O::Stomach},
        {u"liver", u"肝脏", O::Liver},
        {u"gallbladder", u"胆囊", O::Gallbladder},
        {u"pancreas", u"胰腺", O::Pancreas},
        {u"spleen", u"脾脏", O::Spleen},
        {u"kidneys-both", u"双肾都勾选，都正常", O::RightKidney, O::LeftKidney},
        {u"right-kidney", u"右肾正常（只勾选右肾，或左肾有疾病）", O::RightKidney},
        {u"left-kidney", u"左肾正常（只勾选左肾，或右肾有疾病）", O::LeftKidney},
        {u"bladder", u"膀胱", O::Bladder},
        {u"prostate", u"前列腺", O::Prostate},
        {u"testes-both", u"双侧睾丸都勾选，都正常", O::RightTestis, O::LeftTestis},
        {u"right-testis", u"右睾丸正常（只勾选右睾丸，或左睾丸有疾病）", O::RightTestis},
        {u"left-testis", u"左睾丸正常（只勾选左睾丸，或右睾丸有疾病）", O::LeftTestis},
        {u"appendix", u"阑尾", O::Appendix},
        {u"bowel", u"肠", O::Bowel},
        {u"uterus", u"子宫", O::Uterus},
        {u"very-early-pregnancy", u"早早孕", O::VeryEarlyPregnancy},
        {u"early-pregnancy", u"早孕", O::EarlyPregnancy},
        {u"adnexa-both", u"双侧附件都勾选，都正常", O::RightAdnexa, O::LeftAdnexa},
        {u"right-adnexa", u"只勾选右附件", O::RightAdnexa},
        {u"left-adnexa", u"左附件正常（只勾选左附件，或右附件有疾病）", O::LeftAdnexa},
        {u"right-adnexa-then-left", u"双侧都勾选，右附件正常、左附件有疾病（句末“左”引出左侧的描述）", O::RightAdnexa},
        {u"ovulation", u"测排卵", O::Ovulation},
        {u"pleural-effusion", u"胸腔积液", O::PleuralEffusion},
        {u"ascites", u"腹腔积液", O::Ascites},
        {u"body-surface", u"体表肿物", O::BodySurface},
    };
    return table[name];
}

} // namespace

QString text(Name name)
{
    // Built once, on the first call, and shared by every later call.
    static const QList<QString> table = buildTable();
    return (name >= 0 && name < Count) ? table.at(name) : QString();
}

QString key(Name name)
{
    // An out-of-range Name gives an empty QString; otherwise the UTF-16 key is copied into a new
    // QString.
    return (name >= 0 && name < Count) ? QString::fromUtf16(naming(name).key) : QString();
}

Name fromKey(QStringView key)
{
    // Compares exactly and case-sensitively against all Count keys in enum order, and the first
    // match wins: "kidneys-both" gives KidneysBoth, while "Kidneys-Both" gives Count.
    for (int i = 0; i < Count; ++i) {
        if (key == QStringView(naming(Name(i)).key))
            return Name(i);
    }
    // Count also serves as the not-found value, and text, key and label turn it into an empty
    // QString.
    return Count;
}

QString label(Name name)
{
    return (name >= 0 && name < Count) ? QString::fromUtf16(naming(name).label) : QString();
}

QList<int> organsOf(Name name)
{
    // Out-of-range Names, Count included, have no organs.
    if (name < 0 || name >= Count)
        return {};
    const Naming &n = naming(name);
    // Pair rows list organ first and then otherOrgan, e.g. BreastsBoth gives {RightBreast,
    // LeftBreast}.
    return n.otherOrgan != 0 ? QList<int>{n.organ, n.otherOrgan} : QList<int>{n.organ};
}

// Inverts organsOf by testing every Name, so the result keeps enum order: sentencesOf(O::RightEye)
// gives EyesBoth, RightEyeInPair, RightEyeAlone. An organ that no row names gives an empty list.
QList<Name> sentencesOf(int organ)
{
    QList<Name> names;
    for (int i = 0; i < Count; ++i) {
        if (organsOf(Name(i)).contains(organ))
            names.append(Name(i));
    }
    return names;
}

} // namespace NormalSentences
