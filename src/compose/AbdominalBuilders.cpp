/*
 * Defines one BuilderSpec per abdominal, urinary or male organ: a named table of text slots, most
 * with a default sentence, plus an ordered list of rules keyed by single-letter codes. A rule's
 * actions set, append to, prepend to or clear a slot, replace the whole text, or emit Yes, No or
 * Stop. Each builder declares a local Slot enum that its rules use to address slots, and
 * static_assert(slotsFollowEnum) ties the table rows to that enum. The functions only build data
 * and return a fresh spec on each call.
 */
#include "AbdominalBuilders.h"

#include "BuilderDsl.h"

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;
using namespace BuilderDsl;

namespace AbdominalBuilders {

// Heading and Layers are Fixed, so no rule here names them; Position and Lesions have no default
// and stay empty unless a rule fills them.
BuilderSpec stomach()
{
    enum Slot { Heading, Cardia, Content, Position, Layers, Thickness, Mucosa, Lesions, Peristalsis,
                Pylorus, Duodenum, SlotCount };
    // Shared by rules k and l, so both lesions write the same peristalsis clause.
    const QString rigidPeristalsis = u"病灶胃壁蠕动僵硬，"_s;
    // Being static constexpr lets slotsFollowEnum check the rows at compile time; a row's kind
    // defaults to Open when it is left out.
    static constexpr SlotRow slotRows[] = {
        {Heading, u"heading", u"胃饮水600mm扫查，", SlotKind::Fixed},
        {Cardia, u"cardia", u"贲门形态规整，液体通过顺利，"},
        {Content, u"content", u"胃内未见潴留食物，"},
        {Position, u"position"},
        {Layers, u"layers", u"胃壁层次均匀清晰连续，", SlotKind::Fixed},
        {Thickness, u"thickness", u"胃壁厚度正常，"},
        {Mucosa, u"mucosa", u"粘膜皱襞无明显增粗，"},
        {Lesions, u"lesions"},
        {Peristalsis, u"peristalsis", u"胃蠕动正常，"},
        {Pylorus, u"pylorus", u"幽门开放自然，"},
        {Duodenum, u"duodenum", u"十二指肠球形态大小及内部回声未见异常。"},
    };
    // Fails to compile if a row is added, dropped or reordered without the same change to the Slot
    // enum; SlotCount is used only as this count.
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"胃"_s;
    // Periods is the finishing most builders here use; gallbladder and appendix use None.
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // Rules apply in listed order, which is why ifEmpty(Lesions) comes last: after g, i, k, l and
    // m have had their chance to add to Lesions, the default sentence goes in only if none of them
    // was ticked. Rule e clears Thickness and l clears Pylorus, dropping those defaults; k, l, m
    // and n also emit yes().
    spec.rules = {
        on(u"a"_s, {set(Position, u"胃小弯位于脐下mm，胃下界位于脐下mm，"_s)}),
        on(u"b"_s, {set(Thickness, u"胃部胃壁呈弥漫性、均匀性、对称性增厚，回声减低，"_s),
                    set(Mucosa, u"粘膜明显水肿，皱襞肿胀，胃部胃腔相对变小，"_s),
                    set(Peristalsis, u"胃壁蠕动减弱，"_s),
                    set(Pylorus, u"幽门管关闭欠佳，"_s)}),
        on(u"c"_s, {set(Mucosa, u"粘膜稍水肿，皱襞略肿胀，以胃小弯或胃窦部改变明显，"_s)}),
        on(u"d"_s, {set(Mucosa, u"粘膜层变薄，皱襞稀少，以胃体部或胃窦部改变明显，"_s)}),
        on(u"e"_s, {clear(Thickness),
                    set(Mucosa, u"粘膜层增厚回声粗糙，可见粘膜呈绒球样中高回声团突入胃腔，肌层回声正常，"_s)}),
        on(u"f"_s, {set(Duodenum, u"十二指肠球部形态尚规则，面积变小，粘膜增厚水肿，未见明显溃疡灶，球部充盈有激惹征象。"_s)}),
        on(u"g"_s, {add(Lesions, u"胃壁局部呈低回声增厚，范围约mmXmm，粘膜面见一大小约mmXmm的溃疡凹陷，凹陷底部可见少许不规则强回声斑点，局部胃壁层次模糊，周边粘膜皱襞增粗，"_s)}),
        on(u"h"_s, {set(Duodenum, u"十二指肠球部形态欠规则，面积偏小，其前壁可见mmXmm的附壁强回声斑，局部壁呈低回声增厚，球壁粘膜皱襞略增粗。"_s)}),
        on(u"i"_s, {add(Lesions, u"胃部见一中/低回声小肿块，大小mmXmm，自粘膜面向胃腔内隆起，表面尚光滑，随蠕动而移动但不消失，"_s)}),
        on(u"j"_s, {set(Cardia, u"贲门部胃壁增厚，见一不均质低回声肿块，大小mmXmmXmm，向腔内突出，贲门管腔狭窄，液体通过缓慢/受阻，CDFI病灶胃壁内可见数条细小血流信号，"_s)}),
        on(u"k"_s, {add(Lesions, u"胃体部胃壁局限性不规则增厚，最厚处约mm，范围约mm，表面见深约mm的火山口样溃疡凹陷，浆膜层完整/受浸润，CDFI病灶内可见数条细小血流信号，"_s),
                    set(Peristalsis, rigidPeristalsis), yes()}),
        on(u"l"_s, {set(Content, u"胃内见大量潴留食物，"_s),
                    add(Lesions, u"幽门管壁不规则增厚，形成大小约mmXmmXmm的肿块，粘膜面破溃，管腔狭窄，CDFI病灶内可见数条细小血流信号，"_s),
                    set(Peristalsis, rigidPeristalsis), clear(Pylorus), yes()}),
        on(u"m"_s, {add(Lesions, u"胃壁粘膜下见一类圆形低回声实质性肿块，大小mmXmmXmm，边界清晰，表面粘膜完整/表面粘膜见约mm的溃疡，CDFI肿块内血流信号丰富，"_s),
                    yes()}),
        on(u"n"_s, {add(Cardia, u"贲门及胃底粘膜下见多条迂曲管状无回声，内径约mm，部分相互缠绕并向胃腔内隆起，CDFI其内血流信号丰富，PW呈低速静脉频谱，"_s),
                    yes()}),
        ifEmpty(Lesions, {set(Lesions, u"未见明显肿块和溃疡灶，"_s)}),
    };
    return spec;
}

// Margin, Veins, IntrahepaticDucts and CommonDuct start empty; Portal is the only Fixed slot, so
// no rule touches it.
BuilderSpec liver()
{
    enum Slot { Shape, Capsule, Margin, Parenchyma, Vessels, Veins, Portal, IntrahepaticDucts,
                CommonDuct, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Shape, u"shape", u"肝脏形态大小正常，左叶前后径mm，右叶最大斜径mm，"},
        {Capsule, u"capsule", u"被膜光滑连续，"},
        {Margin, u"margin"},
        {Parenchyma, u"parenchyma", u"实质回声均匀，"},
        {Vessels, u"vessels", u"肝内管状结构无扩张，"},
        {Veins, u"veins"},
        {Portal, u"portal", u"门脉主干内径mm，", SlotKind::Fixed},
        {IntrahepaticDucts, u"intrahepaticDucts"},
        {CommonDuct, u"commonDuct"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"肝脏"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // Rules b, p, g, j, h, i, k, s and u clear Vessels, removing its default sentence. j is
    // skipped when g is ticked, since both write IntrahepaticDucts. u"hiu" names the codes h, i
    // and u, each of which writes CommonDuct, so k's text is used only when none of them is
    // ticked. ifEmpty(CommonDuct) comes after every rule that writes that slot; for example,
    // ticking only c leaves CommonDuct empty until that point, so it receives its default.
    spec.rules = {
        on(u"a"_s, {set(Shape, u"肝脏大小正常，左叶前后径mm，右叶最大斜径mm，"_s),
                    set(Capsule, u"被膜光滑，边缘稍钝，"_s),
                    set(Parenchyma, u"实质回声细密增强，远场回声衰减。"_s),
                    set(Vessels, u"肝内管状结构欠清晰，"_s)}),
        on(u"b"_s, {clear(Vessels), set(Parenchyma, u"实质回声减低均匀，"_s),
                    set(Veins, u"肝静脉增宽，内径mm,"_s)}),
        on(u"p"_s, {set(Capsule, u"表面不光滑呈波浪状，"_s), set(Margin, u"肝缘钝，"_s),
                    set(Parenchyma, u"实质回声粗糙增强，"_s),
                    set(Veins, u"肝静脉变细走行于曲，"_s), clear(Vessels)}),
        on(u"c"_s, {add(Parenchyma, u"肝叶实质内探及一类圆形薄壁囊肿，大小mmXmmXmm，内透声好，后方回声增强，CDFI囊肿内无彩色血流。"_s),
                    yes()}),
        on(u"d"_s, {add(Parenchyma, u"肝叶实质内探及一类圆形高回声团块，大小mmXmmXmm，内部回声稍欠均匀，边界清晰锐利，边缘呈稍高回声，周边无声晕，CDFI团块内未见明显血流信号。"_s),
                    yes()}),
        on(u"e"_s, {add(Parenchyma, u"肝叶实质内探及一强光团伴声影，大小mmXmm，"_s)}),
        on(u"f"_s, {add(Parenchyma, u"肝叶探及沿小肝管走向分布的斑点样、串珠样、条带样强回声。"_s)}),
        on(u"g"_s, {clear(Vessels),
                    set(IntrahepaticDucts, u"肝管腔内探及一高回声团块伴声影，大小mmXmm，阻塞部位以上肝管扩张，"_s)}),
        onUnless(u"j"_s, u"g"_s, {clear(Vessels), set(IntrahepaticDucts, u"肝内胆管树叉样扩张，"_s)}),
        on(u"h"_s, {clear(Vessels),
                    set(CommonDuct, u"胆总管内探及一强回声团阻塞管腔，大小mmXmm，梗阻处以上胆管扩张，内径mm。"_s)}),
        on(u"i"_s, {clear(Vessels),
                    set(CommonDuct, u"胆总管内探及一条平行双线状强回声带，宽2—5mm，前端圆钝，有蠕动，近端胆管轻度扩张。"_s)}),
        onUnless(u"k"_s, u"hiu"_s, {clear(Vessels),
                                    set(CommonDuct, u"胆总管增宽，内径mm，远端因胃肠气体干扰未显示。"_s)}),
        on(u"l"_s, {add(Parenchyma, u"肝叶实质内探及一不均质低回声区，大小mmXmmXmm，边界模糊，后方回声无明显改变，CDFI病灶周边可见丰富血流信号。"_s),
                    yes()}),
        on(u"m"_s, {add(Parenchyma, u"肝叶实质内探及一混合回声区，大小mmXmmXmm，边界模糊，周边见宽约mm的低回声环，中央为形态不规则的无回声区，内见片状高回声漂浮，CDFI病灶周边可见丰富血流信号。"_s),
                    yes()}),
        on(u"n"_s, {add(Parenchyma, u"肝叶实质内探及一无回声区，大小mmXmmXmm，边界模糊，周边见宽约mm的低回声环，内壁不规整，其内可见细弱点状回声漂浮，CDFI病灶周边可见丰富血流信号。"_s),
                    yes()}),
        on(u"o"_s, {add(Parenchyma, u"肝叶实质内探及一形态不规则的不均质低回声区，大小mmXmmXmm，边界清晰，周边无声晕，后方回声无明显改变，CDFI：病灶内部及周边均未见血流信号。"_s),
                    yes()}),
        on(u"q"_s, {add(Parenchyma, u"肝叶实质内探及一类圆形低回声区，大小mmXmmXmm，内部回声细密均匀，周边可见包膜，后方回声轻度增强，CDFI：病灶内部未见血流信号。"_s),
                    yes()}),
        on(u"r"_s, {add(Parenchyma, u"肝叶实质内探及一类圆形不均质团块，大小mmXmmXmm，周边可见低回声晕，CDFI团块周边可见环绕血流，内部血流信号丰富，PW呈高速高阻动脉频谱。"_s),
                    yes()}),
        on(u"s"_s, {clear(Vessels),
                    add(Parenchyma, u"肝叶实质内探及一类圆形不均质团块，大小mmXmmXmm，边界模糊，周围胆管壁增厚并向管腔内隆起，胆管受阻，远端胆管扩张，CDFI团块内可见少许血流信号。"_s),
                    yes()}),
        on(u"t"_s, {add(Parenchyma, u"肝内探及多个类圆形不均质高回声团块，较大者约mmXmmXmm，周边可见低回声晕，呈靶环征，CDFI团块周边可见血流信号，内部未见明显血流信号。"_s),
                    yes()}),
        on(u"u"_s, {clear(Vessels), set(IntrahepaticDucts, u"肝内胆管明显扩张，"_s),
                    add(CommonDuct, u"胆总管扩张，内径mm，末端见一形态不规则的不均质低回声团块，大小mmXmmXmm，边界模糊，CDFI团块内可见点状血流信号。"_s)}),
        ifEmpty(CommonDuct, {set(CommonDuct, u"胆总管内径mm。"_s)}),
    };
    return spec;
}

// All four slots are Open and carry defaults; with Finishing::None, the only sentence end among
// the defaults is the one in Lumen.
BuilderSpec gallbladder()
{
    enum Slot { Size, Wall, Bile, Lumen, SlotCount };
    // Used by both a and c, so ticking either reports the same enlargement.
    const QString enlarged = u"胆囊增大，长径mm，横径mm，"_s;
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"胆囊形态大小正常，"},
        {Wall, u"wall", u"壁薄光滑，"},
        {Bile, u"bile", u"胆汁透声性好，"},
        {Lumen, u"lumen", u"囊腔内未见异常回声。"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"胆囊"_s;
    spec.finishing = Finishing::None;
    spec.slotList = slotList(slotRows);
    // Rule h rewrites Size with a complete finding and clears the other three slots. Because e, f
    // and g come before h, their Lumen text is cleared when h is also ticked, while i, j, k and l
    // come after h and can still write Wall. m replaces the whole text.
    spec.rules = {
        on(u"a"_s, {set(Size, enlarged)}),
        on(u"b"_s, {set(Wall, u"囊壁增厚呈双边影，厚mm，"_s)}),
        on(u"c"_s, {set(Size, enlarged),
                    set(Wall, u"囊壁增厚呈双边影，回声粗乱，厚mm，CDFI囊壁有短条状血流信号，"_s),
                    set(Bile, u"胆汁透声差充满细点状回声，"_s), yes()}),
        on(u"d"_s, {set(Size, u"胆囊较正常偏小，"_s), set(Wall, u"囊壁增厚毛糙，厚mm，"_s)}),
        on(u"e"_s, {set(Lumen, u"胆囊内见一强回声团伴声影，大小mmXmm，随体位移动。"_s)}),
        on(u"f"_s, {set(Lumen, u"胆囊内见较多小颗粒状强回声沉积，后方无明显声影，随体位移动。"_s)}),
        on(u"g"_s, {set(Lumen, u"胆囊内见mmXmm泥样高回声沉积物，后方无明显声影，随体位移动。"_s)}),
        on(u"h"_s, {set(Size, u"胆囊窝正常无回声的胆囊腔消失，前方胆囊壁可见，囊壁后方见宽大弧形强回声伴声影。"_s),
                    clear(Wall), clear(Bile), clear(Lumen)}),
        on(u"i"_s, {set(Wall, u"囊壁见一等回声团自壁向腔内隆起，大小mmXmm，后方无声影，不随体位移动，CDFI其内未见明显血流信号，"_s),
                    yes()}),
        on(u"j"_s, {set(Wall, u"囊壁弥漫性/局部/节段性增厚达mm，增厚的囊壁回声不均内见多个微小无回声区，小囊腔内有斑点状高回声伴慧尾征，"_s)}),
        on(u"k"_s, {set(Wall, u"囊壁见一等回声团块向腔内隆起，大小mmXmmXmm，后方无声影，基底较窄，CDFI：其内未见明显血流信号，"_s),
                    yes()}),
        on(u"l"_s, {set(Wall, u"囊壁见一形态不规则的低回声团块向腔内隆起，基底较宽，大小mmXmmXmm，CDFI其内可见动脉血流信号，Vmaxcm/s，RI，"_s),
                    yes()}),
        on(u"m"_s, {whole(u"餐后胆囊未显示，"_s)}),
    };
    return spec;
}

BuilderSpec pancreas()
{
    // Every slot is Open and has a default.
    enum Slot { Size, Contour, Parenchyma, Duct, Surroundings, SlotCount };
    // nothingAround is shared by a, c and g, and ductDilated by b and g.
    const QString nothingAround = u"胰周未见异常回声。"_s;
    const QString ductDilated = u"主胰管扩张，内径mm，"_s;
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"胰腺形态大小正常，"},
        {Contour, u"contour", u"轮廓规整，"},
        {Parenchyma, u"parenchyma", u"实质回声均匀，"},
        {Duct, u"duct", u"主胰管无扩张，"},
        {Surroundings, u"surroundings", u"胰周动静脉走行正常。"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"胰腺"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // Rules a, b, c and g each write all five slots (g clears Contour instead of writing it). h,
    // d, e and f only add, and they are listed after every rule that rewrites a slot. i replaces
    // the whole text.
    spec.rules = {
        on(u"a"_s, {set(Size, u"胰腺弥漫性增大，胰头mm，胰体mm，胰尾mm，"_s),
                    set(Contour, u"边缘光滑清晰，"_s), set(Parenchyma, u"实质回声均匀减低，"_s),
                    set(Duct, u"主胰管无扩张，"_s), set(Surroundings, nothingAround)}),
        on(u"b"_s, {set(Size, u"胰腺增大形态失常，胰头mm，胰体mm，胰尾mm，"_s),
                    set(Contour, u"边缘模糊不规则，"_s), set(Parenchyma, u"实质回声不均，"_s),
                    set(Duct, ductDilated), set(Surroundings, u"胰周可见无回声区。"_s)}),
        on(u"c"_s, {set(Size, u"胰腺稍增大，胰头mm，胰体mm，胰尾mm，"_s),
                    set(Contour, u"边缘欠清晰不规整，"_s),
                    set(Parenchyma, u"实质回声增强/减低不均匀，"_s),
                    set(Duct, u"主胰管扭曲扩张，内径mm，"_s), set(Surroundings, nothingAround)}),
        on(u"g"_s, {set(Size, u"胰腺不规则增大形态失常，胰头mm，胰体mm，胰尾mm，"_s),
                    clear(Contour),
                    set(Parenchyma, u"胰部见一形态不规则不均质低回声团块，大小mmXmmXmm，边缘不清，后方声衰减，CDFI内部可见少许点状血流信号，"_s),
                    set(Duct, ductDilated), set(Surroundings, nothingAround), yes()}),
        on(u"h"_s, {add(Parenchyma, u"胰部实质内见一类圆形均质低回声团块，大小mmXmmXmm，边界清晰，CDFI团块内无彩色血流，"_s),
                    yes()}),
        on(u"d"_s, {add(Duct, u"胰管内见数个强回声团，"_s)}),
        on(u"e"_s, {add(Parenchyma, u"胰部实质内见一类圆形无回声团块，大小mmXmmXmm，内壁光滑，透声性好，"_s)}),
        on(u"f"_s, {add(Parenchyma, u"胰部探及一类圆形无回声区，大小mmXmmXmm，内壁欠光滑，内见细点状沉积物回声，CDFI其内未见血流信号，"_s),
                    yes()}),
        on(u"i"_s, {whole(u"胰腺因胃肠气干扰未显示。"_s)}),
    };
    return spec;
}

// Surroundings has no default, so the text ends with the Vein sentence unless f or k supplies one.
BuilderSpec spleen()
{
    enum Slot { Size, Parenchyma, Vein, Surroundings, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"脾脏形态大小正常，厚径mm,长径mm，"},
        {Parenchyma, u"parenchyma", u"实质回声均匀，"},
        {Vein, u"vein", u"脾门处脾静脉内径未见增宽。"},
        {Surroundings, u"surroundings"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"脾脏"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // g replaces Size with its own finding and clears the other three slots; i, j and k come after
    // it and can fill Parenchyma and Surroundings again. l replaces the whole text and also emits
    // no().
    spec.rules = {
        on(u"a"_s, {set(Size, u"脾脏增大，厚径mm，长径mm，"_s)}),
        on(u"b"_s, {set(Vein, u"脾门处脾静脉内径mm，"_s)}),
        on(u"c"_s, {add(Parenchyma, u"脾实质内见一强回声团伴声影，大小mmXmm，"_s)}),
        on(u"d"_s, {add(Parenchyma, u"脾实质内见一类圆形无回声区，大小mmXmmXmm，内壁光滑，后方回声增强，CDFI其内未见血流信号，"_s),
                    yes()}),
        on(u"e"_s, {add(Parenchyma, u"脾实质内见一类圆形高回声团块，大小mmXmmXmm，边界清晰，CDFI病灶内无血流信号，"_s),
                    yes()}),
        on(u"h"_s, {add(Parenchyma, u"脾实质内见一楔形低回声区，大小mmXmmXmm，底部朝向脾包膜，尖端指向脾门，CDFI病灶内未见血流信号，脾内血管分支于病灶前中断，"_s),
                    yes()}),
        on(u"f"_s, {set(Surroundings, u"脾门附近脾脏旁见一类圆形团块，大小mmXmmXmm，回声与脾脏相同，包膜光滑，CDFI可见其血管与脾血管相连。"_s),
                    yes()}),
        on(u"g"_s, {set(Size, u"脾区未探及脾脏回声，腹腔内探及一大小约mmXmmXmm的团块，形态及回声与脾脏相似，可见脾门样结构，CDFI团块内血流分布与脾脏相似。"_s),
                    clear(Parenchyma), clear(Vein), clear(Surroundings), yes()}),
        on(u"i"_s, {set(Parenchyma, u"大部分实质回声均匀，包膜下见一梭形/不规则形低回声区，大小mmXmmXmm，CDFI低回声区未见彩色血流信号，"_s),
                    yes()}),
        on(u"j"_s, {set(Parenchyma, u"脾包膜完整，实质内见一不规则形/片状/线状高回声区，大小mmXmmXmm，CDFI高回声区未见血流信号，"_s),
                    yes()}),
        on(u"k"_s, {set(Parenchyma, u"脾包膜连续性中断，实质内见一回声不均区，大小mmXmmXmm，CDFI回声不均区未见血流信号，"_s),
                    set(Surroundings, u"脾周可见无回声区。"_s), yes()}),
        on(u"l"_s, {whole(u"脾被肺下界掩盖显示不清。"_s), no()}),
    };
    return spec;
}

// Perirenal and Ureter start empty; Side and UreterSide are Side slots, filled with the composer's
// side word, and no rule names them.
BuilderSpec kidney()
{
    // The side word leads the kidney text and again the ureter sentence,
    // which stands after the finished kidney text and is not finished itself.
    enum Slot { Side, Size, Contour, Parenchyma, Sinus, Perirenal, UreterSide, Ureter, SlotCount };
    // rupturedCapsule and bandOfLowEcho are written by both p and q, which differ only in their
    // Sinus and Perirenal text; enlarged is shared by h and d.
    const QString rupturedCapsule = u"包膜局部连续性中断，"_s;
    const QString bandOfLowEcho = u"局部肾实质见带状低回声区，"_s;
    const QString enlarged = u"肾脏明显增大，大小mmXmmXmm，"_s;
    static constexpr SlotRow slotRows[] = {
        {Side, u"side", {}, SlotKind::Side},
        {Size, u"size", u"肾大小正常，"},
        {Contour, u"contour", u"轮廓光滑规整，"},
        {Parenchyma, u"parenchyma", u"皮质髓质界限清晰，"},
        {Sinus, u"sinus", u"肾窦未见分离。"},
        {Perirenal, u"perirenal"},
        {UreterSide, u"ureterSide", {}, SlotKind::Side},
        {Ureter, u"ureter"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"肾"_s;
    spec.finishing = Finishing::Periods;
    // Set by slot index, so a change to the enum order moves this boundary along with it.
    spec.finishEnd = UreterSide;
    spec.slotList = slotList(slotRows);
    // r comes after every rule that writes Sinus (c, d, q, e, m, n), so its putInFront text goes
    // ahead of whatever those left there, or ahead of the default. b is skipped when a is ticked,
    // because both write Ureter; ifEmpty(Ureter) follows both, so the default is used only when
    // neither applied. s, listed last, uses wholeAfterSide and emits no().
    spec.rules = {
        on(u"h"_s, {set(Size, enlarged), set(Contour, u"表面凹凸不平，"_s),
                    set(Parenchyma, u"肾结构紊乱，内见许多大小不等互不连通的囊状无回声区，无回声区后方回声增强，肾窦回声受挤压变形。CDFI肾无回声区边缘可见血流信号。"_s),
                    yes()}),
        on(u"c"_s, {set(Sinus, u"肾窦分离宽mm。"_s)}),
        on(u"d"_s, {set(Size, enlarged), clear(Contour), set(Parenchyma, u"肾实质菲薄，"_s),
                    set(Sinus, u"肾窦见巨大囊腔，内见残存肾柱形成的不完全分隔，CDFI见沿分隔走行的血流信号。"_s),
                    yes()}),
        on(u"o"_s, {set(Contour, u"包膜连续，局部见包膜下与肾实质之间有一梭形低回声区，大小mmXmm，"_s),
                    set(Parenchyma, u"局部肾实质回声不规则增强，内见小片回声减低区，"_s)}),
        on(u"p"_s, {set(Contour, rupturedCapsule), set(Parenchyma, bandOfLowEcho),
                    set(Perirenal, u"局部肾包膜外见无/低回声区包绕。"_s)}),
        on(u"q"_s, {set(Contour, rupturedCapsule), set(Parenchyma, bandOfLowEcho),
                    set(Sinus, u"肾窦分离，内见不规则低回声。"_s),
                    set(Perirenal, u"肾包膜外见无/低回声区包绕。"_s)}),
        on(u"f"_s, {set(Contour, u"局部表面稍隆起，"_s),
                    add(Parenchyma, u"实质内见一类圆形无回声区，大小mmXmmXmm，内壁光滑，后方回声增强，CDFI其内未见血流信号，"_s),
                    yes()}),
        on(u"g"_s, {add(Parenchyma, u"肾窦边缘见一类圆形无回声区，大小mmXmmXmm，壁光滑，后方回声增强，CDFI其内未见血流信号，"_s),
                    yes()}),
        on(u"i"_s, {add(Parenchyma, u"肾皮质内见一强光团伴声影，大小mmXmm，"_s)}),
        on(u"j"_s, {add(Parenchyma, u"实质内见一类圆形无回声区，大小mmXmm，其内见一大小mmXmm的强回声团伴声影，CDFI其内未见血流信号，"_s),
                    yes()}),
        on(u"e"_s, {add(Sinus, u"肾窦见一强光团伴声影，大小mmXmm。"_s)}),
        on(u"k"_s, {add(Parenchyma, u"实质内见一类圆形高回声区，大小mmXmmXmm，内部回声稍欠均匀，边缘光滑，CDFI其内未见明显血流信号，"_s),
                    yes()}),
        on(u"l"_s, {add(Parenchyma, u"实质内见一类圆形不均质高/低回声区，大小mmXmmXmm，边界不清，CDFI其内可见丰富的高速低阻动脉血流信号，Vmaxcm/s，"_s),
                    yes()}),
        on(u"m"_s, {add(Sinus, u"肾窦内见一形态不规则的不均质低回声区，大小mmXmmXmm，边界不清，后方无声衰减，CDFI其内可见丰富血流信号。"_s),
                    yes()}),
        on(u"n"_s, {set(Contour, u"肾包膜不规则，"_s),
                    set(Parenchyma, u"实质回声不均，内见一形态不规则无回声区，大小mmXmmXmm，无回声区内可见点状高回声，"_s),
                    set(Sinus, u"肾窦扩张，内壁增厚粗糙，内见多个形态不规则高回声伴声影。"_s)}),
        on(u"r"_s, {putInFront(Sinus, u"内部见两组肾窦回声，两者互不相通，上位肾窦较小，"_s)}),
        on(u"a"_s, {set(Ureter, u"输尿管段探及一强光团伴声影，大小mmXmm，距肾盂口mm，强光团以上输尿管扩张，内径mm，CDFI见强光团后方有快闪伪像。"_s),
                    yes()}),
        onUnless(u"b"_s, u"a"_s, {set(Ureter, u"输尿管上段扩张mm，中、下段因肠气干扰未显示。"_s)}),
        ifEmpty(Ureter, {set(Ureter, u"输尿管无扩张。"_s)}),
        on(u"s"_s, {wholeAfterSide(u"肾未探及。"_s), no()}),
    };
    return spec;
}

// Only Heading has a default. Wall and Lumen get theirs from the ifEmpty rules, and Orifice stays
// empty unless b or c adds to it.
BuilderSpec bladder()
{
    enum Slot { Heading, Wall, Orifice, Lumen, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Heading, u"heading", u"膀胱充盈尚好，", SlotKind::Fixed},
        {Wall, u"wall"},
        {Orifice, u"orifice"},
        {Lumen, u"lumen"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"膀胱"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // j comes first and carries whole(), no() and stop(). ifEmpty(Wall) sits before g, so g does
    // not count: with only g ticked, Wall is still empty at that point, receives the default, and
    // g's text is then added to it. The Lumen default is skipped when i is ticked, even though i
    // writes Wall; a and e are the rules that fill Lumen.
    spec.rules = {
        on(u"j"_s, {whole(u"膀胱无尿未显示。"_s), no(), stop()}),
        on(u"a"_s, {add(Lumen, u"膀胱内见一强光团伴声影，大小mmXmm，可随体位移动。"_s)}),
        on(u"b"_s, {add(Orifice, u"侧输尿管膀胱入口处见一强光团伴声影，大小mmXmm，不随体位移动。"_s)}),
        on(u"c"_s, {add(Orifice, u"侧输尿管膀胱入口处见一囊状膨出，大小mmXmmXmm，其大小随输尿管喷尿而周期性改变，CDFI喷尿时可见囊肿缩小，"_s),
                    yes()}),
        on(u"e"_s, {add(Lumen, u"膀胱内见一形态欠规则低回声团块，大小mmXmmXmm，可随体位移动，CDFI团块内无血流信号。"_s),
                    yes()}),
        on(u"f"_s, {add(Wall, u"膀胱后壁不规则增厚，厚约mm，粘膜面见多条高回声嵴状隆起，肌层及浆膜层连续完整，其余膀胱壁稍厚，约mm，"_s)}),
        on(u"d"_s, {add(Wall, u"膀胱壁见一囊状无回声区向外膨出，大小mmXmmXmm，与膀胱相通，壁光滑，挤压膀胱时CDFI于憩室颈部可见彩色血流信号。"_s),
                    yes()}),
        on(u"h"_s, {add(Wall, u"膀胱三角区粘膜片状增厚隆起，肌层回声未见异常，CDFI隆起内部未见血流信号，"_s),
                    yes()}),
        on(u"i"_s, {add(Wall, u"膀胱后壁见一菜花样不均质低回声团块，大小mmXmmXmm，基底较宽，不随体位移动，局部粘膜线中断，肌层显示不清，外壁尚连续，CDFI其内血流信号丰富，Vmaxcm/s，RI，"_s),
                    yes()}),
        ifEmpty(Wall, {set(Wall, u"壁光滑连续，"_s)}),
        on(u"g"_s, {add(Wall, u"膀胱与阴道前壁之间见一椭圆形低回声区，大小mmXmmXmm，形似前列腺，稍向膀胱内突出，边界欠清，CDFI：其内未见血流信号。"_s),
                    yes()}),
        ifEmpty(Lumen, {set(Lumen, u"腔内未见异常回声。"_s)}, u"i"_s),
    };
    return spec;
}

BuilderSpec prostate()
{
    enum Slot { Size, Capsule, Parenchyma, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Size, u"size", u"前列腺形态规则，大小mmXmmXmm，"},
        {Capsule, u"capsule", u"包膜连续，"},
        {Parenchyma, u"parenchyma", u"实质回声均匀，内外腺比例正常。"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"前列腺"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // a and d rewrite all three slots and emit yes(). e clears Size and Capsule and sets
    // Parenchyma; b and c are listed before it, so e's set comes after their additions to
    // Parenchyma.
    spec.rules = {
        on(u"a"_s, {set(Size, u"前列腺大小mmXmmXmm，"_s),
                    set(Capsule, u"包膜完整，形态饱满左右对称，向膀胱腔凸出，"_s),
                    set(Parenchyma, u"内腺呈球形增大，外腺受压变薄，内腺与全腺横径比>0.5，内外腺境界清晰回声尚均匀，CDFI内腺血流增多对称分布。"_s),
                    yes()}),
        on(u"d"_s, {set(Size, u"前列腺大小mmXmmXmm，内腺前后径mm，"_s),
                    set(Capsule, u"形态不规则，"_s),
                    set(Parenchyma, u"腺区见一不规则不均质低回声团块，大小mmXmmXmm，边缘不清，CDFI其内血流信号丰富，Vmaxcm/s，RI。"_s),
                    yes()}),
        on(u"b"_s, {add(Parenchyma, u"前列腺内腺见一强回声不伴声影，大小mmXmm。"_s)}),
        on(u"c"_s, {add(Parenchyma, u"前列腺内外腺之间见一强回声伴声影，大小mmXmm。"_s)}),
        on(u"e"_s, {clear(Size), clear(Capsule),
                    set(Parenchyma, u"因膀胱无尿，前列腺未显示。"_s)}),
    };
    return spec;
}

// Size follows Side in the table, so its default comes right after the side word; Capsule is
// Fixed, and Sheath and Cord start empty.
BuilderSpec testis()
{
    enum Slot { Side, Size, Capsule, Parenchyma, Epididymis, Sheath, Cord, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Side, u"side", {}, SlotKind::Side},
        {Size, u"size", u"侧睾丸大小形态正常，"},
        {Capsule, u"capsule", u"包膜完整，", SlotKind::Fixed},
        {Parenchyma, u"parenchyma", u"实质回声细密均匀，内未见明显异常回声，"},
        {Epididymis, u"epididymis", u"附睾头大小形态正常，内未见明显占位性回声。"},
        {Sheath, u"sheath"},
        {Cord, u"cord"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"睾丸"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    // Only d uses setAfterSide, for Epididymis. c clears Epididymis, but d comes after it, so with
    // both ticked d still writes that slot. a, c, d and e emit yes().
    spec.rules = {
        on(u"a"_s, {set(Size, u"侧睾丸增大，大小mmXmmXmm，"_s),
                    set(Parenchyma, u"内部回声不均匀，可见多个形态不规则片状回声减低区，CDFI睾丸内可见丰富彩色血流信号，PW呈高速低阻血流，"_s),
                    yes()}),
        on(u"c"_s, {set(Size, u"侧睾丸稍增大，大小mmXmmXmm，"_s),
                    set(Parenchyma, u"内部回声减低，可见多个形态不规则片状回声减低区，CDFI睾丸及附睾内未见血流信号。"_s),
                    set(Sheath, u"鞘膜腔内见少量无回声区包绕睾丸。"_s), clear(Epididymis), yes()}),
        on(u"d"_s, {setAfterSide(Epididymis, u"附睾增大，以头尾部为重，表面尚光滑，头尾部实质回声减低不均，CDFI附睾内低回声区可见丰富彩色血流信号，PW呈高速低阻血流，"_s),
                    yes()}),
        on(u"b"_s, {set(Sheath, u"鞘膜腔内见无回声区，最宽达mm。"_s)}),
        on(u"e"_s, {set(Cord, u"精索走行区见多发迂曲管状无回声，内径≥2mm，CDFI无回声内见彩色血流信号。"_s),
                    yes()}),
    };
    return spec;
}

// No Slot enum or slot table is used and slotList is never assigned; every rule replaces the whole
// text and emits yes().
BuilderSpec appendix()
{
    // Each code writes the whole text; the last one ticked in this order wins.
    BuilderSpec spec;
    spec.name = u"阑尾"_s;
    spec.finishing = Finishing::None;
    spec.rules = {
        on(u"a"_s, {whole(u"右下腹阑尾区探及一盲端管状低回声结构，一端游离，另一端与盲肠相连，无蠕动，长约mm，外径7-10mm，管壁呈分层征，横切面呈靶环征，CDFI管壁内可见点状血流信号，周围血流信号较丰富。"_s),
                    yes()}),
        on(u"b"_s, {whole(u"右下腹阑尾区探及一盲端管状低回声结构，一端游离，另一端与盲肠相连，无蠕动，外径>10mm，管壁粗糙呈双层，厚约mm，管腔内见散在点状回声，内径mm，CDFI管壁血流信号丰富。"_s),
                    yes()}),
        on(u"c"_s, {whole(u"右下腹阑尾区探及一形态失常的管状结构，外径>15mm，管壁模糊不均，最厚处约mm，局部连续性中断，周围见不规则液性暗区，管腔内见密集点状回声，CDFI周围血流信号较丰富。"_s),
                    yes()}),
        on(u"d"_s, {whole(u"右下腹阑尾区探及一mmXmmXmm形态不规则杂乱不均的低回声区，边界模糊，CDFI病灶周边可见血流信号。"_s),
                    yes()}),
    };
    return spec;
}

// A single Open slot with no default and no ifEmpty rule, so Findings stays empty when no code is
// ticked. Each rule adds one finding in table order, and d and e also emit yes().
BuilderSpec bowel()
{
    enum Slot { Findings, SlotCount };
    static constexpr SlotRow slotRows[] = {
        {Findings, u"findings"},
    };
    static_assert(slotsFollowEnum(slotRows, SlotCount));
    BuilderSpec spec;
    spec.name = u"肠"_s;
    spec.finishing = Finishing::Periods;
    spec.slotList = slotList(slotRows);
    spec.rules = {
        on(u"a"_s, {add(Findings, u"腹部探及扩张的肠管，内充满液体，内径mm，肠壁水肿增厚，厚约mm，肠腔内可见较长的鱼刺状粘膜皱襞，肠蠕动增强/减弱，肠内液体呈往返或旋转流动。"_s)}),
        on(u"b"_s, {add(Findings, u"腹部探及扩张的肠管，内充满液体，内径mm，肠壁水肿增厚，厚约mm，肠壁粘膜皱襞短小稀疏，肠蠕动增强/减弱，肠内液体呈往返或旋转流动。"_s)}),
        on(u"c"_s, {add(Findings, u"腹部探及扩张的肠管，内充满液体，内径mm，肠壁水肿增厚，厚约mm，可见宽大的结肠袋呈囊袋样，皱襞呈火柴头样，肠蠕动增强/减弱，肠内液体呈往返或旋转流动。"_s)}),
        on(u"d"_s, {add(Findings, u"右下腹探及一大小约mmXmmXmm的包块，纵切面中心呈高回声带，两侧呈对称的多层回声，呈套袖征，横切面呈同心圆征，外轮廓光滑。"_s),
                    yes()}),
        on(u"e"_s, {add(Findings, u"腹部探及一mmXmmXmm低回声包块，包块近中心部位可见气体强回声，纵切面呈假肾征，横切面呈靶环，CDFI低回声内血流信号丰富。"_s),
                    yes()}),
    };
    return spec;
}

} // namespace AbdominalBuilders
