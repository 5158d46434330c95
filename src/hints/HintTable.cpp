/*
 * Holds the fixed hint texts of the diagnosis page's controls in one static table, keyed by object
 * name. The lookups scan it in order. The address controls are kept out of the table and get a
 * hint built from the caption shown at the time. Background areas are sorted into those that
 * always clear the line and the main tab control, which clears it only conditionally. The caller
 * decides when that condition holds.
 */
#include "HintTable.h"

using namespace Qt::StringLiterals;

namespace HintTable {

namespace {

// These three texts are shared by several entries. For example, hintFor("岁标签") and hintFor("年龄标签")
// both return ageHint.
constexpr char16_t organHint[] = u"器官正常左击勾选；器官异常右击弹出疾病列表框，勾选疾病项后点击确定并退出。";
constexpr char16_t ageHint[] = u"右击<年龄>标签，年龄单位可选择岁/月/天。";
constexpr char16_t departmentHint[] = u"每个送检科室只需输入一次，之后可在下拉列表中选择。";

// The organ boxes all teach the same clicks; 体表肿物 and 测排卵 have their
// own hints, and 颈部血管, 腹腔积液 and 胸腔积液 none.
// clang-format off
constexpr Entry table[] = {
    {u"肝脏选择框",       organHint},
    {u"胆囊选择框",       organHint},
    {u"胰腺选择框",       organHint},
    {u"脾脏选择框",       organHint},
    {u"右肾选择框",       organHint},
    {u"左肾选择框",       organHint},
    {u"膀胱选择框",       organHint},
    {u"前列腺选择框",     organHint},
    {u"胃选择框",         organHint},
    {u"阑尾选择框",       organHint},
    {u"甲状腺选择框",     organHint},
    {u"心脏选择框",       organHint},
    {u"子宫选择框",       organHint},
    {u"右附件选择框",     organHint},
    {u"左附件选择框",     organHint},
    {u"右乳房选择框",     organHint},
    {u"左乳房选择框",     organHint},
    {u"早早孕选择框",     organHint},
    {u"早孕选择框",       organHint},
    {u"早中孕选择框",     organHint},
    {u"中晚孕选择框",     organHint},
    {u"肠选择框",         organHint},
    {u"右睾丸选择框",     organHint},
    {u"左睾丸选择框",     organHint},
    {u"右眼选择框",       organHint},
    {u"左眼选择框",       organHint},
    {u"体表选择框",       u"右击体表肿物选择框弹出疾病列表框，勾选相应项后点击确定并退出。"},
    {u"排卵选择框",       u"勾选择测排卵选择框后描述双侧卵巢情况，故不用再勾选左右附件选择框。"},
    {u"图形按钮1",        u"点击翻到下一页。"},
    {u"图形按钮2",        u"点击回到上一页。"},
    {u"启动视频按钮",     u"鼠标左键单击<启动/停止>按钮可启动视频采集卡，鼠标右键单击<启动/停止>按钮可关闭视频采集卡。"},
    {u"视频设备按钮",     u"单击<视频设备>按钮可选择视频设备、视频采集端口及视频效果等。"},
    {u"视频格式按钮",     u"单击<视频格式>按钮可设置视频图象分辨率、色彩、压缩等。"},
    {u"采集区域按钮",     u"单击<采集区域>按钮可设置视频中的截图区域。"},
    {u"采集图像按钮",     u"单击<采集图像>按钮将当前图象保存到桌面<超声检查图片>文件夹，显示在图片列表框中。右击可选择采集方式。"},
    {u"清空不删除按钮",   u"点击<清空不删除图片>按钮可清空图片列表项目但不册除桌面<超声检查图片>文件夹中的相应图片文件。"},
    {u"清空且删除按钮",   u"点击<清空且删除图片>按钮可清空图片列表项目同时册除桌面<超声检查图片>文件夹中的相应图片文件。"},
    {u"诊断画板",         u"诊断图片为一幅时双击可清除，诊断图片为两幅时，其中一幅图片被双击，可将其清除。"},
    {u"超声所见透明标签", u"双击<超声所见>标签可清空超声所见输入框中的内容。"},
    {u"超声提示透明标签", u"双击<超声提示>标签可清空超声提示输入框中的内容。"},
    {u"备注透明标签",     u"双击<备注>标签可清空备注输入框中的内容。"},
    {u"超声所见编辑框",   u"右击<超声所见输入框>可设置输入字体大小。"},
    {u"超声提示编辑框",   u"右击<超声提示输入框>可设置输入字体大小。"},
    {u"性别标签",         u"单击<性别>标签，性别输入框内容在男/女之间互换，双击<性别>标签只显示“女”。"},
    {u"性别编辑框",       u"单击性别输入框，性别输入框内容在男/女之间互换，双击性别输入框只显示“女”。"},
    {u"年龄标签",         ageHint},
    {u"岁标签",           ageHint},
    {u"年龄编辑框",       ageHint},
    {u"科室标签",         departmentHint},
    {u"送检科室组合框",   departmentHint},
    {u"送检医师组合框",   u"指定送检科室后，科室中医师名单自动呈现在下拉列表中，新名单只需输入一次。"},
    {u"检查医师组合框",   u"每个检查医师姓名只需输入一次，之后可在下拉列表中选择。"},
    {u"打印诊断报告按钮", u"右击<打印报告>按钮可以设置打印纸张大小。"},
    {u"新建按钮",         u"左键单击<新建>按钮只初始化不截图，右键单击<新建>按钮则初始化并截图。"},
    {u"记录备案按钮",     u"当<记录备案>按钮标题为“记录成功！”或“记录失败！”时，右击可把标题恢复为“记录备案”。"},
};
// clang-format on

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const Entry> entries()
{
    return table;
}

QString hintFor(const QString &control)
{
    // A linear scan that returns the first match. A name that is not in the table, 地址标签 among
    // them, gives an empty string.
    for (const Entry &entry : table)
        if (control == QStringView(entry.control))
            return QString::fromUtf16(entry.hint);
    return {};
}

bool showsAddressHint(const QString &control)
{
    // These two names are kept out of the table because their hint depends on the address label's
    // current text.
    return control == u"地址标签"_s || control == u"地址编辑框"_s;
}

QString addressHint(const QString &caption)
{
    // For a caption of "住院号" the hint begins "右击<住院号>标签".
    return u"右击<"_s + caption + u">标签，可选择“地址/住院号/门诊号/床号”等标题。"_s;
}

Area areaOf(const QString &control)
{
    // 高级选择夹1 is listed apart because it clears the line only on the diagnosis page.
    if (control == u"快捷分组框"_s || control == u"高级选择夹2"_s || control == u"诊断分组框"_s)
        return Area::Clears;
    if (control == u"高级选择夹1"_s)
        return Area::ClearsOnDiagnosisPage;
    return Area::None;
}

} // namespace HintTable
