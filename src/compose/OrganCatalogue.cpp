/*
 * Builds the fixed table of quick-selection organs once, on first use, and answers lookups on it.
 * Each organ has a check-box name, a caption, a tab page, a grid cell, a disease list and a
 * left-click rule. The pixel grid constants turn an organ's 1-based row and column into its box
 * rectangle, and panelPosition places the disease panel from that rectangle. Lookup by number
 * indexes the table directly, so the table's order must match the numbers 1 to 31. Lookup by
 * check-box name scans the table.
 */
#include "OrganCatalogue.h"

// Tables and long sentences are laid out by hand.
// clang-format off


using namespace Qt::StringLiterals;

namespace {

// These are the top edge of each of the four rows and the left edge of each of the six columns,
// indexed by row - 1 and column - 1. boxGeometry does no bounds check, so every organ's row must
// be 1..4 and its column 1..6; the second page reuses the same grid.
constexpr int rowY[] = {12, 46, 79, 112};
constexpr int columnX[] = {24, 87, 150, 213, 276, 339};
// Every organ box has the same size, so only its cell decides where it goes.
constexpr int boxWidth = 48;
constexpr int boxHeight = 24;

// The kidney and breast lists differ only in their leading side word.
QList<QString> sided(const QString &side, const QList<QString> &names)
{
    // Prepends the side word to each name and keeps the order; for side "右" and name "肾结石" the
    // entry is "右肾结石". reserve sizes the list once.
    QList<QString> result;
    result.reserve(names.size());
    for (const QString &name : names)
        result.append(side + name);
    return result;
}

// Both kidneys use the same 19 names, and only the leading "右" or "左" differs.
QList<QString> kidneyList(const QString &side)
{
    return sided(side, {u"输尿管结石"_s, u"输尿管扩张"_s, u"肾轻中度积水"_s, u"肾重度积水"_s,
                        u"肾结石"_s, u"肾囊肿"_s, u"肾盂旁囊肿"_s, u"肾多囊肾"_s, u"肾钙化灶"_s,
                        u"肾钙乳症"_s, u"肾错构瘤"_s, u"肾细胞癌"_s, u"肾盂癌"_s, u"肾结核"_s,
                        u"肾实质挫伤"_s, u"肾部分裂伤"_s, u"肾全层裂伤"_s, u"肾重复肾"_s,
                        u"肾未探及"_s});
}

QList<QString> breastList(const QString &side)
{
    return sided(side, {u"乳腺小叶增生"_s, u"乳腺囊性增生"_s, u"乳腺瘤样增生"_s, u"乳腺炎"_s,
                        u"浆细胞乳腺炎"_s, u"乳腺脓肿"_s, u"乳腺积乳囊肿"_s, u"乳腺囊肿"_s,
                        u"乳腺纤维腺瘤"_s, u"乳腺脂肪瘤"_s, u"乳腺癌"_s, u"乳腺淋巴瘤"_s});
}

// Both adnexa share this list unchanged, as do both testes and both eyes with theirs, so these
// disease names carry no side word.
QList<QString> adnexaList()
{
    return {u"卵泡囊肿"_s, u"黄体囊肿"_s, u"多囊卵巢"_s, u"黄素囊肿"_s, u"巧克力囊肿"_s,
            u"卵巢冠囊肿"_s, u"浆液性囊腺瘤"_s, u"浆液性乳头状囊腺瘤"_s, u"浆液性囊腺癌"_s,
            u"粘液性囊腺瘤"_s, u"粘液性囊腺癌"_s, u"囊性畸胎瘤"_s, u"实质性肿瘤"_s,
            u"未破裂宫外孕"_s, u"已破裂宫外孕"_s};
}

QList<QString> testisList()
{
    return {u"睾丸炎"_s, u"睾丸鞘膜积液"_s, u"睾丸扭转"_s, u"附睾丸炎"_s, u"精索静脉曲张"_s};
}

QList<QString> eyeList()
{
    return {u"白内障"_s, u"晶状体半脱位"_s, u"晶状体完全脱位"_s, u"玻璃体出血"_s,
            u"玻璃体机化膜"_s, u"玻璃体部分后脱离"_s, u"玻璃体完全后脱离"_s, u"玻璃体脓肿"_s,
            u"部分性视网膜脱离"_s, u"完全性视网膜脱离"_s, u"脉络膜脱离"_s, u"视网膜母细胞瘤"_s,
            u"脉络膜黑色素瘤"_s};
}

// Each brace entry fills Organ's members in declaration order: number, check-box name, caption,
// page, row, column, diseases, rule. Entries must stay in number order starting at 1, because
// organ() reads the entry at index number - 1. Ovulation and the two effusions have empty lists,
// so hasList() is false for them.
QList<Organ> buildCatalogue()
{
    using R = LeftClickRule;
    return {
        {1, u"肝脏选择框"_s, u"肝脏"_s, 0, 1, 1,
         {u"脂肪肝"_s, u"肝淤血"_s, u"肝囊肿"_s, u"血管瘤"_s, u"肝内钙化"_s, u"小肝管结石"_s,
          u"肝管结石"_s, u"胆总管结石"_s, u"胆总管蛔虫"_s, u"肝内胆管扩张"_s, u"胆总管扩张"_s,
          u"肝脓肿早期"_s, u"肝脓肿不全液化"_s, u"肝脓肿完全液化"_s, u"肝炎性假瘤"_s,
          u"肝硬化"_s, u"肝腺瘤"_s, u"肝细胞癌"_s, u"肝胆管癌"_s, u"肝转移癌"_s, u"壶腹部癌"_s},
         R::Plain},
        {2, u"胆囊选择框"_s, u"胆囊"_s, 0, 1, 2,
         {u"胆囊增大"_s, u"囊壁水肿"_s, u"急性胆囊炎"_s, u"慢性胆囊炎"_s, u"胆囊结石"_s,
          u"胆囊泥沙样结石"_s, u"胆囊胆泥"_s, u"胆囊充满结石"_s, u"胆囊息肉"_s,
          u"胆囊腺肌增生症"_s, u"胆囊腺瘤"_s, u"胆囊癌"_s, u"餐后胆囊未显示"_s},
         R::Plain},
        {3, u"胰腺选择框"_s, u"胰腺"_s, 0, 1, 3,
         {u"水肿型胰腺炎"_s, u"坏死型胰腺炎"_s, u"慢性胰腺炎"_s, u"胰腺结石"_s, u"胰腺真性囊肿"_s,
          u"胰腺假性囊肿"_s, u"胰腺癌"_s, u"胰岛素瘤"_s, u"胰腺未显示"_s},
         R::Plain},
        {4, u"脾脏选择框"_s, u"脾脏"_s, 0, 1, 4,
         {u"脾肿大"_s, u"脾静脉扩张"_s, u"脾钙化"_s, u"脾囊肿"_s, u"脾实质性占位"_s, u"副脾"_s,
          u"异位脾"_s, u"脾梗死"_s, u"包膜下脾破裂"_s, u"中央型脾破裂"_s, u"真性脾破裂"_s,
          u"脾未显示"_s},
         R::Plain},
        {5, u"右肾选择框"_s, u"右肾"_s, 0, 1, 5, kidneyList(u"右"_s), R::Plain},
        {6, u"左肾选择框"_s, u"左肾"_s, 0, 1, 6, kidneyList(u"左"_s), R::Plain},
        {7, u"胃选择框"_s, u"胃"_s, 0, 2, 3,
         {u"胃下垂"_s, u"急性糜烂性胃炎"_s, u"慢性浅表性胃炎"_s, u"慢性萎缩性胃炎"_s,
          u"慢性肥厚性胃炎"_s, u"十二指肠球炎"_s, u"胃溃疡"_s, u"十二指肠溃疡"_s, u"胃息肉"_s,
          u"贲门癌"_s, u"胃体癌"_s, u"幽门管癌"_s, u"胃间质瘤"_s, u"胃底静脉曲张"_s},
         R::Plain},
        {8, u"阑尾选择框"_s, u"阑尾"_s, 0, 2, 4,
         {u"单纯性阑尾炎"_s, u"化脓性阑尾炎"_s, u"坏疽性阑尾炎"_s, u"阑尾周围脓肿"_s},
         R::Plain},
        {9, u"膀胱选择框"_s, u"膀胱"_s, 0, 2, 1,
         {u"膀胱结石"_s, u"输尿管末端结石"_s, u"输尿管末端囊肿"_s, u"膀胱憩室"_s, u"膀胱血凝块"_s,
          u"膀胱小梁形成"_s, u"膀胱颈肥厚"_s, u"腺性膀胱炎"_s, u"膀胱癌"_s, u"膀胱未显示"_s},
         R::Plain},
        {10, u"前列腺选择框"_s, u"前列腺"_s, 0, 2, 2,
         {u"前列腺增生"_s, u"前列腺钙化灶"_s, u"前列腺结石"_s, u"前列腺癌"_s, u"前列腺未显示"_s},
         R::Plain},
        {11, u"甲状腺选择框"_s, u"甲状腺"_s, 0, 2, 5,
         {u"单纯性甲状腺肿"_s, u"结节性甲状腺肿"_s, u"毒性弥漫性甲状腺肿"_s, u"亚急性甲状腺炎"_s,
          u"慢性淋巴性甲状腺炎"_s, u"甲状腺囊肿"_s, u"甲状腺腺瘤"_s, u"甲状腺癌"_s},
         R::Plain},
        {12, u"心脏选择框"_s, u"心脏"_s, 0, 2, 6, {u"心脏疾病通用模板"_s}, R::Plain},
        {13, u"子宫选择框"_s, u"子宫"_s, 0, 3, 1,
         {u"双子宫"_s, u"双角子宫"_s, u"纵隔子宫"_s, u"宫内节育环"_s, u"节育环下移"_s,
          u"节育环嵌顿"_s, u"宫颈囊肿"_s, u"浆膜下肌瘤"_s, u"肌壁间肌瘤"_s, u"粘膜下肌瘤"_s,
          u"子宫多发肌瘤"_s, u"子宫腺肌症"_s, u"子宫内膜息肉"_s, u"子宫内膜癌"_s,
          u"完全性葡萄胎"_s, u"侵袭性葡萄胎"_s, u"绒毛膜癌"_s, u"宫颈癌"_s, u"宫颈残端"_s,
          u"子宫全切术后"_s, u"子宫直肠窝积液"_s},
         R::Uterus},
        {14, u"右附件选择框"_s, u"右附件"_s, 0, 3, 2, adnexaList(), R::Adnexa},
        {15, u"左附件选择框"_s, u"左附件"_s, 0, 3, 3, adnexaList(), R::Adnexa},
        {16, u"排卵选择框"_s, u"测排卵"_s, 0, 3, 4, {}, R::Ovulation},
        {17, u"右乳房选择框"_s, u"右乳房"_s, 0, 3, 5, breastList(u"右"_s), R::Plain},
        {18, u"左乳房选择框"_s, u"左乳房"_s, 0, 3, 6, breastList(u"左"_s), R::Plain},
        {19, u"早早孕选择框"_s, u"早早孕"_s, 0, 4, 1,
         {u"双子宫"_s, u"双角子宫"_s, u"纵隔子宫"_s, u"浆膜下肌瘤"_s, u"肌壁间肌瘤"_s,
          u"宫颈囊肿"_s, u"宫内节育环"_s, u"节育环下移"_s, u"双孕囊"_s, u"孕囊旁积液"_s,
          u"宫后积液"_s},
         R::PregnancyStage},
        {20, u"早孕选择框"_s, u"早孕"_s, 0, 4, 2,
         {u"双子宫"_s, u"双角子宫"_s, u"纵隔子宫"_s, u"浆膜下肌瘤"_s, u"肌壁间肌瘤"_s,
          u"宫颈囊肿"_s, u"宫内节育环"_s, u"节育环下移"_s, u"宫后积液"_s, u"双孕囊双胎"_s,
          u"单孕囊双胎"_s, u"孕囊旁积液"_s, u"难免流产"_s, u"不全流产"_s, u"胚胎停止发育"_s,
          u"过期流产"_s},
         R::PregnancyStage},
        {21, u"早中孕选择框"_s, u"早中孕"_s, 0, 4, 3,
         {u"脐带绕颈"_s, u"单脐动脉"_s, u"胎盘早剥"_s, u"轮状胎盘"_s, u"脑膨出"_s, u"无脑儿"_s,
          u"单腔心"_s, u"脊柱裂"_s, u"腹裂"_s, u"胎死宫内"_s},
         R::PregnancyStage},
        {22, u"中晚孕选择框"_s, u"中晚孕"_s, 0, 4, 4,
         {u"脐带绕颈"_s, u"单脐动脉"_s, u"低置胎盘"_s, u"边缘性前置胎盘"_s, u"部分性前置胎盘"_s,
          u"中央性前置胎盘"_s, u"胎盘早剥"_s, u"轮状胎盘"_s, u"唇裂"_s, u"脑积水"_s,
          u"Dandy－Walker综合征"_s, u"脑膨出"_s, u"无脑儿"_s, u"单腔心"_s, u"脊柱裂"_s,
          u"腹裂"_s, u"十二指肠闭锁"_s, u"结肠扩张"_s, u"致死性软骨发育不全"_s, u"胎死宫内"_s},
         R::PregnancyStage},
        {23, u"肠选择框"_s, u"肠"_s, 1, 1, 1,
         {u"空肠梗阻"_s, u"回肠梗阻"_s, u"结肠梗阻"_s, u"肠套叠"_s, u"大肠癌"_s},
         R::Plain},
        {24, u"右睾丸选择框"_s, u"右睾丸"_s, 1, 1, 2, testisList(), R::Plain},
        {25, u"左睾丸选择框"_s, u"左睾丸"_s, 1, 1, 3, testisList(), R::Plain},
        {26, u"右眼选择框"_s, u"右眼"_s, 1, 1, 4, eyeList(), R::Plain},
        {27, u"左眼选择框"_s, u"左眼"_s, 1, 1, 5, eyeList(), R::Plain},
        {28, u"体表选择框"_s, u"体表肿物"_s, 1, 1, 6,
         {u"急性淋巴结炎"_s, u"慢性淋巴结增生"_s, u"淋巴结结核"_s, u"霍奇金氏病"_s,
          u"非霍奇金淋巴瘤"_s, u"淋巴结转移癌"_s, u"腘窝囊肿"_s, u"滑膜/腱鞘囊肿"_s,
          u"软组织脂肪瘤"_s, u"软组织血管瘤"_s, u"软组织纤维瘤"_s, u"弹力纤维瘤"_s,
          u"神经纤维瘤"_s, u"神经鞘瘤"_s, u"皮脂腺囊肿"_s, u"表皮样囊肿"_s, u"假性动脉瘤"_s,
          u"软组织炎症"_s, u"软组织脓肿"_s, u"软组织血肿"_s, u"软组织淋巴水肿"_s},
         R::Plain},
        {29, u"颈血管选择框"_s, u"颈部血管"_s, 1, 2, 1,
         {u"右颈动脉IMT增厚"_s, u"右颈总动脉斑块"_s, u"右颈内动脉斑块"_s, u"右颈外动脉斑块"_s,
          u"右椎动脉发育细小"_s, u"右椎动脉扭曲"_s, u"右椎动脉斑块"_s, u"左颈动脉IMT增厚"_s,
          u"左颈总动脉斑块"_s, u"左颈内动脉斑块"_s, u"左颈外动脉斑块"_s, u"左椎动脉发育细小"_s,
          u"左椎动脉扭曲"_s, u"左椎动脉斑块"_s, u"右锁骨下动脉盗血"_s, u"左锁骨下动脉盗血"_s},
         R::Plain},
        {30, u"腹水选择框"_s, u"腹腔积液"_s, 1, 2, 2, {}, R::Effusion},
        {31, u"胸水选择框"_s, u"胸腔积液"_s, 1, 2, 3, {}, R::Effusion},
    };
}

} // namespace

