/*
 * Holds the fixed wording of the impression in one list indexed by ImpressionSentences::Name,
 * built on the first call to text() and only read after that. The organ names feed the closing
 * sentence, and each note that ends it comes in a plain form and an After form.
 */
#include "ImpressionSentences.h"

#include <QList>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace ImpressionSentences {

namespace {
// Near-twins differ on purpose ("未见" first, "未发现" after other words for
// the bowel; "右侧乳房" beside the other breast, "右乳房" alone): each is kept
// as doctors have been reading it.
QList<QString> buildTable()
{
    // Sized to Count with empty strings, so any Name left unassigned below reads back as an empty
    // string and raises no error; a new enum entry needs its own line here.
    QList<QString> table(Count);
    table[Heart] = u"心脏"_s;
    table[NeckVessels] = u"双侧颈动脉双侧椎动脉"_s;
    table[EyesBoth] = u"双眼"_s;
    table[RightEye] = u"右眼"_s;
    table[LeftEye] = u"左眼"_s;
    table[Thyroid] = u"甲状腺"_s;
    table[BreastsBoth] = u"双侧乳房"_s;
    table[RightBreastInPair] = u"右侧乳房"_s;
    table[LeftBreastInPair] = u"左侧乳房"_s;
    table[RightBreastAlone] = u"右乳房"_s;
    table[LeftBreastAlone] = u"左乳房"_s;
    table[Stomach] = u"胃"_s;
    table[Liver] = u"肝"_s;
    table[Gallbladder] = u"胆"_s;
    table[Pancreas] = u"胰"_s;
    table[Spleen] = u"脾"_s;
    table[KidneysBoth] = u"双肾双输尿管"_s;
    table[RightKidneyInPair] = u"右肾"_s;
    table[LeftKidneyInPair] = u"左肾"_s;
    table[RightKidneyAlone] = u"右肾右输尿管"_s;
    table[LeftKidneyAlone] = u"左肾左输尿管"_s;
    table[UretersBoth] = u"双输尿管"_s;
    table[RightUreter] = u"右输尿管"_s;
    table[LeftUreter] = u"左输尿管"_s;
    table[Bladder] = u"膀胱"_s;
    table[Prostate] = u"前列腺"_s;
    table[TestesBoth] = u"双侧睾丸"_s;
    table[RightTestis] = u"右睾丸"_s;
    table[LeftTestis] = u"左睾丸"_s;
    table[Uterus] = u"子宫"_s;
    table[AdnexaBothNormal] = u"双侧附件"_s;
    table[AdnexaBoth] = u"双附件"_s;
    table[RightAdnexa] = u"右附件"_s;
    table[LeftAdnexa] = u"左附件"_s;
    table[NothingAbnormal] = u"未见明显异常声像"_s;

    // Each After form is written for use after earlier words and begins with the full-width comma;
    // for example, GallbladderNotShownAfter is GallbladderNotShown with "，" in front.
    table[GallbladderNotShown] = u"餐后胆囊未显示"_s;
    table[GallbladderNotShownAfter] = u"，餐后胆囊未显示"_s;
    table[PancreasNotShown] = u"胰腺因胃肠气干扰未显示"_s;
    table[PancreasNotShownAfter] = u"，胰腺因胃肠气干扰未显示"_s;
    table[BladderNotShown] = u"膀胱无尿未显示"_s;
    table[BladderNotShownAfter] = u"，膀胱无尿未显示"_s;
    table[ProstateNotShown] = u"前列腺未显示"_s;
    table[ProstateNotShownAfter] = u"，前列腺未显示"_s;
    table[AppendixNormal] = u"右下腹未见典型阑尾肿大声像"_s;
    table[AppendixNormalAfter] = u"，右下腹未见典型阑尾肿大声像"_s;
    table[BowelNormal] = u"肠区扫查未见明显异常声像"_s;
    table[BowelNormalAfter] = u"，肠区扫查未发现明显异常声像"_s;

    // Every entry from here on, except Maternal, carries its own closing full stop.
    table[RectouterineEffusion] = u"子宫直肠窝积液。"_s;
    table[PleuralEffusion] = u"胸腔积液。"_s;
    table[Ascites] = u"腹腔积液。"_s;
    table[VeryEarlyPregnancy] = u"宫内早早孕可能。"_s;
    table[EarlyPregnancy] = u"宫内早孕。"_s;
    table[EarlyMidPregnancy] = u"单胎头位中孕（相当于孕周天）。"_s;
    table[MidLatePregnancy] = u"单胎头位中晚孕。"_s;
    table[Maternal] = u"母体"_s;
    table[BodySurfaceNormal] = u"体表肿胀处扫查未见明显异常声像。"_s;
    table[Ovulation] = u"月经第天监测卵泡，侧卵巢见优势卵泡。"_s;
    return table;
}
} // namespace

QString text(Name name)
{
    // This function-local static is built once, on the first call, and every later call shares it.
    static const QList<QString> table = buildTable();
    // A value outside 0..Count-1, Count itself included, gives an empty QString.
    return (name >= 0 && name < Count) ? table.at(name) : QString();
}

} // namespace ImpressionSentences
