/*
 * Holds the impression phrases of each organ as PhraseSpec data, in a hash keyed by organ number
 * that is built once on first use. PhraseTables::forOrgan looks up a spec, and PhraseTables::build
 * passes it, with the ticked codes, side prefix and own phrases, to PhraseBuilder::build. Small
 * helpers make Add steps, grouped steps and whole list builders, so most organs are a single list
 * of code-phrase pairs in the order their phrases appear. The kidney, neck-vessel and pregnancy
 * specs add conditions that link codes together.
 */
#include "PhraseTables.h"

#include "OrganNumber.h"
#include "PhraseBuilder.h"

#include <QHash>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace {

// The code goes into anyOf, so a code string of several letters fires when any one of them is
// ticked. An empty code fires whenever no `unless` code is ticked.
PhraseStep add(const QString &code, const QString &phrase, const QString &unless = {})
{
    return {.anyOf = code, .noneOf = unless, .kind = PhraseStep::Add, .phrase = phrase};
}

// Works like add for any step kind; flag-only steps leave the phrase empty.
PhraseStep step(PhraseStep::Kind kind, const QString &code, const QString &phrase = {},
                const QString &unless = {})
{
    return {.anyOf = code, .noneOf = unless, .kind = kind, .phrase = phrase};
}

// Takes the step by value and returns the changed copy, so it can wrap add() or step() inline.
PhraseStep inGroup(int group, PhraseStep step)
{
    step.group = group;
    return step;
}

// One entry of a list builder; a few phrases are shortened after another.
struct ListEntry {
    QString code;
    QString phrase;
    QString laterPhrase = {};
};

// A list builder from its entries in emission order.
PhraseSpec list(const QString &name, const QList<ListEntry> &entries, SidePrefix sidePrefix = SidePrefix::None)
{
    // Each entry becomes an Add step with no exclusions, so every ticked code in the list gives
    // its phrase. The phrases follow the entries' order, not the letters' order.
    PhraseSpec spec;
    spec.name = name;
    spec.joiner = u"伴"_s;
    spec.sidePrefix = sidePrefix;
    for (const ListEntry &entry : entries)
        spec.steps.append({.anyOf = entry.code, .phrase = entry.phrase, .laterPhrase = entry.laterPhrase});
    return spec;
}

// The pregnancies after the first trimester: an opening phrase that is always
// there, then the findings in emission order, joined with "，".
PhraseSpec commaList(const QString &name, const QString &opening, const QList<ListEntry> &entries)
{
    // The opening is an Add step with no code, put at the front so it always fires first; the
    // findings then follow after "，". For early-mid pregnancy with only "a" ticked, the result is
    // "单胎头位中孕（相当于孕周天），脐带绕颈圈。".
    PhraseSpec spec = list(name, entries);
    spec.joiner = u"，"_s;
    spec.alwaysFound = true;
    spec.steps.prepend(add({}, opening));
    return spec;
}

// The early-pregnancy lists always find something and start with the same
// uterine findings.
PhraseSpec earlyPregnancyList(const QString &name)
{
    // These seven Add steps come before each stage's own steps, so the uterine findings lead the
    // pregnancy phrase. alwaysFound keeps found true even when nothing is ticked.
    PhraseSpec spec;
    spec.name = name;
    spec.joiner = u"伴"_s;
    spec.alwaysFound = true;
    spec.steps = {add(u"a"_s, u"双子宫"_s), add(u"b"_s, u"双角子宫"_s), add(u"c"_s, u"纵隔子宫"_s),
                  add(u"d"_s, u"子宫浆膜下肌瘤"_s), add(u"e"_s, u"子宫肌壁间肌瘤"_s),
                  add(u"g"_s, u"宫内节育环"_s), add(u"h"_s, u"宫内节育环下移"_s)};
    return spec;
}