QRect Organ::boxGeometry() const
{
    // Maps the 1-based cell onto the grid. The stomach, in row 2 and column 3, gets x = columnX[2]
    // = 150 and y = rowY[1] = 46, with a size of 48 by 24.
    return {columnX[column - 1], rowY[row - 1], boxWidth, boxHeight};
}

namespace OrganCatalogue {

const QList<Organ> &organs()
{
    // A function-local static is initialised once, on the first call, and lives until the program
    // exits. The pointers handed out by organ() and organByBoxName() therefore stay valid.
    static const QList<Organ> table = buildCatalogue();
    return table;
}

const Organ *organ(int number)
{
    const QList<Organ> &table = organs();
    // organ(31) reads index 30, while organ(0) and organ(32) return nullptr.
    if (number < 1 || number > table.size())
        return nullptr;
    return &table.at(number - 1);
}

const Organ *organByBoxName(const QString &checkBoxName)
{
    // A linear scan that returns the first entry whose name matches exactly; no two entries in the
    // table share a name.
    for (const Organ &candidate : organs()) {
        if (candidate.checkBoxName == checkBoxName)
            return &candidate;
    }
    return nullptr;
}

QPoint panelPosition(const Organ &organ, QPoint groupBoxPosition)
{
    const QRect box = organ.boxGeometry();
    // x is the box's right edge minus 5, and y is the box's top minus PanelHeight plus 5. The
    // panel therefore sits above the box and overlaps its top-right corner by 5 pixels each way.
    // For the liver's box (24, 12, 48, 24) and a group box at (100, 200): x = 100 + 24 + 48 - 5 =
    // 167 and y = 200 + 12 - 240 + 5 = -23, so y can come out negative.
    return {groupBoxPosition.x() + box.left() + box.width() - 5,
            groupBoxPosition.y() + box.top() - PanelHeight + 5};
}

} // namespace OrganCatalogue
