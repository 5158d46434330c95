/*
 * Builds the findings specifications of six organs as plain data. Each builder names the organ,
 * lists its text slots in the order of its Slot enum with their default sentences and kinds,
 * chooses how sentences are finished, and gives the rules that turn ticked disease codes into slot
 * edits. Within a slot, the rules that write a base sentence are listed before those that append
 * to it, and the rules that fill an empty slot with its normal sentence come after every other
 * rule of that slot. Measurements are left as bare units for the doctor to type.
 */
#include "SurfaceBuilders.h"

#include "BuilderDsl.h"

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace BuilderDsl;

namespace SurfaceBuilders {

namespace {

// The three descriptions of a plaque at `site` ("右颈总动脉处"), separated
// by "//": the doctor keeps the one that fits.
QString plaque(const QString &site)
{
    // Every alternative keeps its measurements (mm, %, cm/s, RI) blank for the doctor to fill in.
    return site
        + u"壁见一回声附壁斑块，大小mmXmmXmm，表面光滑，内部回声均，斑块处血流速度、频谱形态无明显改变。//斑块处管径变窄，狭窄程度约%，CDFI斑块处彩色血流充盈缺损，狭窄处见多彩血流，峰值流速cm/s，RI。//斑块处血管完全闭塞，CDFI远端无血流信号。"_s;
}

// Breast lesions are placed by a clock position and a distance from the
// nipple, both left blank.
const QString clockSite = u"点钟方向距乳头约mm处"_s;

} // namespace

// The heart has no slots: code a writes the whole report in one text, with "\r\n" between
// paragraphs, four spaces of indent and every measurement blank.
BuilderSpec heart()
{
    BuilderSpec spec;
    spec.name = u"心脏"_s;
    // Finishing is off, because the single text already ends each of its sentences itself.
    spec.finishing = Finishing::None;
    spec.rules = {
        on(u"a"_s, {whole(u"心脏超声检查：\r\n"
                          u"    M超测量值：左心室舒张末期内径mm，左心室收缩末期内径mm，右心室舒张末期内径mm，右心室流出道内径mm，室间隔舒张期厚mm，室间隔收缩期厚mm，左室后壁舒张期厚mm，左室后壁收缩期厚mm，主动脉根部内径mm，左心房内径mm，左室射血分数%，左室短轴缩短率%。\r\n"
                          u"    频谱多谱勒：主动脉根部m/s，降主动脉m/s，主肺动脉m/s，二尖瓣m/s，三尖瓣m/s。\r\n"
                          u"    彩色多谱勒：二尖瓣返流，三尖瓣返流，主动脉瓣返流，肺动脉瓣返流，心房水平分流，心室水平分流，大动脉水平分流。\r\n"
                          u"    二维声像图：左房不大，左室不大，室间隔无增厚，左室后壁无增厚，室间隔与左室后壁运动协调，二尖瓣回声纤细柔软，开放幅度正常，关闭活动未见异常；右房不大，右室不大，三尖瓣回声纤细柔软，开放幅度正常，关闭活动未见异常；房间隔回声无中断，室间隔回声无中断；主动脉位置正常，形态正常，主动脉瓣开放活动正常，关闭活动未见异常；肺动脉位置正常，形态正常，肺动脉瓣开放活动正常，关闭活动未见异常；左肺动脉根部与降主动脉之间未见异常通道；心包腔未见积液。"_s),
                    yes()}),
    };
    return spec;
}

BuilderSpec neckVessels()
{
    // The carotid paragraph (heading, right, left) is written as it stands;
    // the vertebral paragraph (calibre to plaques) is finished on its own.
    enum Slot { Heading, Right, Left, Break, Calibre, Course, Flow, Plaques, End, SlotCount };
    // Heading, Break and End are Fixed and no rule touches them. Plaques alone starts empty, so
    // the vertebral paragraph has no plaque sentence unless g or n is ticked.
    static constexpr SlotRow slotRows[] = {
        {Heading, u"heading", u"    双侧颈总动脉、颈内动脉、颈外动脉结构内径正常，右颈动脉内-中膜厚mm，左颈动脉内-中膜厚mm，", SlotKind::Fixed},
        {Right, u"right", u"右颈总动脉、右颈内动脉、右颈外动脉内膜表面尚光滑，CDFI彩色血流充盈良好，频谱形态正常，血流速度、阻力指数、搏动指数等在正常范围。"},
        {Left, u"left", u"左颈总动脉、左颈内动脉、左颈外动脉内膜表面尚光滑，CDFI彩色血流充盈良好，频谱形态正常，血流速度、阻力指数、搏动指数等在正常范围。"},
        {Break, u"break", u"\r\n", SlotKind::Fixed},
        {Calibre, u"calibre", u"    双侧椎动脉管径大小正常，"},
        {Course, u"course", u"两侧椎动脉走行正常，"},
        {Flow, u"flow", u"CDFI两侧椎动脉血流色彩与同侧颈总动脉相同，"},
        {Plaques, u"plaques"},
        {End, u"end", u"\r\n", SlotKind::Fixed},
    };
    // The build fails when slotsFollowEnum finds that the table and the enum disagree, so a new
    // slot must go into both at the same place.
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"颈部血管"_s;
    spec.finishing = Finishing::Periods;
    // Finishing runs from Calibre up to End. The vertebral defaults end in "，", while the carotid
    // sentences before Break already end in "。".
    spec.finishBegin = Calibre;
    spec.finishEnd = End;
    spec.slotList = slotList(slotRows);
    // The intima-media codes (a, h) have no rule: the heading already
    // leaves both wall thicknesses blank.
    spec.rules = {
        on(u"bcdijkgn"_s, {yes()}),
        on(u"bcd"_s, {clear(Right)}),
        on(u"b"_s, {add(Right, plaque(u"右颈总动脉处"_s))}),
        on(u"c"_s, {add(Right, plaque(u"右颈内动脉处"_s))}),
        on(u"d"_s, {add(Right, plaque(u"右颈外动脉处"_s))}),
        on(u"ijk"_s, {clear(Left)}),
        on(u"i"_s, {add(Left, plaque(u"左颈总动脉处"_s))}),
        on(u"j"_s, {add(Left, plaque(u"左颈内动脉处"_s))}),
        on(u"k"_s, {add(Left, plaque(u"左颈外动脉处"_s))}),
        onUnless(u"e"_s, u"l"_s, {set(Calibre, u"    右椎动脉管径全程细小，内径mm（参考值3.2—4.2mm），左椎动脉管径大小正常，"_s)}),
        onUnless(u"l"_s, u"e"_s, {set(Calibre, u"    右椎动脉管径大小正常，左椎动脉管径全程细小，内径mm（参考值3.4—4.2mm），"_s)}),
        onAll(u"el"_s, {set(Calibre, u"    双侧椎动脉管径全程细小，右椎动脉内径mm（参考值3.2—4.2mm），左椎动脉内径mm（参考值3.4—4.2mm），"_s)}),
        onUnless(u"f"_s, u"m"_s, {set(Course, u"右侧椎动脉走行迂曲，左侧椎动脉走行正常，"_s)}),
        onUnless(u"m"_s, u"f"_s, {set(Course, u"右侧椎动脉走行正常，左侧椎动脉走行迂曲，"_s)}),
        onAll(u"fm"_s, {set(Course, u"两侧椎动脉走行迂曲，"_s)}),
        // A steal on the right wins when both are ticked.
        on(u"o"_s, {set(Flow, u"CDFI右侧椎动脉血流色彩与同侧颈总动脉相反呈倒流状态，左侧椎动脉血流色彩与同侧颈总动脉相同，"_s)}),
        onUnless(u"p"_s, u"o"_s, {set(Flow, u"CDFI右侧椎动脉血流色彩与同侧颈总动脉相同，左侧椎动脉血流色彩与同侧颈总动脉相反呈倒流状态，"_s)}),
        on(u"g"_s, {add(Plaques, plaque(u"右椎动脉处"_s))}),
        on(u"n"_s, {add(Plaques, plaque(u"左椎动脉处"_s))}),
    };
    // In the rules above, a side's normal carotid sentence is cleared before that side's plaques
    // are appended. Ticking b and d therefore leaves Right with two plaque descriptions and no
    // normal text. Calibre and Course each choose one of three sentences, for the right code
    // alone, the left code alone, or both; Calibre carries each side's own reference range.
    return spec;
}

BuilderSpec eye()
{
    enum Slot { Side, Head, Iris, Lens, Vitreous, Fundus, Nerve, Flow, SlotCount };
    // The Side row starts empty and is of kind Side, the slot for the side word. Head, Iris, Nerve
    // and Flow are fixed. Lens, Vitreous and Fundus start empty and are filled by the rules or by
    // their defaults.
    static constexpr SlotRow slotRows[] = {
        {Side, u"side", {}, SlotKind::Side},
        {Head, u"head", u"眼轴长mm，晶状体厚mm，", SlotKind::Fixed},
        {Iris, u"iris", u"虹膜对称，", SlotKind::Fixed},
        {Lens, u"lens"},
        {Vitreous, u"vitreous"},
        {Fundus, u"fundus"},
        {Nerve, u"nerve", u"视神经位于眼底中央后方，呈带状低回声，", SlotKind::Fixed},
        {Flow, u"flow", u"CDFI眼球壁无血流信号，视网膜中央动静脉可见。", SlotKind::Fixed},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    const QString detachedRetina =
        u"玻璃体内可见一纤细规整的带状强回声，凹面向前，后端与视乳头相连，(前端可达锯齿缘，)运动度小，无后运动，CDFI带状回声上可见血流信号，与视网膜中央动静脉相延续，"_s;
    BuilderSpec spec;
    spec.name = u"眼"_s;
    spec.finishing = Finishing::Periods;
    spec.alwaysYes = true;
    spec.slotList = slotList(slotRows);
    spec.rules = {
        on(u"b"_s, {set(Lens, u"晶状体位置的异常，一侧悬空位于玻璃体内，一侧相连悬挂职于睫状突上，"_s)}),
        on(u"c"_s, {set(Lens, u"玻璃体前方未见晶状体回声，玻璃体后壁见椭圆形晶状体回声，"_s)}),
        on(u"a"_s, {add(Lens, u"晶状体囊透明膜回声增强，晶状体内可见斑片状强回声，"_s)}),
        ifEmpty(Lens, {set(Lens, u"晶状体呈凸透镜样无回声，"_s)}),
        on(u"f"_s, {set(Vitreous, u"玻璃体内可见一连续光滑的中高回声带，与眼球壁相连，与视乳头不相连，运动度大，后运动明显，CDFI带状回声内未见血流信号，"_s)}),
        on(u"g"_s, {set(Vitreous, u"玻璃体内可见一弧形连续光滑的带状回声，与眼底不相连，运动度大，后运动明显，CDFI带状回声内未见血流信号，"_s)}),
        on(u"d"_s, {add(Vitreous, u"玻璃体内可见点片状、絮状弱回声，与眼底带状回声不相连，有后运动，"_s)}),
        on(u"e"_s, {add(Vitreous, u"玻璃体内可见形态不规则中高回声带，运动度及后运动明显，CDFI中高回声带内未见血流信号，"_s)}),
        on(u"h"_s, {add(Vitreous, u"玻璃体内可见形态不规则的不均匀中高回声，无明确边界，(一般)与眼底带状回声不相连，CDFI其内未见血流信号，"_s)}),
        on(u"i"_s, {add(Vitreous, detachedRetina)}),
        on(u"j"_s, {add(Vitreous, u"玻璃体内可见一纤细规整的带状强回声，呈V字形，凹面向前，后端与视乳头相连，(前端可达锯齿缘，)运动度小，无后运动，CDFI带状回声上可见血流信号，与视网膜中央动静脉相延续，"_s)}),
        on(u"k"_s, {add(Vitreous, u"玻璃体内可见多个弧形带状回声，与眼球壁相连，与视乳头不相连，凸面向玻璃体中轴（花瓣征），运动度小，CDFI带状回声上可见血流信号，PW呈动脉频谱。"_s)}),
        on(u"l"_s, {set(Fundus, u"眼底见一突向玻璃体的形态不规则高回声团块，大小mmXmmXmm，内部回声不均匀，CDFI团块内可见红蓝相伴的血流信号，与视网膜中央动静脉相延续，"_s)}),
        on(u"m"_s, {set(Fundus, u"眼球后壁见一蘑菇状实性团块，大小mmXmmXmm，表面光滑，前部回声强，后部回声逐渐减弱，CDFI团块内可见丰富动脉血流信号，与睫状后短动脉相延续。"_s)}),
        ifEmpty(Vitreous, {set(Vitreous, u"玻璃体呈无回声，"_s)}),
        ifEmpty(Fundus, {set(Fundus, u"眼底呈光滑带状回声，"_s)}),
    };
    // Each ifEmpty comes after every rule of its slot, so a normal sentence appears only when no
    // code of that slot is ticked. With nothing ticked the lens reads "晶状体呈凸透镜样无回声，". With only d
    // ticked the vitreous holds d's sentence alone. The lens rules set b or c before a appends, so
    // a's sentence follows the position finding.
    return spec;
}

BuilderSpec thyroid()
{
    enum Slot { Size, Enlargement, Gland, SlotCount };
    // Size is fixed, with three lobe measurements and the isthmus left blank. Enlargement and
    // Gland start empty; only a, c or e fill Enlargement.
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"甲状腺右侧叶mmXmmXmm，甲状腺左侧叶mmXmmXmm，峡部mm，", SlotKind::Fixed},
        {Enlargement, u"enlargement"},
        {Gland, u"gland"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"甲状腺"_s;
    spec.finishing = Finishing::Periods;
    spec.alwaysYes = true;
    spec.slotList = slotList(slotRows);
    // The side of a nodule or lobe is typed by the doctor in front of "侧".
    spec.rules = {
        on(u"ace"_s, {set(Enlargement, u"呈弥漫对称增大，包膜规整，"_s)}),
        on(u"a"_s, {set(Gland, u"腺体回声尚均匀，CDFI腺体内血流条状均匀分布。"_s)}),
        on(u"c"_s, {set(Gland, u"腺体回声尚均匀，CDFI腺体内血流丰富呈火海征，Vmax>70cm/s。"_s)}),
        on(u"b"_s, {set(Gland, u"侧甲状腺回声不均匀，见多个形态不规则大小不等低回声区，无包膜，CDFI血流信号稍增多。"_s)}),
        on(u"d"_s, {set(Gland, u"侧甲状腺不均匀，见数个形态不规则低回声区，边界不清，无包膜，CDFI低回声区血流信号稀疏，周边血流信号略增多。"_s)}),
        on(u"e"_s, {set(Gland, u"实质内条状高回声与小的低回声区相间呈网格状改变，CDFI腺体内血流信号略增多。"_s)}),
        on(u"g"_s, {add(Gland, u"甲状腺侧叶内见一类圆形低回声团块，大小mmXmmXmm，边界清晰，周边可见光滑的低回声晕，内见小无回声区，CDFI团块周边可见环绕血流并向内部穿入。"_s)}),
        on(u"f"_s, {add(Gland, u"甲状腺侧叶内见一类圆形无回声区，大小mmXmmXmm，内见数条分隔，CDFI其内未见血流信号。"_s)}),
        on(u"h"_s, {add(Gland, u"甲状腺侧叶内见一实性低回声区，大小mmXmmXmm，形态不规则，边缘模糊，内见多个点状强回声，CDFI其内血流信号丰富，走行迂曲紊乱。"_s)}),
    };
    // The base gland descriptions (a, c, b, d, e) are set before the nodules g, f and h are
    // appended, so nodules follow whichever base was chosen. With only nodule codes ticked, Gland
    // holds just the nodule sentences and Enlargement stays empty.
    return spec;
}

BuilderSpec breast()
{
    enum Slot { General, Lesions, Ducts, SlotCount };
    // General and Ducts carry normal defaults that a, b, d and e replace. Lesions starts empty,
    // and each lesion code appends one sentence that begins with the blank clock site.
    static constexpr SlotRow slotRows[] = {
        {General, u"general", u"乳房大体形态正常，层次清晰，腺体回声规整，"},
        {Lesions, u"lesions"},
        {Ducts, u"ducts", u"乳头下导管无增宽，"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"乳房"_s;
    spec.finishing = Finishing::Periods;
    spec.alwaysYes = true;
    spec.slotList = slotList(slotRows);
    spec.rules = {
        on(u"a"_s, {set(General, u"乳房形态正常，层次清晰，腺体结构粗大，回声增强紊乱不均，乳腺管回声增粗，CDFI腺体内未探及明显血流信号。"_s)}),
        on(u"b"_s, {set(General, u"乳房形态正常，层次尚清晰，腺体回声略增粗增强，腺体层内可见宽大扭曲紊乱的乳腺管。CDFI乳腺腺体内未探及明显血流信号。"_s)}),
        on(u"c"_s, {add(Lesions, clockSite + u"局部腺体粗大，回声略低，结构紊乱，边界不清，CDFI局灶内未探及明显血流信号。"_s)}),
        on(u"d"_s, {set(General, u"乳房饱满，腺体层增厚，回声增粗，"_s),
                    add(Lesions, clockSite + u"局部见一回声减低/增高区，范围mmXmmXmm，边界不清，内部回声不均，CDFI其内血流信号增多，PW呈高速低阻型动脉频谱。"_s)}),
        on(u"e"_s, {set(Ducts, u"乳头、乳晕下方见多个明显扩张的乳腺导管，导管内透声欠佳，CDFI局部可见点条状彩色血流，PW呈高速低阻型动脉频谱。"_s)}),
        on(u"f"_s, {add(Lesions, clockSite + u"见一混合回声区，大小mmXmmXmm，局部压痛，内见密集点状回声，加压可见液体流动，CDFI边缘血流信号丰富，PW呈高速低阻型动脉频谱。"_s)}),
        on(u"g"_s, {add(Lesions, clockSite + u"见一类圆形囊实混合回声，大小mmXmmXmm，囊壁局部增厚，内见絮状回声漂浮，CDFI增厚的囊壁上可见血流信号。"_s)}),
        on(u"h"_s, {add(Lesions, clockSite + u"见一类圆形无回声区，大小mmXmmXmm，边界光滑，后方回声增强，CDFI其内未见明显血流信号。"_s)}),
        on(u"i"_s, {add(Lesions, clockSite + u"见一类圆形均质低回声团块，大小mmXmmXmm，边界清晰，有包膜，CDFI团块周边可见极少量血流信号。"_s)}),
        on(u"j"_s, {add(Lesions, clockSite + u"皮下脂肪层/腺体层内见一类圆形均质高回声团块，大小mmXmmXmm，未见明显包膜，CDFI其内血流信号稀少。"_s)}),
        on(u"k"_s, {add(Lesions, clockSite + u"探及一形态不规则低回声团块，大小mmXmmXmm，边界毛糙，内部回声不均，内见多个点状高回声，CDFI团块边缘及内部血流信号丰富，PW呈高速高阻型动脉频谱，RI，Vmaxcm/s。"_s)}),
        on(u"l"_s, {add(Lesions, clockSite + u"探及一类圆形均质低回声团块，大小mmXmmXmm，CDFI团块内见点条状彩色血流，RI≥0.7。"_s)}),
    };
    // Code d both replaces General and appends a lesion. With c and d ticked, Lesions holds c's
    // sentence and then d's, in rule order.
    return spec;
}

BuilderSpec bodySurface()
{
    enum Slot { Findings, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Findings, u"findings"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"体表肿物"_s;
    // A single empty slot collects one sentence per ticked code. Each sentence already ends in
    // "。", so finishing is off; with no code ticked the slot stays empty.
    spec.finishing = Finishing::None;
    spec.alwaysYes = true;
    spec.slotList = slotList(slotRows);
    spec.rules = {
        on(u"a"_s, {add(Findings, u"皮下mm处见一椭圆形低回声结节，大小mmXmmXmm，表面光滑，内部回声细密均匀，可见类似肾门样结构，CDFI其内可见少许点状血流信号，门区偶见点条状血流信号。"_s)}),
        on(u"b"_s, {add(Findings, u"皮下mm处见一椭圆形结节，大小mmXmmXmm，表面稍粗糙，中央回声偏高，周边回声偏低，可见类似肾门样结构，CDFI其内可见点状血流信号。"_s)}),
        on(u"c"_s, {add(Findings, u"皮下mm处见一椭圆形结节，大小mmXmmXmm，边界不规则，内部呈不均匀低回声，内见散在点状强回声/不规则液性暗区，CDFI其内未见血流信号。"_s)}),
        on(u"d"_s, {add(Findings, u"皮下mm处见一椭圆形低回声结节，大小mmXmmXmm，边界清楚，表面光滑，隐约可见包膜，中央回声略高周边回声极低而均匀，可见类似肾门样结构，CDFI内部血流信号极丰富，可见门区进入的动脉分支向结节内四周放射，支尖大多未达包膜区，Vmax13.0±0.90cm/s，RI0.73±0.04。"_s)}),
        on(u"e"_s, {add(Findings, u"皮下mm处见一椭圆形低回声结节，大小mmXmmXmm，边界清楚，表面光滑，隐约可见包膜，中央回声略高周边回声极低而均匀，可见类似肾门样结构，CDFI内部血流信号极丰富，可见门区进入的动脉分支向结节内四周爪样放射，支尖大多到达包膜区，Vmax13.1±1.02cm/s，RI0.8±0.03。"_s)}),
        on(u"f"_s, {add(Findings, u"皮下mm处见一近圆形结节，大小mmXmmXmm，形态不规则，边界毛糙，包膜回声中断，内部呈低回声，可见类似肾门样结构，CDFI结节中央及周边血流信号丰富。"_s)}),
        on(u"g"_s, {add(Findings, u"腘窝皮下mm处见一类圆形/椭圆形囊性无回声区，大小mmXmmXmm，囊壁清晰光滑，可见/未见细蒂与膝关节腔相通，CDFI其内未见血流信号。"_s)}),
        on(u"h"_s, {add(Findings, u"皮下mm处见一椭圆形无回声区，大小mmXmmXmm，边界清楚，壁薄无搏动，后方回声增强，CDFI无回声区未见血流信号。"_s)}),
        on(u"i"_s, {add(Findings, u"皮下mm处见一类圆形高/等/低回声团块，大小mmXmmXmm，包膜完整，内见条索状高回声，可移动，加压可变形，CDFI其内未见明显血流信号。"_s)}),
        on(u"j"_s, {add(Findings, u"皮下mm处见一形态不规则团块，大小mmXmmXmm，内见点状、条状及迂曲管状无回声，呈蜂窝状，CDFI其内偶见血流信号/血流信号丰富。"_s)}),
        on(u"k"_s, {add(Findings, u"皮下mm处见一类圆形低回声团块，大小mmXmmXmm，包膜完整，内部回声均匀，CDFI其内未见血流信号。"_s)}),
        on(u"l"_s, {add(Findings, u"皮下mm处见一不均质中高回声团块，大小mmXmmXmm，无包膜，内呈条纹状回声，CDFI其内未见血流信号。"_s)}),
        on(u"m"_s, {add(Findings, u"皮下mm处见一类圆形低回声团块，大小mmXmmXmm，包膜完整，内部回声均匀，后方回声无增强，（肿物长轴两端可见逐渐变细的鼠尾状低回声带），CDFI其内可见血流信号。"_s)}),
        on(u"n"_s, {add(Findings, u"皮下mm处见一类圆形低回声团块，大小mmXmmXmm，包膜完整，内部回声均匀，后方回声增强，（发生坏死出血时内见小的低回声暗区），CDFI其内可见血流信号。"_s)}),
        on(u"o"_s, {add(Findings, u"皮下见一与表皮相接的类圆形团块，大小mmXmmXmm，包膜完整，内见密集点状回声，加压可见移动，后方回声增强，CDFI其内未见血流信号。"_s)}),
        on(u"p"_s, {add(Findings, u"皮下mm处见一类圆形低/无回声团块，大小mmXmmXmm，壁薄，（典型的呈洋葱皮样层状改变），加压内见点状回声移动，CDFI其内未见血流信号。"_s)}),
        on(u"q"_s, {add(Findings, u"皮下mm处见一搏动性囊性无回声区，大小mmXmmXmm，经一粗糙通道与邻近动脉相通，内见往返流动的细沙样回声，CDFI通道内可见往返血流信号。"_s)}),
        on(u"r"_s, {add(Findings, u"皮下软组织肿胀，厚约mm，范围mmXmmXmm，层次模糊，脂肪小叶被裂隙状低回声带分隔，肌肉纹理模糊，与正常组织无明确分界。"_s)}),
        on(u"s"_s, {add(Findings, u"皮下mm处见一形态不规则弱回声区，大小mmXmmXmm，边界不清晰，加压有压痛并可见内部光点流动，后方回声稍增强，CDFI病灶内未探及血流信号,周边软组织血流信号丰富。"_s)}),
        on(u"t"_s, {add(Findings, u"皮下mm处见一不均质低回声区，大小mmXmmXmm，边界尚清，CDFI病灶内未探及血流信号，周边软组织偶见血流信号。"_s)}),
        on(u"u"_s, {add(Findings, u"皮下层明显增厚，内可见不规则条形无回声，管径不一，呈蛇行状广泛分布于皮下层，CDFI未见血流信号。"_s)}),
    };
    return spec;
}

} // namespace SurfaceBuilders
