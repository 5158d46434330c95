/*
 * Describes as data how the obstetric and gynaecological findings are assembled. Each builder
 * returns a BuilderSpec with a display name, a Finishing mode, a slot list and an ordered list of
 * rules keyed by single letters. A local Slot enum names the slots. Its SlotRow table gives each
 * slot a key, an optional default text and sometimes SlotKind::Fixed, and a static_assert ties the
 * table to the enum at compile time. Rules are built from BuilderDsl's set, add, clear, ifEmpty,
 * yes and bilateral, and recurring wording comes from the shared fragments at the top, so every
 * builder that uses a fragment writes it the same way.
 */
#include "ObstetricBuilders.h"

#include "BuilderDsl.h"

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace BuilderDsl;

namespace ObstetricBuilders {

namespace {

// Sentences that more than one builder writes.
const QString circumvallate =
    u"胎盘侧局部呈柱状体样横越羊膜腔与对侧胎盘相连，柱体内部回声与胎盘实质回声相似，"_s;
// Both uses of abruption pair it with abruptionFluid: the rule adds it to Placenta and, in the
// same rule, sets Fluid to abruptionFluid (c in earlyMidPregnancy, g in midLatePregnancy).
const QString abruption =
    u"胎盘与子宫壁间见形态不规则边缘粗糙的无回声区，内散在斑点状强回声，胎盘明显增厚达mm，向羊膜腔膨出，"_s;
const QString abruptionFluid = u"羊水深径mm，羊水指数mm，羊水中散在点状高回声，"_s;
// spinaBifida, anencephaly and gastroschisis each replace one whole slot in both fetal builders:
// Spine, the skull or head slot, and Abdomen.
const QString spinaBifida =
    u"脊柱失去正常平行结构，腰骶部回声紊乱，向外突起一包块，大小约mmXmmXmm，"_s;
const QString anencephaly = u"头部未见圆形颅骨光环，仅见一团强回声，大小约mmXmmXmm，"_s;
const QString gastroschisis = u"腹壁连续性中断，腹腔脏器由此脱入羊水中，在羊水中漂浮，"_s;
// The five dead* fragments are used together by one rule in each fetal builder (j and t), each
// into its own slot, while the umbilical no-flow sentence is written separately in each builder.
const QString deadSkull = u"颅骨呈叠瓦状，双顶径mm，颅内结构不清，"_s;
const QString deadHeart = u"胸廓塌陷，胎心胎动消失，"_s;
const QString deadBody = u"胸腹部及肢体皮下组织层呈双层回声，"_s;
const QString deadPlacenta = u"胎盘肿胀厚达mm，"_s;
const QString deadFluid = u"羊水减少，羊水无回声区内悬浮斑点状回声，深径mm，"_s;

// These three contours are set into Contour by rules a, b and c alike in uterus,
// veryEarlyPregnancy and earlyPregnancy.
const QString doubleUterus = u"子宫横切面见两个宫腔，可见两个宫颈及两条阴道气体回声，"_s;
const QString bicornuate = u"子宫横面见宫底有一凹陷，子宫中段至宫底可见两个宫腔，只见单个宫颈，"_s;
const QString septate =
    u"子宫横切面见宫底平滑，横径增宽，其内可见两个宫腔内膜回声，中央有一条状等回声的隔，"_s;
// Rule i of uterus and rule e of both early-pregnancy builders add intramural to Myometrium;
// subserosal is used only by rule d of the two early-pregnancy builders, since uterus rule h
// writes its own variant.
const QString intramural =
    u"子宫壁肌壁间见一类圆形欠均质低回声区，大小mmXmmXmm，边缘欠清晰，内部回声呈旋涡样，CDFI病灶边缘可见血流信号，"_s;
const QString subserosal =
    u"子宫壁浆膜下见一类圆形欠均质低回声区，大小mmXmmXmm，边缘欠清晰，内部回声呈旋涡样，CDFI病灶边缘可见血流信号，"_s;
// Ends with a full stop and fills Pouch, the last slot, in uterus (u), veryEarlyPregnancy (k) and
// earlyPregnancy (i).
const QString pouchFluid = u"子宫直肠窝可见片状无回声区，范围mmXmm。"_s;

} // namespace

BuilderSpec earlyMidPregnancy()
{
    enum Slot { Heading, Skull, Cord, Spine, Femur, Heart, Abdomen, Placenta, Fluid, Umbilical,
                SlotCount };
    // Heading and Femur are Fixed, and no rule here writes them; Cord and Umbilical have no
    // default text, so they hold text only when rule a, b or j sets them.
    static constexpr SlotRow slotRows[] = {
        {Heading, u"heading", u"宫内可见1个胎儿，胎方位位，", SlotKind::Fixed},
        {Skull, u"skull", u"颅骨光环完整，双顶径mm，"},
        {Cord, u"cord"},
        {Spine, u"spine", u"脊椎骨可显示，头臀长mm，"},
        {Femur, u"femur", u"股骨长mm，", SlotKind::Fixed},
        {Heart, u"heart", u"可见胎心博动及胎动，"},
        {Abdomen, u"abdomen", u"腹部未见明显异常回声，"},
        {Placenta, u"placenta", u"胎盘0级附着于壁，厚mm，"},
        {Fluid, u"fluid", u"羊水深径mm，"},
        {Umbilical, u"umbilical"},
    };
    // Stops the build when slotsFollowEnum(slotRows, SlotCount) is false.
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"早中孕"_s;
    // Every default slot text here ends with "，", while midLatePregnancy uses None and ends on its
    // Fixed Closing slot, which has its own full stop.
    spec.finishing = Finishing::LastMark;
    // alwaysYes is set only in the two fetal builders, and none of their rules carries a yes() of
    // its own.
    spec.alwaysYes = true;
    spec.slotList = slotList(slotRows);
    // Rules are listed in their own order, not by letter: d comes before c, so the circumvallate
    // addition to Placenta precedes the abruption rule. Rule j writes six slots (Skull, Heart,
    // Abdomen, Placenta, Fluid and Umbilical) with the dead* fragments and its own no-flow
    // sentence.
    spec.rules = {
        on(u"a"_s, {set(Cord, u"可见脐带绕颈圈，"_s)}),
        on(u"b"_s, {set(Umbilical, u"CDFI仅见一条脐动脉一条脐静脉。"_s)}),
        on(u"d"_s, {add(Placenta, circumvallate)}),
        on(u"c"_s, {add(Placenta, abruption), set(Fluid, abruptionFluid)}),
        on(u"e"_s, {set(Skull, u"颅骨光环连续性中断，宽约cm，缺口处可见囊实性包块向外突出，双顶径mm，"_s)}),
        on(u"f"_s, {set(Skull, anencephaly)}),
        on(u"g"_s, {set(Heart, u"心脏四腔结构消失，仅见一个心房一个心室，CDFI只显示一条房室血流，胎心次/分，律齐，"_s)}),
        on(u"h"_s, {set(Spine, spinaBifida)}),
        on(u"i"_s, {set(Abdomen, gastroschisis)}),
        on(u"j"_s, {set(Skull, deadSkull), set(Heart, deadHeart), set(Abdomen, deadBody),
                    set(Placenta, deadPlacenta), set(Fluid, deadFluid),
                    set(Umbilical, u"未探及脐带血流信号。"_s)}),
    };
    return spec;
}

BuilderSpec midLatePregnancy()
{
    enum Slot { Heading, Head, Face, Cord, Spine, Femur, Heart, Abdomen, Placenta, Fluid, Umbilical,
                Closing, SlotCount };
    // Head holds the whole cranial sentence, so rules j, k, l, m, s and t each replace it in full.
    // Face has no default and only rule i fills it. Cord defaults to the no-cord-around-neck
    // phrase, which rule a replaces.
    static constexpr SlotRow slotRows[] = {
        {Heading, u"heading", u"宫内可见1个胎儿，胎方位位，", SlotKind::Fixed},
        {Head, u"head", u"颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，后颅窝池未见增宽，"},
        {Face, u"face"},
        {Cord, u"cord", u"无脐带绕颈，"},
        {Spine, u"spine", u"脊柱连续整齐，"},
        {Femur, u"femur", u"股骨长mm，"},
        {Heart, u"heart", u"四腔心切面可见，胎心次/分，律齐，双侧胎肺呈均匀中等回声，"},
        {Abdomen, u"abdomen", u"腹壁完整，肝脏、胃泡、肾、膀胱可见，"},
        {Placenta, u"placenta", u"胎盘位于子宫壁，厚mm，成熟度级，下缘距宫颈内口mm，"},
        {Fluid, u"fluid", u"羊水深径mm，羊水指数mm，"},
        {Umbilical, u"umbilical", u"脐带可见2根脐动脉及1根脐静脉，脐动脉血流S/D=。"},
        {Closing, u"closing", u"受胎儿体位所限，部分颜面部、四肢及腹壁脐带入口处显示不清。", SlotKind::Fixed},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"中晚孕"_s;
    spec.finishing = Finishing::None;
    spec.alwaysYes = true;
    // Femur is not Fixed here, because rule s rewrites it together with Head and Abdomen. The
    // Placenta rules d, e and f each set the whole placenta sentence, and h then g add to it, in
    // the same circumvallate-before-abruption order as earlyMidPregnancy.
    spec.slotList = slotList(slotRows);
    // A low-lying placenta (c) has no rule: the doctor writes the distance
    // of the lower edge into the blank the placenta sentence already has.
    spec.rules = {
        on(u"a"_s, {set(Cord, u"脐带绕颈圈，"_s)}),
        // The fixed closing slot already says what the fetal position hid,
        // so the single-artery sentence does not repeat it.
        on(u"b"_s, {set(Umbilical, u"脐带横切面呈“吕”字形，CDFI仅见一条脐动脉及一条脐静脉，脐动脉血流S/D=。"_s)}),
        on(u"d"_s, {set(Placenta, u"胎盘位于子宫壁，厚mm，成熟度级，下缘紧靠子宫颈内口，未覆盖子宫颈内口，"_s)}),
        on(u"e"_s, {set(Placenta, u"胎盘位于子宫壁，厚mm，成熟度级，胎盘部分实质回声覆盖子宫颈内口，"_s)}),
        on(u"f"_s, {set(Placenta, u"胎盘位于子宫下段，厚mm，成熟度级，胎盘实质回声完全覆盖子宫颈内口，"_s)}),
        on(u"h"_s, {add(Placenta, circumvallate)}),
        on(u"g"_s, {add(Placenta, abruption), set(Fluid, abruptionFluid)}),
        on(u"i"_s, {set(Face, u"面部冠状切面见唇弓回声中断，呈溃堤状，上唇结节回声消失，"_s)}),
        on(u"j"_s, {set(Head, u"颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室扩大，脑组织受压，脑室率>0.5，"_s)}),
        on(u"k"_s, {set(Head, u"颅骨光环完整，双顶径mm，头围mm，脑中线居中，侧脑室无扩张，两侧小脑半球分开，蚓部缺如，颅后窝池明显增大，第四脑室增大，两者呈管状连通，"_s)}),
        on(u"l"_s, {set(Head, u"颅骨光环连续性中断，宽约cm，缺口处可见囊实性包块向外突出，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，"_s)}),
        on(u"m"_s, {set(Head, anencephaly)}),
        on(u"n"_s, {set(Heart, u"心脏四腔结构消失，仅见一个心房一个心室，CDFI只显示一条房室血流，胎心次/分，律齐，双侧胎肺呈均匀中等回声，"_s)}),
        on(u"o"_s, {set(Spine, spinaBifida)}),
        on(u"p"_s, {set(Abdomen, gastroschisis)}),
        on(u"q"_s, {set(Abdomen, u"腹壁完整，肝脏、肾、膀胱可见，左上腹见两个相通的无回声区，大小分别为mmXmm、mmXmm，"_s)}),
        on(u"r"_s, {set(Abdomen, u"腹壁完整，肝脏、胃泡、肾、膀胱可见，腹腔见肠袢扩张内径大于23mm，"_s)}),
        on(u"s"_s, {set(Head, u"颅骨光环增大，双顶径mm，头围mm，脑中线居中，侧脑室未见扩张，"_s),
                    set(Femur, u"四肢长骨明显缩短，股骨长约mm，肱骨长约mm，胸围明显缩小，约mm，"_s),
                    set(Abdomen, u"腹部明显膨隆，腹围mm，肝脏、胃泡、肾、膀胱可见，"_s)}),
        on(u"t"_s, {set(Head, deadSkull), set(Heart, deadHeart), set(Abdomen, deadBody),
                    set(Placenta, deadPlacenta), set(Fluid, deadFluid),
                    set(Umbilical, u"脐带未探及血流信号。"_s)}),
    };
    return spec;
}

BuilderSpec uterus()
{
    enum Slot { Position, Contour, Myometrium, Cavity, Pouch, SlotCount };
    // Only Position has default text; Contour, Myometrium and Cavity are filled by rules or by the
    // ifEmpty fallbacks, and Pouch only by rule u.
    static constexpr SlotRow slotRows[] = {
        {Position, u"position", u"子宫前位，大小mmXmmXmm，"},
        {Contour, u"contour"},
        {Myometrium, u"myometrium"},
        {Cavity, u"cavity"},
        {Pouch, u"pouch"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    // Shared by rules k and i, which both add it to Cavity alongside their finding in the uterine
    // wall.
    const QString offCentre = u"宫腔线偏离中心，内膜厚mm。"_s;
    BuilderSpec spec;
    spec.name = u"子宫"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // ifEmpty(Contour) sits after a, b, c, h, k and l, the only rules that add or set Contour, and
    // the Myometrium and Cavity fallbacks likewise follow every rule that adds to or sets those
    // slots. Rules s and t both clear Position, Contour and Cavity and set Myometrium to their own
    // sentence. s is listed before the Cavity fallback, which names "s" as its extra argument, and
    // t comes after it.
    spec.rules = {
        on(u"a"_s, {set(Contour, doubleUterus)}),
        on(u"b"_s, {set(Contour, bicornuate)}),
        on(u"c"_s, {set(Contour, septate)}),
        on(u"h"_s, {add(Contour, u"子宫表面局部隆起，"_s),
                    add(Myometrium, u"子宫浆膜下见一类圆形欠均质低回声区，大小mmXmmXmm，边界欠清晰，内部回声呈旋涡样，CDFI病灶内未见血流信号/病灶边缘可见血流信号，"_s),
                    yes()}),
        on(u"k"_s, {add(Contour, u"形态失常，表面凹凸不平，"_s),
                    add(Myometrium, u"子宫肌层内见多个大小不等的类圆形欠均质低回声区，内部回声呈旋涡样，最大者大小mmXmmXmm，CDFI病灶内未见血流信号/病灶边缘可见血流信号，"_s),
                    add(Cavity, offCentre), yes()}),
        on(u"l"_s, {add(Contour, u"形态饱满，表面光滑，"_s),
                    add(Myometrium, u"子宫壁肌层增厚，回声粗糙，内见多个小无回声区，CDFI血流分布杂乱，无明显边界，无血流环绕分布现象，"_s)}),
        ifEmpty(Contour, {set(Contour, u"轮廓规整，"_s)}),
        on(u"i"_s, {add(Myometrium, intramural), add(Cavity, offCentre), yes()}),
        on(u"j"_s, {add(Cavity, u"宫腔区域间见一类圆形欠均质低回声区，大小mmXmmXmm，边缘欠清晰，内部回声呈旋涡样，CDFI病灶边缘可见血流信号。"_s),
                    yes()}),
        on(u"m"_s, {add(Cavity, u"宫腔内可见一等回声小结节，大小mmXmmXmm，CDFI结节内未见血流信号。"_s), yes()}),
        on(u"n"_s, {add(Cavity, u"内膜不规则增厚，最厚处约mm，CDFI示可见少量血流信号。"_s), yes()}),
        on(u"o"_s, {add(Cavity, u"宫腔内呈蜂窝状充满大小不等的无回声区，CDFI蜂窝状回声区可见稀疏星点状血流信号，PI>1，RI0.78±0.07。"_s),
                    yes()}),
        on(u"p"_s, {add(Myometrium, u"子宫肌层内见一蜂窝状回声不均区，大小mmXmmXmm，内充满大小不等的无回声区，CDFI蜂窝状回声区可见五彩血流信号，RI<0.4，"_s),
                    yes()}),
        on(u"q"_s, {add(Myometrium, u"子宫肌层见一回声极度不均区，大小mmXmmXmm，内可见不规则强回声、弱回声、无回声，CDFI病灶可见五彩血流信号，RI<0.4，"_s),
                    yes()}),
        on(u"s"_s, {clear(Position), clear(Contour), clear(Cavity),
                    set(Myometrium, u"子宫次全切除手术后宫颈残端大小mmXmm，形态规则，实质回声尚均匀，"_s)}),
        on(u"g"_s, {add(Myometrium, u"子宫颈部探及一小囊样无回声区，大小mmXmm，"_s), yes()}),
        on(u"r"_s, {add(Myometrium, u"宫颈外口处见一形态欠规则的低回声区，大小mmXmmXmm，边界尚清，内部回声尚均匀，CDFI其内血流信号丰富，PW呈高速低阻动脉频谱，"_s),
                    yes()}),
        on(u"d"_s, {add(Cavity, u"宫腔正中探及节育环强回声。"_s)}),
        on(u"e"_s, {add(Cavity, u"宫内探及节育环强回声，下缘位于宫颈内口，上缘距宫腔底>20mm。"_s)}),
        on(u"f"_s, {add(Cavity, u"宫内探及节育环强回声，节育环偏离子宫内膜，位于子宫肌壁低回声内。"_s)}),
        ifEmpty(Myometrium, {set(Myometrium, u"前后壁对称，子宫肌壁回声均匀，"_s)}),
        ifEmpty(Cavity, {set(Cavity, u"宫腔线居中，内膜厚mm。"_s)}, u"s"_s),
        on(u"t"_s, {clear(Position), clear(Contour), clear(Cavity),
                    set(Myometrium, u"盆腔正中、膀胱后方无子宫结构，仅见阴道闭合气线回声。"_s)}),
        on(u"u"_s, {set(Pouch, pouchFluid)}),
    };
    return spec;
}

BuilderSpec veryEarlyPregnancy()
{
    enum Slot { Size, Contour, Myometrium, Sac, Device, Pouch, SlotCount };
    // Besides the Fixed Size row, only Sac has a default finding; rule i replaces it with the
    // two-sac sentence and rule j adds a fluid area to it.
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"子宫增大，大小mmXmmXmm，", SlotKind::Fixed},
        {Contour, u"contour"},
        {Myometrium, u"myometrium"},
        {Sac, u"sac", u"宫腔内见一囊状暗区，大小mmXmmXmm，囊壁厚呈高回声，其内未见胎芽及卵黄囊。"},
        {Device, u"device"},
        {Pouch, u"pouch"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"早早孕"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // The Myometrium fallback follows d, e and f, the only rules that write that slot; g or h
    // writes Device, and k writes Pouch.
    spec.rules = {
        on(u"a"_s, {set(Contour, doubleUterus)}),
        on(u"b"_s, {set(Contour, bicornuate)}),
        on(u"c"_s, {set(Contour, septate)}),
        on(u"d"_s, {add(Contour, u"子宫表面局部隆起，"_s), add(Myometrium, subserosal), yes()}),
        on(u"e"_s, {add(Myometrium, intramural), yes()}),
        on(u"f"_s, {add(Myometrium, u"子宫颈部探及一小囊样无回声区，大小mmXmmXmm，"_s), yes()}),
        on(u"i"_s, {set(Sac, u"宫腔内见两个独立的囊状暗区，大小分别为mmXmmXmm、mmXmmXmm，囊壁厚呈高回声，其内未见胎芽及卵黄囊。"_s)}),
        on(u"j"_s, {add(Sac, u"囊状暗区旁可见无回声区，范围mmXmm。"_s)}),
        on(u"g"_s, {set(Device, u"囊状暗区旁可见节育环强回声。"_s)}),
        on(u"h"_s, {set(Device, u"子宫处探及节育环强回声。"_s)}),
        ifEmpty(Myometrium, {set(Myometrium, u"子宫肌壁回声均匀，"_s)}),
        on(u"k"_s, {set(Pouch, pouchFluid)}),
    };
    return spec;
}

BuilderSpec earlyPregnancy()
{
    enum Slot { Size, Contour, Myometrium, Sac, Device, Pouch, SlotCount };
    // Unlike veryEarlyPregnancy, Size is not Fixed here, and rule p sets it; Sac has no default
    // text.
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"子宫增大，大小mmXmmXmm，"},
        {Contour, u"contour"},
        {Myometrium, u"myometrium"},
        {Sac, u"sac"},
        {Device, u"device"},
        {Pouch, u"pouch"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"早孕"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // Rules j, k, m, n, o and p each set the whole Sac sentence and are listed before the
    // ifEmpty(Sac) fallback with the normal single-sac wording. Rule l is listed after that
    // fallback and adds its fluid area to Sac.
    spec.rules = {
        on(u"a"_s, {set(Contour, doubleUterus)}),
        on(u"b"_s, {set(Contour, bicornuate)}),
        on(u"c"_s, {set(Contour, septate)}),
        on(u"d"_s, {add(Contour, u"子宫表面局部隆起，"_s), add(Myometrium, subserosal), yes()}),
        on(u"e"_s, {add(Myometrium, intramural), yes()}),
        on(u"f"_s, {add(Myometrium, u"子宫颈部探及一小囊样无回声区，大小mmXmmXmm，"_s), yes()}),
        on(u"j"_s, {set(Sac, u"宫腔内见两个独立孕囊，大小分别为mmXmmXmm、mmXmmXmm，两孕囊内均可见胚胎及胎心搏动，顶臀长分别为mm（相当于孕周天）、mm（相当于孕周天）。"_s)}),
        on(u"k"_s, {set(Sac, u"宫腔内见一孕囊，大小mmXmmXmm，孕囊内可见两个胚胎，两个胚胎均可见胎心博动，顶臀长分别为mm（相当于孕周天）、mm（相当于孕周天）。"_s)}),
        on(u"m"_s, {set(Sac, u"宫内见一皱缩变形孕囊，边缘缺损，胎囊位置下移，胚胎长mm，CDFI未探及胎心搏动。孕囊旁可见无回声区，范围mmXmm。"_s),
                    yes()}),
        on(u"n"_s, {set(Sac, u"宫腔内未见正常孕囊，宫腔内见不规则高回声，大小mmXmmXmm，内可见少量无回声区。CDFI高回声内未探及血流信号。"_s),
                    yes()}),
        on(u"o"_s, {set(Sac, u"宫内见一形态欠规整孕囊，大小mmXmmXmm，胚胎萎小，长mm，CDFI无心管搏动，卵黄囊结构不清。"_s),
                    yes()}),
        on(u"p"_s, {set(Size, u"子宫小于停经孕周，"_s),
                    set(Sac, u"宫腔内回声杂乱，孕囊变形/结构不清，残存胚胎呈不规则形高回声，可见宫腔积液，CDFI宫腔内未探及血流信号。"_s),
                    yes()}),
        ifEmpty(Sac, {set(Sac, u"宫内见一孕囊，大小mmXmmXmm，孕囊内可见胚胎及卵黄囊，顶臀长mm（相当于孕周天），可见胎心搏动。"_s)}),
        on(u"l"_s, {add(Sac, u"孕囊旁可见无回声区，范围mmXmm。"_s)}),
        ifEmpty(Myometrium, {set(Myometrium, u"子宫肌壁回声均匀，"_s)}),
        on(u"g"_s, {set(Device, u"囊状暗区旁可见节育环强回声。"_s)}),
        on(u"h"_s, {set(Device, u"子宫处探及节育环强回声。"_s)}),
        on(u"i"_s, {set(Pouch, pouchFluid)}),
    };
    return spec;
}

BuilderSpec adnexa()
{
    enum Slot { Findings, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Findings, u"findings"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"附件"_s;
    // Every finding text below ends with its own full stop.
    spec.finishing = Finishing::None;
    // Every rule adds to the single Findings slot, which has no default text; f and m are the only
    // rules without yes().
    spec.slotList = slotList(slotRows);
    // The composer puts the side word in front of a one-sided text; the
    // polycystic and theca-lutein sentences describe both ovaries and say so.
    spec.rules = {
        on(u"a"_s, {add(Findings, u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内部透声好，后方回声增强，CDFI其内部及边缘未见血流信号。"_s),
                    yes()}),
        on(u"b"_s, {add(Findings, u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄尚光滑，内部透声好/内见絮状回声，后方回声增强，CDFI其内部及边缘未见血流信号。/CDFI边缘可见环状血流信号。"_s),
                    yes()}),
        on(u"c"_s, {add(Findings, u"双侧卵巢增大，大小mmXmmXmm，被膜增厚回声增强，双侧卵巢被膜下可见10个以上大小相近排列杂乱的类圆形无回声区，内壁光滑，最大的mmXmmXmm，CDFI卵巢间质血流信号丰富。"_s),
                    yes(), bilateral()}),
        on(u"d"_s, {add(Findings, u"双侧卵巢增大，大小mmXmmXmm，内见类圆形多房性无回声区，囊壁及分隔薄，内部透声好，后方回声增强，CDFI囊壁及分隔边缘可见血流信号。"_s),
                    yes(), bilateral()}),
        on(u"e"_s, {add(Findings, u"附件区探及一类圆形无回声区，大小mmXmmXmm，囊壁较厚，内充满均匀细弱点状回声，CDFI其内未见血流信号。"_s),
                    yes()}),
        on(u"f"_s, {add(Findings, u"卵巢大小mmXmmXmm，回声未见异常，其旁探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内部透声好/内见散在点状回声，CDFI其内未见明显血流信号。"_s)}),
        on(u"g"_s, {add(Findings, u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内见细线样分隔，内部透声好，后方回声增强，CDFI边缘可见血流信号。"_s),
                    yes()}),
        on(u"h"_s, {add(Findings, u"附件区探及一类圆形无回声区，大小mmXmmXmm，壁薄光滑，内见细线样分隔，囊壁及分隔上见大小不等的乳头状高回声突起，后方回声增强，CDFI边缘可见血流信号。"_s),
                    yes()}),
        on(u"i"_s, {add(Findings, u"附件区探及一囊实混合性包块，大小mmXmmXmm，分隔增厚，囊壁不规则，可见较大的实性结节，囊性部分透声好，CDFI囊壁及分隔上血流信号丰富。"_s),
                    yes()}),
        on(u"j"_s, {add(Findings, u"附件区探及一类圆形囊性包块，大小mmXmmXmm，囊壁光滑较厚，内见均匀细分隔，囊液内见胶冻样点状回声，后方回声增强，CDFI边缘可见血流信号。"_s),
                    yes()}),
        on(u"k"_s, {add(Findings, u"附件区探及一囊实混合性包块，大小mmXmmXmm，分隔增厚，囊壁不规则，可见较大的实性结节，囊液内见胶冻样点状回声，CDFI囊壁及分隔上血流信号丰富。"_s),
                    yes()}),
        on(u"l"_s, {add(Findings, u"附件区探及一囊性包块，大小mmXmmXmm，边界清晰，包膜完整，囊壁上见一大小mmXmmXmm的高回声团（面团征），内见脂液分层征，可见星花征，可见伴声影的皮样栓，部分呈杂乱结构征伴回声衰减，可见多囊征，CDFI其内未见血流信号。"_s),
                    yes()}),
        on(u"m"_s, {add(Findings, u"附件区探及一类圆形低回声实质性占位，大小mmXmmXmm，边界清晰。"_s)}),
        on(u"n"_s, {add(Findings, u"附件区见一类圆形厚壁嚢状暗区，大小mmXmmXmm，边界清楚，内未见明显卵黄嚢及胎芽声像，CDFI病灶周边可见半环形低阻动脉血流。"_s),
                    yes()}),
        on(u"o"_s, {add(Findings, u"附件区见一形态欠规则的杂乱回声团，大小mmXmmXmm，边界欠清，CDFI病灶周边可见点条状血流信号。"_s),
                    yes()}),
    };
    return spec;
}

} // namespace ObstetricBuilders
