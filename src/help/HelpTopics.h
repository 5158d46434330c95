#pragma once

#include <array>

// Which page of the help file each radio button of the knowledge and help
// pages shows, in the order of the buttons; the first selected button of a
// list decides what a page shows when it is entered.
struct HelpTopic {
    const char16_t *radio;
    const char16_t *page;
};

namespace HelpTopics {

inline constexpr int KnowledgePageIndex = 4;
inline constexpr int HelpPageIndex = 5;

inline constexpr std::array<HelpTopic, 10> Knowledge{{
    {u"参考值单选框", u"/参考值.htm"},
    {u"头颅单选框", u"/头颅.htm"},
    {u"颈部单选框", u"/颈部.htm"},
    {u"胸部单选框", u"/胸部.htm"},
    {u"腹部单选框", u"/腹部.htm"},
    {u"外阴单选框", u"/外阴.htm"},
    {u"四肢单选框", u"/四肢.htm"},
    {u"体表单选框", u"/体表.htm"},
    {u"妇科单选框", u"/妇科.htm"},
    {u"孕产单选框", u"/孕产.htm"},
}};

inline constexpr std::array<HelpTopic, 5> Help{{
    {u"欢迎使用单选框", u"/帮助首页.htm"},
    {u"设备连接单选框", u"/物理连接.htm"},
    {u"使用方法单选框", u"/软件使用.htm"},
    {u"技术支持单选框", u"/技术支持.htm"},
    {u"其他软件单选框", u"/其他软件.htm"},
}};

} // namespace HelpTopics