QHash<int, PhraseSpec> buildTables()
{
    using namespace OrganNumber;
    QHash<int, PhraseSpec> tables;

    // A single code: ticking "a" gives "心。".
    tables[Heart] = list(u"心脏"_s, {{u"a"_s, u"心"_s}});

    // Text puts the caller's prefix once in front of the joined findings. One spec serves both
    // eyes, and the side comes only from that prefix.
    const PhraseSpec eye = list(u"眼"_s,
        {{u"a"_s, u"白内障"_s}, {u"b"_s, u"晶状体半脱位"_s}, {u"c"_s, u"晶状体完全脱位"_s},
         {u"d"_s, u"玻璃体出血"_s}, {u"e"_s, u"玻璃体机化膜"_s}, {u"f"_s, u"部分性玻璃体后脱离"_s},
         {u"g"_s, u"完全性玻璃体后脱离"_s}, {u"h"_s, u"玻璃体脓肿"_s},
         {u"i"_s, u"部分性视网膜脱离"_s}, {u"j"_s, u"完全性视网膜脱离"_s},
         {u"k"_s, u"脉络膜脱离"_s}, {u"l"_s, u"视网膜母细胞瘤"_s}, {u"m"_s, u"脉络膜黑色素瘤"_s}},
        SidePrefix::Text);
    tables[RightEye] = eye;
    tables[LeftEye] = eye;

    tables[Thyroid] = list(u"甲状腺"_s,
        {{u"a"_s, u"单纯性甲状腺肿"_s}, {u"b"_s, u"结节性甲状腺肿"_s},
         {u"c"_s, u"毒性弥漫性甲状腺肿"_s}, {u"d"_s, u"亚急性甲状腺炎"_s},
         {u"e"_s, u"慢性淋巴性甲状腺炎"_s}, {u"f"_s, u"甲状腺囊肿"_s}, {u"g"_s, u"甲状腺腺瘤"_s},
         {u"h"_s, u"甲状腺癌"_s}});

    // "j" has a later wording. With "a" and "j" ticked the result is "乳腺小叶增生伴脂肪瘤。", and with "j"
    // alone it is "乳腺脂肪瘤。".
    const PhraseSpec breast = list(u"乳房"_s,
        {{u"a"_s, u"乳腺小叶增生"_s}, {u"b"_s, u"乳腺囊性增生"_s}, {u"c"_s, u"乳腺瘤样增生"_s},
         {u"d"_s, u"乳腺炎"_s}, {u"e"_s, u"浆细胞乳腺炎"_s}, {u"f"_s, u"乳腺脓肿"_s},
         {u"g"_s, u"乳腺积乳囊肿"_s}, {u"h"_s, u"乳腺囊肿"_s}, {u"i"_s, u"乳腺纤维腺瘤"_s},
         {u"j"_s, u"乳腺脂肪瘤"_s, u"脂肪瘤"_s}, {u"k"_s, u"乳腺癌"_s}, {u"l"_s, u"乳腺淋巴瘤"_s}});
    tables[RightBreast] = breast;
    tables[LeftBreast] = breast;

    // Every kidney phrase carries the side prefix. A ureter finding, or a
    // kidney stone beside hydronephrosis, leads the hydronephrosis; the stone
    // is written once, there or in its place in the list.
    PhraseSpec kidney;
    kidney.name = u"肾"_s;
    kidney.joiner = u"伴"_s;
    kidney.sidePrefix = SidePrefix::EachPhrase;
    constexpr int stone = 1;
    // Example with an empty prefix and "c" and "e" ticked: the grouped stone step fires first and
    // gives "肾结石". The hydronephrosis phrase follows, giving "肾结石伴肾轻中度积水", and the later stone
    // step in the same group is skipped. "d" is dropped when "c" is ticked. "s" replaces
    // everything before it with "肾未探及". The last step marks the ureter normal unless "a", "b" or
    // "s" is ticked.
    kidney.steps = {
        add(u"a"_s, u"输尿管段结石"_s),
        {.allOf = u"b"_s, .anyOf = u"cd"_s, .noneOf = u"a"_s, .phrase = u"输尿管上段扩张"_s},
        {.allOf = u"b"_s, .noneOf = u"acd"_s, .phrase = u"输尿管段扩张"_s},
        {.allOf = u"e"_s, .anyOf = u"cd"_s, .noneOf = u"ab"_s, .phrase = u"肾结石"_s, .group = stone},
        add(u"c"_s, u"肾轻中度积水"_s),
        add(u"d"_s, u"肾重度积水"_s, u"c"_s),
        add(u"r"_s, u"肾重复肾"_s),
        add(u"f"_s, u"肾囊性占位（肾囊肿）"_s),
        add(u"g"_s, u"肾囊性占位（肾盂旁囊肿）"_s),
        add(u"h"_s, u"肾囊性占位（多囊肾）"_s),
        add(u"i"_s, u"肾皮质内钙化灶"_s),
        add(u"j"_s, u"肾钙乳症"_s),
        inGroup(stone, add(u"e"_s, u"肾结石"_s)),
        add(u"k"_s, u"肾实质性占位（肾错构瘤可能）"_s),
        add(u"l"_s, u"肾实质性占位（肾细胞癌可能）"_s),
        add(u"m"_s, u"肾实质性占位（肾盂癌）"_s),
        add(u"n"_s, u"肾结核"_s),
        add(u"o"_s, u"肾挫伤"_s),
        add(u"p"_s, u"肾部分裂伤"_s),
        add(u"q"_s, u"肾全层裂伤"_s),
        step(PhraseStep::Replace, u"s"_s, u"肾未探及"_s),
        step(PhraseStep::UreterNormal, {}, {}, u"abs"_s)};
    tables[RightKidney] = kidney;
    tables[LeftKidney] = kidney;

    // The neck vessels: each finding of the right side (first code) and the
    // left (second), merged into one phrase when both are ticked. The later
    // forms differ from the first in more than the comma for some findings
    // ("内附壁斑块"); both are kept as written. Steal on both sides cannot be
    // told apart: the right one wins.
    PhraseSpec neck;
    neck.name = u"颈部血管"_s;
    // right and left are the code letters of the two sides. Each pair of wordings gives that
    // case's first and later form.
    struct SidedFinding {
        QString right, left;
        QString both, bothLater, rightOnly, rightLater, leftOnly, leftLater;
    };
    const SidedFinding sided[] = {
        {u"a"_s, u"h"_s, u"双侧颈动脉内中膜增厚"_s, u"，双侧颈动脉内中膜增厚"_s, u"右颈动脉内中膜增厚"_s,
         u"，右颈动脉内中膜增厚"_s, u"左颈动脉内中膜增厚"_s, u"，左颈动脉内中膜增厚"_s},
        {u"b"_s, u"i"_s, u"双侧颈总动脉附壁斑块"_s, u"，双侧颈总动脉附壁斑块"_s, u"右颈总动脉附壁斑块"_s,
         u"，右颈总动脉内附壁斑块"_s, u"左颈总动脉附壁斑块"_s, u"，左颈总动脉附壁斑块"_s},
        {u"c"_s, u"j"_s, u"双侧颈内动脉附壁斑块"_s, u"，双侧颈内动脉附壁斑块"_s, u"右颈内动脉附壁斑块"_s,
         u"，右颈内动脉内附壁斑块"_s, u"左颈内动脉附壁斑块"_s, u"，左颈内动脉附壁斑块"_s},
        {u"d"_s, u"k"_s, u"双侧颈外动脉附壁斑块"_s, u"，双侧颈外动脉附壁斑块"_s, u"右颈外动脉附壁斑块"_s,
         u"，右颈外动脉内附壁斑块"_s, u"左颈外动脉附壁斑块"_s, u"，左颈外动脉附壁斑块"_s},
        {u"e"_s, u"l"_s, u"双椎动脉发育细小"_s, u"，双侧椎动脉发育细小"_s, u"右椎动脉发育细小"_s,
         u"，右椎动脉发育细小"_s, u"左椎动脉发育细小"_s, u"，左椎动脉发育细小"_s},
        {u"o"_s, u"p"_s, {}, {}, u"右锁骨下动脉盗血"_s, u"，右锁骨下动脉盗血"_s, u"左锁骨下动脉盗血"_s,
         u"，左锁骨下动脉盗血"_s},
        {u"f"_s, u"m"_s, u"双侧椎动脉走行扭曲"_s, u"，双侧椎动脉走行扭曲"_s, u"右椎动脉走行扭曲"_s,
         u"，右椎动脉走行扭曲"_s, u"左椎动脉走行扭曲"_s, u"，左椎动脉走行扭曲"_s},
        {u"g"_s, u"n"_s, u"双侧椎动脉附壁斑块"_s, u"，双侧椎动脉附壁斑块"_s, u"右椎动脉附壁斑块"_s,
         u"，右椎动脉内附壁斑块"_s, u"左椎动脉附壁斑块"_s, u"，左椎动脉附壁斑块"_s},
    };
    // Each finding gives up to three steps that exclude one another: both sides (when a merged
    // wording exists), right only and left only. The neck spec's joiner is empty, so each later
    // wording carries its own "，". With "a" and "b" ticked the result is "右颈动脉内中膜增厚，右颈总动脉内附壁斑块。";
    // with "a" and "h" it is "双侧颈动脉内中膜增厚。".
    for (const SidedFinding &finding : sided) {
        const bool merges = !finding.both.isEmpty();
        if (merges)
            neck.steps.append({.allOf = finding.right + finding.left, .phrase = finding.both,
                               .laterPhrase = finding.bothLater});
        neck.steps.append({.allOf = finding.right, .noneOf = merges ? finding.left : QString(),
                           .phrase = finding.rightOnly, .laterPhrase = finding.rightLater});
        neck.steps.append({.allOf = finding.left, .noneOf = finding.right, .phrase = finding.leftOnly,
                           .laterPhrase = finding.leftLater});
    }
    // These steps set only sideText, never found. The first fires when no right-side code is
    // ticked, and the second when some right code is ticked but no left one. With codes ticked on
    // both sides neither fires and sideText stays empty. With nothing ticked, sideText is "右侧颈动脉".
    neck.steps += {step(PhraseStep::NormalSide, {}, u"右侧颈动脉"_s, u"abcdefgo"_s),
                   step(PhraseStep::NormalSide, u"abcdefgo"_s, u"左侧颈动脉"_s, u"hijklmnp"_s)};
    tables[NeckVessels] = neck;

    tables[Stomach] = list(u"胃"_s,
        {{u"a"_s, u"胃下垂"_s}, {u"b"_s, u"急性糜烂性胃炎"_s}, {u"c"_s, u"慢性浅表性胃炎"_s},
         {u"d"_s, u"慢性萎缩性胃炎"_s}, {u"e"_s, u"慢性肥厚性胃炎"_s}, {u"f"_s, u"十二指肠球炎"_s},
         {u"g"_s, u"胃溃疡声像"_s}, {u"h"_s, u"十二指肠溃疡声像"_s},
         {u"i"_s, u"胃粘腊隆起样病变（胃息肉可能）"_s},
         {u"j"_s, u"贲门部实质性肿块伴贲门狭窄（贲门癌可能）"_s},
         {u"k"_s, u"胃壁实质性肿块（胃癌可能）"_s},
         {u"l"_s, u"幽门管实质性肿块伴幽门梗阻（幽门癌可能）"_s},
         {u"m"_s, u"粘膜下实质性占位（胃间质瘤可能）"_s}, {u"n"_s, u"贲门胃底静脉曲张"_s}});

    PhraseSpec liver = list(u"肝脏"_s,
        {{u"a"_s, u"脂肪肝"_s}, {u"p"_s, u"肝硬化"_s}, {u"b"_s, u"肝淤血"_s}, {u"c"_s, u"肝囊肿"_s},
         {u"d"_s, u"肝实质性占位（肝血管瘤可能）"_s}, {u"e"_s, u"肝内钙化块"_s},
         {u"l"_s, u"肝内低回声病灶（肝脓肿早期可能）"_s},
         {u"m"_s, u"肝内混合回声病灶（肝脓肿不全液化可能）"_s},
         {u"n"_s, u"肝内囊性病灶（肝脓肿完全液化可能性大）"_s},
         {u"o"_s, u"肝内低回声病灶（肝炎性假瘤可能）"_s},
         {u"q"_s, u"肝实质性占位（肝腺瘤可能）"_s}, {u"r"_s, u"肝实质性占位（肝细胞癌可能）"_s},
         {u"s"_s, u"肝实质性占位（肝胆管癌可能）"_s}, {u"t"_s, u"肝实质性占位（肝转移癌可能）"_s},
         {u"f"_s, u"小肝管内结石"_s}, {u"g"_s, u"肝管结石"_s}, {u"h"_s, u"胆总管结石"_s},
         {u"i"_s, u"胆总管蛔虫"_s}});
    // Bile-duct dilatation "k" comes after the list and is dropped when "h", "i" or "u" is ticked;
    // the "u" phrase ends the text. With "h" and "k" ticked the result is "胆总管结石。".
    liver.steps.append(add(u"k"_s, u"胆总管扩张（可见于部分正常老年人，但不排除胆总管远端梗阻可能）"_s, u"hiu"_s));
    liver.steps.append(add(u"u"_s, u"壶腹部实质性占位（壶腹部癌可能）"_s));
    tables[Liver] = liver;

    PhraseSpec gallbladder = list(u"胆囊"_s,
        {{u"a"_s, u"胆囊增大"_s}, {u"b"_s, u"胆囊壁水肿"_s}, {u"e"_s, u"胆囊结石"_s},
         {u"f"_s, u"胆囊泥沙样结石"_s}, {u"g"_s, u"胆囊胆泥"_s}, {u"h"_s, u"胆囊充满结石"_s},
         {u"i"_s, u"胆囊息肉"_s}, {u"j"_s, u"胆囊壁增厚（胆囊腺肌增生症可能）"_s},
         {u"k"_s, u"胆囊实质性占位（胆囊腺瘤可能）"_s}, {u"l"_s, u"胆囊实质性占位（胆囊癌可能）"_s},
         {u"c"_s, u"急性胆囊炎"_s}, {u"d"_s, u"慢性胆囊炎"_s}});
    // When "m" is ticked, the Whole step with no phrase empties the output, and ClearFound then
    // sets found to false, whatever else is ticked.
    gallbladder.steps.append(step(PhraseStep::Whole, u"m"_s));
    gallbladder.steps.append(step(PhraseStep::ClearFound, u"m"_s));
    tables[Gallbladder] = gallbladder;

    PhraseSpec pancreas = list(u"胰腺"_s,
        {{u"a"_s, u"水肿型胰腺炎"_s}, {u"b"_s, u"坏死型胰腺炎"_s}, {u"c"_s, u"慢性胰腺炎"_s},
         {u"d"_s, u"胰腺结石"_s}, {u"e"_s, u"胰腺真性囊肿"_s}, {u"f"_s, u"胰腺假性囊肿"_s},
         {u"g"_s, u"胰腺癌"_s}, {u"h"_s, u"胰岛素瘤"_s}});
    // Ticking "i" sets found to false, while the other ticked findings still make up the phrase.
    pancreas.steps.append(step(PhraseStep::ClearFound, u"i"_s));
    tables[Pancreas] = pancreas;

    PhraseSpec spleen = list(u"脾脏"_s,
        {{u"c"_s, u"脾钙化灶"_s}, {u"d"_s, u"脾囊肿"_s}, {u"e"_s, u"脾实质性占位"_s},
         {u"f"_s, u"副脾"_s}, {u"g"_s, u"异位脾"_s}, {u"h"_s, u"脾梗死"_s},
         {u"i"_s, u"包膜下脾破裂"_s}, {u"j"_s, u"中央型脾破裂"_s}, {u"k"_s, u"真性脾破裂"_s},
         {u"a"_s, u"脾肿大"_s}, {u"b"_s, u"脾静脉扩张"_s}});
    // Ticking "l" makes this full sentence, already ending in "。", the whole phrase and sets
    // found. Any other spleen findings are left out of the phrase.
    spleen.steps.append(step(PhraseStep::Whole, u"l"_s, u"脾被肺下界掩盖显示不清。"_s));
    tables[Spleen] = spleen;

    PhraseSpec bladder;
    bladder.name = u"膀胱"_s;
    bladder.joiner = u"伴"_s;
    // The Start step comes first, so with "j" ticked any later findings are joined after its
    // sentence. With "j" alone, found stays false, because Start adds no finding and this spec has
    // no alwaysFound.
    bladder.steps = {step(PhraseStep::Start, u"j"_s, u"膀胱无尿未显示。"_s),
                     add(u"b"_s, u"输尿管膀胱壁内段结石"_s), add(u"c"_s, u"输尿管末端囊肿"_s),
                     add(u"a"_s, u"膀胱结石"_s), add(u"d"_s, u"膀胱憩室"_s),
                     add(u"e"_s, u"膀胱血凝块"_s), add(u"g"_s, u"膀胱颈肥厚"_s),
                     add(u"h"_s, u"腺性膀胱炎"_s), add(u"i"_s, u"膀胱癌"_s),
                     add(u"f"_s, u"膀胱小梁形成"_s)};
    tables[Bladder] = bladder;

    PhraseSpec prostate = list(u"前列腺"_s,
        {{u"a"_s, u"前列腺度良性增生"_s}, {u"d"_s, u"前列腺癌"_s}, {u"b"_s, u"前列腺钙化灶"_s},
         {u"c"_s, u"前列腺结石"_s}});
    // Ticking "e" gives this sentence as the whole phrase, but the ClearFound step after it still
    // sets found to false.
    prostate.steps.append(step(PhraseStep::Whole, u"e"_s, u"因膀胱无尿，前列腺未显示。"_s));
    prostate.steps.append(step(PhraseStep::ClearFound, u"e"_s));
    tables[Prostate] = prostate;

    // As with the eyes, the side comes only from the prefix placed once before the text; phrases
    // follow this order, so "b" is written after "d".
    const PhraseSpec testis = list(u"睾丸"_s,
        {{u"a"_s, u"睾丸炎"_s}, {u"c"_s, u"睾丸扭转"_s}, {u"d"_s, u"附睾炎"_s},
         {u"b"_s, u"睾丸鞘膜积液"_s}, {u"e"_s, u"精索静脉曲张"_s}},
        SidePrefix::Text);
    tables[RightTestis] = testis;
    tables[LeftTestis] = testis;

    tables[Appendix] = list(u"阑尾"_s,
        {{u"a"_s, u"阑尾区腊肠样盲管——考虑单纯性阑尾炎可能"_s},
         {u"b"_s, u"阑尾区腊肠样肿物——考虑化脓性阑尾炎"_s},
         {u"c"_s, u"阑尾区肿物——考虑坏疽性阑尾炎"_s},
         {u"d"_s, u"阑尾区混合回声包块——考虑阑尾周围脓肿"_s}});

    tables[Bowel] = list(u"肠"_s,
        {{u"a"_s, u"考虑空肠梗阻可能"_s}, {u"b"_s, u"考虑回肠梗可能"_s},
         {u"c"_s, u"考虑结肠梗阻可能"_s}, {u"d"_s, u"腹部包块（考虑肠套叠可能）"_s},
         {u"e"_s, u"腹部包块（结肠癌可能）"_s}});

    PhraseSpec uterus = list(u"子宫"_s,
        {{u"a"_s, u"双子宫"_s}, {u"b"_s, u"双角子宫"_s}, {u"c"_s, u"纵隔子宫"_s},
         {u"d"_s, u"带环子宫"_s}, {u"e"_s, u"宫内节育环下移"_s}, {u"f"_s, u"宫内节育环嵌顿"_s},
         {u"h"_s, u"子宫浆膜下肌瘤"_s}, {u"i"_s, u"子宫肌壁间肌瘤"_s},
         {u"j"_s, u"子宫粘膜下肌瘤"_s}, {u"k"_s, u"子宫多发肌瘤"_s}, {u"l"_s, u"子宫腺肌症"_s},
         {u"m"_s, u"宫腔实质性占位（子宫内膜息肉可能）"_s},
         {u"n"_s, u"子宫实质性占位（子宫内膜癌可能）"_s}, {u"o"_s, u"完全性葡萄胎"_s},
         {u"p"_s, u"子宫壁不均质占位（侵袭性葡萄胎可能）"_s},
         {u"q"_s, u"子宫壁不均质占位（绒毛膜癌可能）"_s}});
    // Step order matters here. "s" discards the uterine findings before it but keeps "g" and "r",
    // which come after it, while "t" discards all of them. With "a", "g" and "s" ticked the result
    // is "宫颈残端伴宫颈囊肿。". "u" only sets the effusion flag.
    uterus.steps.append(step(PhraseStep::Replace, u"s"_s, u"宫颈残端"_s));
    uterus.steps.append(add(u"g"_s, u"宫颈囊肿"_s));
    uterus.steps.append(add(u"r"_s, u"宫颈实质性占位（宫颈癌可能）"_s));
    uterus.steps.append(step(PhraseStep::Replace, u"t"_s, u"子宫全切术后，仅见阴道闭合气线回声"_s));
    uterus.steps.append(step(PhraseStep::Effusion, u"u"_s));
    tables[Uterus] = uterus;

    PhraseSpec adnexa = list(u"附件"_s,
        {{u"a"_s, u"囊性回声（卵泡囊肿可能）"_s}, {u"b"_s, u"囊性回声（黄体囊肿可能）"_s},
         {u"c"_s, u"多囊卵巢"_s}, {u"d"_s, u"黄素囊肿"_s},
         {u"e"_s, u"囊性占位（巧克力囊肿可能）"_s}, {u"f"_s, u"囊性占位（卵巢冠囊肿可能）"_s},
         {u"g"_s, u"囊性占位（浆液性囊腺瘤可能）"_s},
         {u"h"_s, u"囊性占位（浆液性乳头状囊腺瘤可能）"_s},
         {u"i"_s, u"囊性占位（浆液性囊腺癌可能）"_s}, {u"j"_s, u"囊性占位（粘液性囊腺瘤可能）"_s},
         {u"k"_s, u"囊性占位（粘液性囊腺癌可能）"_s}, {u"l"_s, u"囊性占位（囊性畸胎瘤可能）"_s},
         {u"m"_s, u"实质性占位"_s},
         {u"n"_s, u"囊样包块（宫外孕待排，请结合临床，进一步检查。）"_s},
         {u"o"_s, u"混合性包块（宫外孕破裂可能，请结合临床，进一步检查。）"_s}});
    // Ticking either "c" or "d" marks the finding as bilateral; this step adds no phrase.
    adnexa.steps.append(step(PhraseStep::Bilateral, u"cd"_s));
    tables[RightAdnexa] = adnexa;
    tables[LeftAdnexa] = adnexa;

    PhraseSpec veryEarly = earlyPregnancyList(u"早早孕"_s);
    // The double-sac phrase and the plain phrase exclude each other through "i", so exactly one of
    // them is written. With nothing ticked the result is "宫内早早孕。". "k" only sets the effusion
    // flag.
    veryEarly.steps += {add(u"i"_s, u"宫内双孕囊早早孕（双胎？）"_s),
                        add({}, u"宫内早早孕"_s, u"i"_s), add(u"j"_s, u"孕囊旁积液"_s),
                        add(u"f"_s, u"宫颈囊肿"_s), step(PhraseStep::Effusion, u"k"_s)};
    tables[VeryEarlyPregnancy] = veryEarly;

    PhraseSpec early = earlyPregnancyList(u"早孕"_s);
    // Exactly one pregnancy phrase: the first that applies.
    constexpr int pregnancy = 1;
    // The group stops at its first step that applies. Its last step has no code, so it applies
    // when none of "j" to "p" is ticked. With "l" and "m" both ticked, only the "l" phrase is
    // written. Here "i" is the effusion flag.
    early.steps += {
        inGroup(pregnancy, add(u"j"_s, u"宫内双孕囊双胎早孕"_s)),
        inGroup(pregnancy, add(u"k"_s, u"宫内单孕囊双胎早孕"_s)),
        inGroup(pregnancy, add(u"l"_s, u"宫内早孕伴孕囊旁少量积液（考虑有先兆流产可能）"_s)),
        inGroup(pregnancy, add(u"m"_s, u"孕囊皱缩变形下移无胎心（考虑难免流产）"_s)),
        inGroup(pregnancy, add(u"n"_s, u"宫腔不规则性高回声（考虑不全流产可能）"_s)),
        inGroup(pregnancy, add(u"o"_s, u"胚胎萎小未见胎心（考虑胚胎停止发育）"_s)),
        inGroup(pregnancy, add(u"p"_s, u"子宫小于停经孕周，孕囊变形/结构不清无胎心（考虑过期流产可能）"_s)),
        inGroup(pregnancy, add({}, u"宫内早孕"_s)),
        add(u"f"_s, u"宫颈囊肿"_s),
        step(PhraseStep::Effusion, u"i"_s)};
    tables[EarlyPregnancy] = early;

    // The findings follow the entries' order, not the letters', so "a" is written last.
    tables[EarlyMidPregnancy] = commaList(u"早中孕"_s, u"单胎头位中孕（相当于孕周天）"_s,
        {{u"j"_s, u"胎死宫内"_s}, {u"e"_s, u"脑膨出"_s}, {u"f"_s, u"无脑儿"_s},
         {u"g"_s, u"单腔心"_s}, {u"h"_s, u"脊柱裂"_s}, {u"i"_s, u"腹裂"_s},
         {u"d"_s, u"轮状胎盘"_s}, {u"c"_s, u"胎盘早剥"_s}, {u"b"_s, u"单脐动脉"_s},
         {u"a"_s, u"脐带绕颈圈"_s}});

    // The same ordering rule applies here: "t" is written first and "a" last.
    tables[MidLatePregnancy] = commaList(u"中晚孕"_s, u"单胎头位晚孕"_s,
        {{u"t"_s, u"胎死宫内"_s}, {u"i"_s, u"唇裂"_s}, {u"j"_s, u"脑积水"_s},
         {u"k"_s, u"Dandy-Walker综合征"_s}, {u"l"_s, u"脑膨出"_s}, {u"m"_s, u"无脑儿"_s},
         {u"n"_s, u"单腔心"_s}, {u"o"_s, u"脊柱裂"_s}, {u"p"_s, u"腹裂"_s},
         {u"q"_s, u"十二指肠闭锁可能"_s}, {u"r"_s, u"结肠扩张"_s},
         {u"s"_s, u"致死性软骨发育不全可能"_s}, {u"c"_s, u"低置胎盘"_s},
         {u"d"_s, u"边缘性前置胎盘"_s}, {u"e"_s, u"部分性前置胎盘"_s},
         {u"f"_s, u"中央性前置胎盘"_s}, {u"h"_s, u"轮状胎盘"_s}, {u"g"_s, u"胎盘早剥"_s},
         {u"b"_s, u"单脐动脉"_s}, {u"a"_s, u"脐带绕颈圈"_s}});

    PhraseSpec body = list(u"体表肿物"_s,
        {{u"a"_s, u"皮下椭圆形结节（考虑急性淋巴结炎）"_s}, {u"b"_s, u"皮下椭圆形结节（考虑慢性淋巴结增生）"_s},
         {u"c"_s, u"皮下椭圆形结节（考虑淋巴结结核）"_s}, {u"d"_s, u"皮下椭圆形结节（考虑霍奇金氏病）"_s},
         {u"e"_s, u"皮下椭圆形结节（考虑非霍奇金淋巴瘤）"_s}, {u"f"_s, u"皮下形态不规整结节（考虑淋巴结转移癌）"_s},
         {u"g"_s, u"腘窝囊性占位（考虑腘窝囊肿）"_s}, {u"h"_s, u"囊性占位（考虑滑膜囊肿/腱鞘囊肿）"_s},
         {u"i"_s, u"皮下实质性占位（考虑脂肪瘤）"_s}, {u"j"_s, u"皮下实质性占位（考虑血管瘤）"_s},
         {u"k"_s, u"皮下实质性占位（考虑纤维瘤）"_s}, {u"l"_s, u"皮下实质性占位（考虑弹力纤维瘤）"_s},
         {u"m"_s, u"皮下实质性占位（考虑神经纤维瘤）"_s}, {u"n"_s, u"皮下实质性占位（考虑神经鞘瘤）"_s},
         {u"o"_s, u"皮下实质性占位（考虑皮脂腺囊肿）"_s}, {u"p"_s, u"皮下实质性占位（考虑表皮样囊肿）"_s},
         {u"q"_s, u"皮下博动性囊性回声（考虑假性动脉瘤）"_s},
         {u"r"_s, u"皮下软组织肿胀回声不均（考虑皮下软组织炎性病变）"_s},
         {u"s"_s, u"皮下不规则弱回声区（考虑皮下软组织脓肿）"_s},
         {u"t"_s, u"皮下不均质低回声区（考虑皮下软组织血肿）"_s}, {u"u"_s, u"皮下组织增厚（考虑淋巴水肿）"_s}});
    // Body-surface findings are joined with "，" instead of the list default "伴".
    body.joiner = u"，"_s;
    tables[BodySurface] = body;

    return tables;
}

const QHash<int, PhraseSpec> &tables()
{
    // Built once on the first call and never changed afterwards, so the pointers returned by
    // forOrgan stay valid.
    static const QHash<int, PhraseSpec> instance = buildTables();
    return instance;
}

} // namespace

namespace PhraseTables {

const PhraseSpec *forOrgan(int organ)
{
    // Numbers with no spec return nullptr; among 1 to 31 these are Ovulation, Ascites and
    // PleuralEffusion.
    const auto it = tables().constFind(organ);
    return it == tables().constEnd() ? nullptr : &it.value();
}

PhraseResult build(int organ, QStringView codes, QStringView prefix, const QStringList &ownPhrases)
{
    if (const PhraseSpec *spec = forOrgan(organ))
        return PhraseBuilder::build(*spec, codes, prefix, ownPhrases);
    // Without a spec the result is default-constructed: an empty phrase with every flag false.
    return {};
}

} // namespace PhraseTables
