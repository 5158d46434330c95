/*
 * Describes every control of the main window as one constant table, which mainWindowControlTable
 * hands out as a span in table order. Each row gives a kind, an object name, a parent (the window,
 * a named control, or a page of a named tab control), a caption or a '|'-joined list of items, a
 * rectangle, flags and an optional finishing function. The finishing functions above the table
 * cover what the columns cannot express: fonts, palettes, icons, view modes and stacking order.
 * Each one casts its widget with an unchecked static_cast, so it may be attached only to rows
 * whose kind yields that class. Several read the widget's size or its parent's style, so they rely
 * on the row's rectangle and parent already being applied.
 */
#include "ControlTable.h"

#include "TabControl.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Finishing steps for the controls that need more than the table's columns.

void loginBackdrop(QWidget *w)
{
    // Without autofill the widget never paints its Window brush, so the gradient set below would
    // not show.
    w->setAutoFillBackground(true);
    // The change is made on a copy of the widget's palette and applied with setPalette, which
    // leaves the application palette untouched.
    QPalette pal = w->palette();
    // The gradient spans the widget's height at this moment, 653 pixels for 图片框1. Under Qt's
    // default logical coordinates and pad spread, a widget later made taller would show the bottom
    // colour below that height.
    QLinearGradient g(0, 0, 0, w->height());
    // The top stop colour is darker than the bottom one, so the backdrop lightens toward the foot
    // of the login page.
    g.setColorAt(0, QColor(0xdf, 0xec, 0xf7));
    g.setColorAt(1, QColor(0xf7, 0xfa, 0xfd));
    // Setting the gradient as a brush on the Window role is what autofill paints with.
    pal.setBrush(QPalette::Window, QBrush(g));
    w->setPalette(pal);
}

// Used for 登录标题标签, a 984-by-60 label that runs across the whole picture box, so centred text sits
// in the middle of the page's width.
void loginTitle(QWidget *w)
{
    // Unchecked cast: the row's kind must create a QLabel, as Label does for 登录标题标签.
    auto *title = static_cast<QLabel *>(w);
    // Centring applies both ways, so the title sits in the middle of the label's 60-pixel height
    // as well as its width.
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    // A pixel size keeps the 36-pixel title height fixed whatever the screen's dots per inch, so
    // it keeps fitting inside the 60-pixel label.
    f.setPixelSize(36);
    f.setBold(true);
    title->setFont(f);
    // The colour is set in a style sheet on this one label, where it takes precedence over the
    // palette's text colour.
    title->setStyleSheet(u"color: #1d4f7a;"_s);
}

// Used for the one-line upgrade notice, which starts with a space and sits at the vertical middle
// of its 35-pixel-high label.
void alignLeftMiddle(QWidget *w)
{
    // Unchecked cast: it assumes the row's kind made a QLabel.
    static_cast<QLabel *>(w)->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

// Used for the multi-line list of reasons the video device cannot connect. That text starts at the
// top left of its 310-pixel-high label rather than floating at the vertical middle.
void alignLeftTop(QWidget *w)
{
    // Top alignment keeps the leading blank line and the numbered items where the row's text
    // places them.
    static_cast<QLabel *>(w)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Used for 升级提醒图片框, the small box beside the upgrade notice.
void warningPicture(QWidget *w)
{
    // The icon comes from the parent's style, so the label must already have a parent. It is
    // rendered once at the label's current size, 31 by 31 from its row, and does not follow a
    // later resize.
    static_cast<QLabel *>(w)->setPixmap(
        w->parentWidget()->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(w->size()));
}

// Used for 视频标签, the 444-by-343 label inside the video group.
void videoPicture(QWidget *w)
{
    // Centring places smaller content in the middle of the label instead of its top-left corner.
    static_cast<QLabel *>(w)->setAlignment(Qt::AlignCenter);
    // The black background fills whatever part of the label its content leaves uncovered. Because
    // the colour is set through a style sheet on this label alone, it does not spread to the group
    // around it.
    w->setStyleSheet(u"background: black;"_s);
}

// Turns 截图超级列表框, a 342-by-82 list inside 外形框2, into a wrapping grid of thumbnails exactly one row
// high.
void thumbnails(QWidget *w)
{
    // Unchecked cast: the row's kind, List, must create a QListWidget.
    auto *list = static_cast<QListWidget *>(w);
    // Icon mode draws each item as an icon with its text below it, instead of one text line per
    // item.
    list->setViewMode(QListView::IconMode);
    // The 64-pixel icons leave room in a row of about 80 pixels for the text under each thumbnail.
    list->setIconSize(QSize(64, 64));
    // The list is one thumbnail high: a horizontal scroll bar would cover the
    // grab times under the thumbnails, and bring a vertical bar along. So the
    // thumbnails wrap into rows exactly as high as the list, four to a row
    // beside the vertical bar, and scroll up and down a whole row at a time.
    list->setFlow(QListView::LeftToRight);
    // Together with the left-to-right flow, wrapping starts a new row once a row is full instead
    // of extending sideways, so only vertical scrolling is ever needed.
    list->setWrapping(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both frame edges are subtracted from each dimension, because the grid must fit inside the
    // frame.
    const int frame = list->frameWidth();
    // The bar's width is reserved even before a vertical bar appears, so the four columns still
    // fit once one does.
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // Example: with a 1-pixel frame the row height is 82 - 2 = 80. With a 16-pixel bar, each cell
    // is (342 - 2 - 16) / 4 = 81 pixels wide. Integer division drops any remainder, leaving at
    // most 3 spare pixels at a row's end.
    const int rowHeight = list->height() - 2 * frame;
    // The sizes are fixed here from the list's current size, so a later resize of the list leaves
    // the grid at these values.
    list->setGridSize(QSize((list->width() - 2 * frame - bar) / 4, rowHeight));
    // Set here, the step is no longer the view's own (a thumbnail's height).
    list->verticalScrollBar()->setSingleStep(rowHeight);
}

// The form's drawing board sits inside this frame and above it.
void boardFrame(QWidget *w)
{
    // The Box shape gives the QLabel a frame. The style sheet then draws its own 1-pixel grey
    // border on a white fill.
    static_cast<QLabel *>(w)->setFrameShape(QFrame::Box);
    // The frame label is one pixel larger than its board on every side: 474 by 186 at (11,42)
    // around a 472-by-184 board at (12,43). Exactly this border therefore shows around the board.
    w->setStyleSheet(u"border: 1px solid #7a7a7a; background: white;"_s);
}

// Used for the two drawing boards, each in the row right after its frame label, and for the hint
// line 提示透明标签 that lies over the tab control.
void onTop(QWidget *w)
{
    // raise only lifts the widget above the siblings that exist at this moment. Qt stacks a widget
    // created from any later row above it again, so these rows come after the controls they must
    // cover.
    w->raise();
}

// Used for 高级选择夹2, the 388-by-136 tab control inside the quick group that holds the two organ
// pages.
void organPages(QWidget *w)
{
    // Unchecked cast: the row's kind, Tabs, must create a TabControl.
    static_cast<TabControl *>(w)->setHeadersVisible(false);
    // Three-character organ names fit the 48-pixel boxes only with a compact indicator.
    w->setStyleSheet(u"QCheckBox { spacing: 1px; } QCheckBox::indicator { width: 11px; height: 11px; }"_s);
    // The organ pages reach under the buttons' right edges; the buttons stay on top.
    w->lower();
}

// Shared by the two arrow buttons. The icon comes from the parent's style, so the button must
// already sit on its organ page.
void pictureIcon(QWidget *w, QStyle::StandardPixmap icon)
{
    // Unchecked cast: the row's kind, PictureButton, must create a QToolButton.
    static_cast<QToolButton *>(w)->setIcon(w->parentWidget()->style()->standardIcon(icon));
}

// Used for 图形按钮1 on the first organ page. It sits at (362,118), the same spot 图形按钮2 takes on the
// second page.
void arrowRight(QWidget *w)
{
    // The standard right arrow of the parent's style, so its look follows whatever style that
    // widget uses.
    pictureIcon(w, QStyle::SP_ArrowRight);
}

// Used for 图形按钮2 on the second organ page, where it mirrors the first page's button.
void arrowLeft(QWidget *w)
{
    // The standard left arrow, the counterpart of the first page's right arrow.
    pictureIcon(w, QStyle::SP_ArrowLeft);
}

// The panel floats over the organ boxes, so it must not let them show through.
void opaque(QWidget *w)
{
    // Autofill paints the whole rectangle, 212 by 240 for 疾病选择外形框, in the palette's Window colour
    // before its list and buttons draw over it.
    w->setAutoFillBackground(true);
}

// Used for 树型框1, the 216-by-637 tree at the left of the records page.
void recordTree(QWidget *w)
{
    // Unchecked cast: the row's kind, Tree, must create a QTreeView or a subclass of it.
    auto *tree = static_cast<QTreeView *>(w);
    // With no header, the tree's full height goes to rows.
    tree->setHeaderHidden(true);
    // Each row is at least as tall as its 30-pixel icon, so this size sets how many nodes fit in
    // the 637 pixels.
    tree->setIconSize(QSize(30, 30));
}

// A list in report view: one row per item, column headers, no tree lines.
void resultList(QWidget *w)
{
    // Used for 搜索结果超级列表框. Unchecked cast: the TreeList kind must create a QTreeView.
    auto *list = static_cast<QTreeView *>(w);
    // Without root decoration, top-level rows get no expand arrows and start at the left edge.
    list->setRootIsDecorated(false);
    // Items cannot be expanded by clicking or double-clicking.
    list->setItemsExpandable(false);
    // The view then measures one row and takes its height for all rows, which keeps scrolling
    // cheap for long result lists.
    list->setUniformRowHeights(true);
    // At most one result is selected at a time.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click selects the whole row across every column, not a single cell.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Neither double-clicking nor typing opens an editor on a cell.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Used only for 字体大小组合框 on the settings page.
void defaultFontSize(QWidget *w)
{
    // Index 1 is the second item of the row's list, "默认 10磅". The items from the caption column
    // must already be in the combo box when this runs.
    static_cast<QComboBox *>(w)->setCurrentIndex(1);
}

// Used for the two menus 采集方式右键 and 备案检查菜单.
void checkableItems(QWidget *w)
{
    // Only actions that already exist are changed, so the menu's items from the caption column
    // must be added before this runs. A checkable action flips its checked state each time it is
    // triggered.
    for (QAction *a : w->actions())
        a->setCheckable(true);
}

using enum ControlKind;
using enum ControlFlag;

// The default-constructed parent, used by rows that sit directly on the window rather than inside
// another control.
constexpr ControlParent Window;
// Page 0 of 高级选择夹1. The indices 0 to 5 follow the order of that tab control's Page rows below,
// with 登录 first and 帮助 last.
constexpr ControlParent LoginPage{u"高级选择夹1", 0};
// Index 1 is the 诊断 page. Like 记录, 设置 and 知识, its Page row carries Disabled; only 登录 and 帮助 have
// no flag.
constexpr ControlParent DiagnosisPage{u"高级选择夹1", 1};
// Index 2 is the 记录 page, holding the tree, the read-only form, the search group and the export
// range.
constexpr ControlParent RecordsPage{u"高级选择夹1", 2};
// Index 3 is the 设置 page, holding the groups for staff, password, departments, titles, fonts and
// paper, plus the connection rows.
constexpr ControlParent SettingsPage{u"高级选择夹1", 3};
// Index 4 is the 知识 page, with its choice of topics and a browser.
constexpr ControlParent KnowledgePage{u"高级选择夹1", 4};
// Index 5 is the 帮助 page, the last Page row of 高级选择夹1.
constexpr ControlParent HelpPage{u"高级选择夹1", 5};
// Pages 0 and 1 of 高级选择夹2 inside 快捷分组框, in the order of its two Page rows. Each page holds one
// arrow button at the same spot.
constexpr ControlParent OrganPage1{u"高级选择夹2", 0};
constexpr ControlParent OrganPage2{u"高级选择夹2", 1};

// clang-format off
constexpr ControlRow mainWindowRows[] = {
    // kind            name                      parent                  caption or items                        x    y    w    h   flags     finish
    {Tabs,             u"高级选择夹1",           Window,                 nullptr,                              { 4,   4, 988, 679}},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"登录"},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"诊断",                              {},                 Disabled},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"记录",                              {},                 Disabled},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"设置",                              {},                 Disabled},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"知识",                              {},                 Disabled},
    {Page,             nullptr,                  {u"高级选择夹1"},       u"帮助"},

    // Login page. Its controls sit on the page; the picture box starts 24 pixels lower.
    {PictureBox,       u"图片框1",               LoginPage,              nullptr,                              {  2,  24, 984, 653}, {},       loginBackdrop},
    {Label,            u"登录标题标签",          {u"图片框1"},           u"澄影超声工作站",                    {  0, 150, 984,  60}, {},       loginTitle},
    {Label,            u"升级数据库标签",        LoginPage,              u" 正在升级数据库，请勿关闭软件！",   {349, 311, 285,  35}, Hidden,   alignLeftMiddle},
    {PictureBox,       u"升级提醒图片框",        LoginPage,              nullptr,                              {602, 337,  31,  31}, Hidden,   warningPicture},
    {Label,            u"数据库标签",            LoginPage,              u"数据库",                            {596, 488,  66,  24}, Hidden},
    {Edit,             u"数据库编辑框",          LoginPage,              nullptr,                              {664, 488, 172,  24}, Hidden},
    {PushButton,       u"新建数据库按钮",        LoginPage,              u"新建",                              {838, 488,  45,  24}, Hidden},
    {PushButton,       u"浏览数据库按钮",        LoginPage,              u"浏览",                              {884, 488,  45,  24}, Hidden},
    {Label,            u"登陆码标签",            LoginPage,              u"登陆密码",                          {596, 528,  66,  24}},
    {Edit,             u"登陆码编辑框",          LoginPage,              nullptr,                              {664, 528, 172,  24}},
    {PushButton,       u"确定登录按钮",          LoginPage,              u"登录",                              {838, 528,  92,  24}},

    // Diagnosis page: the video group.
    {Group,            u"视频分组框",            DiagnosisPage,          u"视频未启动",                        { 10,  28, 460, 396}},
    {Label,            u"视频标签",              {u"视频分组框"},        nullptr,                              {  8,  14, 444, 343}, {},       videoPicture},
    {Label,            u"无法连接标签",          {u"视频分组框"},        u"      无法连接视频设备哦",          {  1,  16, 458,  40}, Hidden},
    {Label,            u"无法连接原因标签",      {u"视频分组框"},
        u"\n    1、您的视频视备没有安装驱动程序？\n\n"
        u"    2、您的视频设备没有连接到电脑？或者接触不良？\n\n"
        u"    3、其他软件正占用视频设备？请关闭其他所有视频软件。\n\n"
        u"    4、您还没有视频设备？",                                                                     {  1,  48, 458, 310}, Hidden,   alignLeftTop},
    {TransparentLabel, u"视频底面透明标签",      {u"视频分组框"},        nullptr,                              { 30, 361, 428,  37}},
    {PushButton,       u"采集图像按钮",          {u"视频分组框"},        u"采集图像",                          { 76, 363,  68,  26}},
    {PushButton,       u"采集区域按钮",          {u"视频分组框"},        u"采集区域",                          {152, 363,  68,  26}},
    {PushButton,       u"视频格式按钮",          {u"视频分组框"},        u"视频格式",                          {228, 363,  68,  26}},
    {PushButton,       u"视频设备按钮",          {u"视频分组框"},        u"视频设备",                          {304, 363,  68,  26}},
    {PushButton,       u"启动视频按钮",          {u"视频分组框"},        u"启动/停止",                         {380, 363,  68,  26}},
    // The four drag handles of the capture region; start-up places them.
    {Label,            u"上标签",                DiagnosisPage,          nullptr,                              {  0,  38, 482,   5}},
    {Label,            u"左标签",                DiagnosisPage,          nullptr,                              { 13,  22,   5, 382}},
    {Label,            u"下标签",                DiagnosisPage,          nullptr,                              {  0, 385, 482,   5}},
    {Label,            u"右标签",                DiagnosisPage,          nullptr,                              {462,  22,   5, 382}},

    // Diagnosis page: the captured pictures.
    {Panel,            u"外形框2",               DiagnosisPage,          nullptr,                              { 10, 431, 348,  84}},
    {List,             u"截图超级列表框",        {u"外形框2"},           nullptr,                              {  5,   1, 342,  82}, {},       thumbnails},
    // The thumbnail drawing surface lay behind the list's frame; here it is simply not shown.
    {Board,            u"图片组画板1",           DiagnosisPage,          nullptr,                              {  4, 428,  64,  64}, Hidden},
    {PushButton,       u"清空不删除按钮",        DiagnosisPage,          u" 清空不删除图片",                   {364, 442, 106,  28}},
    {PushButton,       u"清空且删除按钮",        DiagnosisPage,          u" 清空且删除图片",                   {364, 477, 106,  28}},

    // Diagnosis page: the examination form.
    {Group,            u"诊断分组框",            DiagnosisPage,          u"诊断",                              {481,  28, 496, 607}},
    {Label,            u"姓名标签",              {u"诊断分组框"},        u"姓名",                              { 11,  15,  26,  22}},
    {Label,            u"性别标签",              {u"诊断分组框"},        u"性别",                              {114,  15,  26,  22}},
    {Label,            u"年龄标签",              {u"诊断分组框"},        u"年龄",                              {179,  15,  26,  22}},
    {Label,            u"岁标签",                {u"诊断分组框"},        u"岁",                                {236,  15,  16,  22}},
    {Label,            u"地址标签",              {u"诊断分组框"},        u"地址",                              {256,  15,  26,  22}},
    {Label,            u"科室标签",              {u"诊断分组框"},        u"科室",                              {378,  15,  26,  22}},
    {Edit,             u"姓名编辑框",            {u"诊断分组框"},        nullptr,                              { 37,  15,  70,  22}},
    {Edit,             u"性别编辑框",            {u"诊断分组框"},        nullptr,                              {140,  15,  32,  22}},
    {Edit,             u"年龄编辑框",            {u"诊断分组框"},        nullptr,                              {205,  15,  32,  22}},
    {Edit,             u"地址编辑框",            {u"诊断分组框"},        nullptr,                              {282,  15,  90,  22}},
    {Label,            u"诊断画板背景标签",      {u"诊断分组框"},        nullptr,                              { 11,  42, 474, 186}, {},       boardFrame},
    {Board,            u"诊断画板",              {u"诊断分组框"},        nullptr,                              { 12,  43, 472, 184}, {},       onTop},
    {TransparentLabel, u"超声所见透明标签",      {u"诊断分组框"},        u"超声所见：",                        { 12, 226, 100,  24}},
    {TransparentLabel, u"超声提示透明标签",      {u"诊断分组框"},        u"超声提示：",                        { 12, 397, 100,  24}},
    {TransparentLabel, u"备注透明标签",          {u"诊断分组框"},        u"备注：",                            { 12, 494, 100,  24}},
    {TextBox,          u"超声所见编辑框",        {u"诊断分组框"},        nullptr,                              { 12, 246, 472, 154}},
    {TextBox,          u"超声提示编辑框",        {u"诊断分组框"},        nullptr,                              { 12, 417, 472,  80}},
    {TextBox,          u"备注编辑框",            {u"诊断分组框"},        nullptr,                              { 12, 514, 474,  56}},
    {Label,            u"时间标签",              {u"诊断分组框"},        u"检查日期",                          { 12, 577,  50,  22}},
    {Date,             u"检查日期框",            {u"诊断分组框"},        nullptr,                              { 61, 577, 108,  22}},
    {Label,            u"送检医师标签",          {u"诊断分组框"},        u"送检医师",                          {197, 577,  50,  22}},
    {Label,            u"检查医师标签",          {u"诊断分组框"},        u"检查医师",                          {355, 577,  50,  22}},
    {Combo,            u"送检科室组合框",        {u"诊断分组框"},        nullptr,                              {404,  15,  82,  22}},
    {Combo,            u"送检医师组合框",        {u"诊断分组框"},        nullptr,                              {247, 577,  80,  20}},
    {Combo,            u"检查医师组合框",        {u"诊断分组框"},        nullptr,                              {405, 577,  80,  20}},
    {PushButton,       u"记录备案按钮",          DiagnosisPage,          u"记录备案",                          {482, 643,  84,  28}},
    {PushButton,       u"打印诊断报告按钮",      DiagnosisPage,          u"打印报告",                          {578, 643,  84,  28}},
    {PushButton,       u"新建按钮",              DiagnosisPage,          u"新建",                              {892, 643,  84,  28}},
    // Shown only while the worklist is switched on.
    {PushButton,       u"工作列表按钮",          DiagnosisPage,          u"工作列表",                          {796, 643,  84,  28}, Hidden},

    // Diagnosis page: the quick group with the organ pages and the disease panel.
    {Group,            u"快捷分组框",            DiagnosisPage,          u"快捷",                              { 10, 517, 460, 154}},
    {PushButton,       u"清空选择按钮",          {u"快捷分组框"},        u"清空选择",                          { 14,  18,  60,  26}},
    {PushButton,       u"正常描述按钮",          {u"快捷分组框"},        u"快速描述",                          { 14,  51,  60,  26}},
    {PushButton,       u"正常结论按钮",          {u"快捷分组框"},        u"快速结论",                          { 14,  85,  60,  26}},
    {PushButton,       u"快速备注按钮",          {u"快捷分组框"},        u"快速备注",                          { 14, 119,  60,  26}},
    {Tabs,             u"高级选择夹2",           {u"快捷分组框"},        nullptr,                              { 67,   7, 388, 136}, {},       organPages},
    {Page,             nullptr,                  {u"高级选择夹2"},       u"1"},
    {Page,             nullptr,                  {u"高级选择夹2"},       u"2"},
    {PictureButton,    u"图形按钮1",             OrganPage1,             nullptr,                              {362, 118,  18,  18}, {},       arrowRight},
    {PictureButton,    u"图形按钮2",             OrganPage2,             nullptr,                              {362, 118,  18,  18}, {},       arrowLeft},
    {Panel,            u"疾病选择外形框",        DiagnosisPage,          nullptr,                              {248, 136, 212, 240}, Hidden,   opaque},
    {List,             u"疾病选择列表框",        {u"疾病选择外形框"},    nullptr,                              {  1,   1, 210, 206}},
    {PushButton,       u"清空所有项按钮",        {u"疾病选择外形框"},    u"清空所有项",                        {  6, 211,  80,  24}},
    {PushButton,       u"确认并退出按钮",        {u"疾病选择外形框"},    u"确认并退出",                        {126, 211,  80,  24}},

    // Records page: the tree and the export range.
    {Frame,            u"外形框1",               RecordsPage,            nullptr,                              { 10,  28, 960, 650}},
    {Tree,             u"树型框1",               {u"外形框1"},           nullptr,                              {  0,   5, 216, 637}, {},       recordTree},
    {ListCombo,        u"导出科组合框",          {u"外形框1"},           u"所有科",                            {349, 618,  80,  20}},
    {Date,             u"时间段日期框1",         {u"外形框1"},           nullptr,                              {431, 618, 100,  24}},
    {Label,            u"至标签",                {u"外形框1"},           u"至",                                {529, 621,  16,  16}},
    {Date,             u"时间段日期框2",         {u"外形框1"},           nullptr,                              {544, 618, 100,  24}},

    // Records page: the examination form again, read-only.
    {Group,            u"诊断分组框1",           RecordsPage,            u"诊断",                              {237,  28, 496, 607}},
    {Label,            u"姓名记录标签1",         {u"诊断分组框1"},       u"姓名",                              { 11,  15,  26,  22}},
    {Label,            u"性别记录标签",          {u"诊断分组框1"},       u"性别",                              {114,  15,  26,  22}},
    {Label,            u"年龄记录标签",          {u"诊断分组框1"},       u"年龄",                              {179,  15,  26,  22}},
    {Label,            u"岁记录标签",            {u"诊断分组框1"},       u"岁",                                {236,  15,  16,  22}},
    {Label,            u"地址记录标签",          {u"诊断分组框1"},       u"地址",                              {256,  15,  26,  22}},
    {Label,            u"科室记录标签",          {u"诊断分组框1"},       u"科室",                              {378,  15,  26,  22}},
    {Edit,             u"姓名记录编辑框",        {u"诊断分组框1"},       nullptr,                              { 37,  15,  70,  22}, ReadOnly},
    {Edit,             u"性别记录编辑框",        {u"诊断分组框1"},       nullptr,                              {140,  15,  32,  22}, ReadOnly},
    {Edit,             u"年龄记录编辑框",        {u"诊断分组框1"},       nullptr,                              {205,  15,  32,  22}, ReadOnly},
    {Edit,             u"地址记录编辑框",        {u"诊断分组框1"},       nullptr,                              {282,  15,  90,  22}, ReadOnly},
    {Label,            u"记录画板背景标签",      {u"诊断分组框1"},       nullptr,                              { 11,  42, 474, 186}, {},       boardFrame},
    {Board,            u"记录画板",              {u"诊断分组框1"},       nullptr,                              { 12,  43, 472, 184}, {},       onTop},
    {TransparentLabel, u"透明标签3",             {u"诊断分组框1"},       u"超声所见：",                        { 12, 226, 100,  24}},
    {TransparentLabel, u"透明标签4",             {u"诊断分组框1"},       u"超声提示：",                        { 12, 397, 100,  24}},
    {TransparentLabel, u"透明标签6",             {u"诊断分组框1"},       u"备注：",                            { 12, 494, 100,  24}},
    {TextBox,          u"描述记录编辑框",        {u"诊断分组框1"},       nullptr,                              { 12, 246, 472, 154}, ReadOnly},
    {TextBox,          u"结论记录编辑框",        {u"诊断分组框1"},       nullptr,                              { 12, 417, 472,  80}, ReadOnly},
    {TextBox,          u"备注记录编辑框",        {u"诊断分组框1"},       nullptr,                              { 12, 514, 472,  56}, ReadOnly},
    {Label,            u"时间记录标签",          {u"诊断分组框1"},       u"检查日期",                          { 12, 577,  50,  22}},
    {Date,             u"记录日期框",            {u"诊断分组框1"},       nullptr,                              { 62, 577, 108,  22}, ReadOnly},
    {Label,            u"送检医师记录标签",      {u"诊断分组框1"},       u"送检医师",                          {198, 577,  50,  22}},
    {Label,            u"检查医师记录标签",      {u"诊断分组框1"},       u"检查医师",                          {354, 577,  50,  22}},
    {Edit,             u"科室记录编辑框",        {u"诊断分组框1"},       nullptr,                              {404,  15,  82,  22}, ReadOnly},
    {Edit,             u"送检医师记录编辑框",    {u"诊断分组框1"},       nullptr,                              {248, 577,  80,  22}, ReadOnly},
    {Edit,             u"检查医师记录编辑框",    {u"诊断分组框1"},       nullptr,                              {404, 577,  80,  22}, ReadOnly},

    // Records page: the search group and the export and print buttons.
    {Group,            u"搜索分组框",            RecordsPage,            u"搜索",                              {744,  28, 234, 642}},
    {Label,            u"搜姓名标签",            {u"搜索分组框"},        u"患者姓名",                          { 12,  20,  60,  24}},
    {Edit,             u"搜姓名编辑框",          {u"搜索分组框"},        nullptr,                              { 72,  20, 148,  24}},
    {Label,            u"开单人标签",            {u"搜索分组框"},        u"送检医师",                          { 12,  56,  60,  24}},
    {Edit,             u"开单人编辑框",          {u"搜索分组框"},        nullptr,                              { 72,  56, 148,  24}},
    {Label,            u"报告人标签",            {u"搜索分组框"},        u"检查医师",                          { 12,  92,  60,  24}},
    {Edit,             u"报告人编辑框",          {u"搜索分组框"},        nullptr,                              { 72,  92, 148,  24}},
    {Label,            u"关键字标签",            {u"搜索分组框"},        u"关键字",                            { 12, 128,  60,  24}},
    {Edit,             u"关键字编辑框",          {u"搜索分组框"},        nullptr,                              { 72, 128, 148,  24}},
    {PushButton,       u"清空按钮",              {u"搜索分组框"},        u"清空",                              { 12, 165,  95,  32}},
    {PushButton,       u"搜索按钮",              {u"搜索分组框"},        u"搜索",                              {123, 165,  95,  32}},
    {TreeList,         u"搜索结果超级列表框",    {u"搜索分组框"},        nullptr,                              { 12, 212, 208, 418}, {},       resultList},
    {PushButton,       u"导出全员按钮",          RecordsPage,            u"导出全员",                          {236, 643,  57,  28}},
    {PushButton,       u"导出此人按钮",          RecordsPage,            u"导出此人",                          {298, 643,  57,  28}},
    {PushButton,       u"打印记录报告按钮",      RecordsPage,            u"打印报告",                          {675, 643,  59,  28}},

    // Settings page.
    {Group,            u"身份确认分组框",        SettingsPage,           u"超声检查医师增删",                  { 48,  40, 892,  60}},
    {Label,            u"用户设置标签",          {u"身份确认分组框"},    u"检查医师",                          { 16,  22,  52,  22}},
    {Combo,            u"检查医师设置组合框",    {u"身份确认分组框"},    nullptr,                              { 68,  23, 144,  22}},
    {Label,            u"名单增删标签",          {u"身份确认分组框"},    u"名单增删",                          {253,  22,  52,  22}},
    {ListCombo,        u"名单增删组合框",        {u"身份确认分组框"},    u"增加|删除",                         {305,  23, 132,  22}},
    {PushButton,       u"检查医师增删按钮",      {u"身份确认分组框"},    u"确定",                              {500,  18,  92,  28}},

    {Group,            u"用户密码修改分组框",    SettingsPage,           u"软件登录密码修改",                  { 48, 111, 892,  60}},
    {Label,            u"字体大小标签1",         {u"用户密码修改分组框"}, u"原密码",                           { 16,  22,  40,  24}},
    {PasswordEdit,     u"原密码编辑框",          {u"用户密码修改分组框"}, nullptr,                             { 56,  22, 100,  24}},
    {Label,            u"字体大小标签2",         {u"用户密码修改分组框"}, u"新密码",                           {171,  22,  40,  24}},
    {PasswordEdit,     u"新密码编辑框",          {u"用户密码修改分组框"}, nullptr,                             {211,  22, 100,  24}},
    {Label,            u"字体大小标签3",         {u"用户密码修改分组框"}, u"再确认",                           {325,  22,  40,  24}},
    {PasswordEdit,     u"新确认编辑框",          {u"用户密码修改分组框"}, nullptr,                             {365,  22, 100,  24}},
    {PushButton,       u"修改密码按钮",          {u"用户密码修改分组框"}, u"确定",                             {500,  19,  92,  28}},
    {TransparentLabel, u"透明标签2",             {u"用户密码修改分组框"}, u"（公共密码，更改后请告知每位超声医师）", {610, 22, 240, 24}},

    {Group,            u"送检科室设置分组框",    SettingsPage,           u"送检科室设置",                      { 48, 197, 892,  60}},
    {Label,            u"用户设置标签7",         {u"送检科室设置分组框"}, u"送检科室",                         { 16,  22,  52,  22}},
    {Combo,            u"送检科室设置组合框",    {u"送检科室设置分组框"}, nullptr,                             { 68,  22, 144,  22}},
    {Label,            u"用户设置标签6",         {u"送检科室设置分组框"}, u"科室增删",                         {257,  22,  52,  22}},
    {ListCombo,        u"送检科室操作组合框",    {u"送检科室设置分组框"}, u"增加|删除",                        {309,  22, 127,  22}},
    {PushButton,       u"送检科室操作按钮",      {u"送检科室设置分组框"}, u"确定",                             {500,  18,  92,  28}},
    {TransparentLabel, u"透明标签5",             {u"送检科室设置分组框"}, u"（先设置好此项，才能设置科室内的医师）", {610, 22, 240, 24}},

    {Group,            u"送检医师设置分组框",    SettingsPage,           u"科室内的医师",                      { 48, 268, 892,  60}},
    {Label,            u"用户设置标签8",         {u"送检医师设置分组框"}, u"送检科室",                         { 16,  22,  52,  22}},
    {Combo,            u"送检医师所在科组合框",  {u"送检医师设置分组框"}, nullptr,                             { 68,  22, 144,  22}},
    {Label,            u"用户设置标签3",         {u"送检医师设置分组框"}, u"送检医师",                         {224,  22,  52,  22}},
    {Combo,            u"送检医师设置组合框",    {u"送检医师设置分组框"}, nullptr,                             {276,  22,  84,  22}},
    {Label,            u"用户设置标签2",         {u"送检医师设置分组框"}, u"人员增删",                         {373,  22,  52,  22}},
    {ListCombo,        u"送检医师操作组合框",    {u"送检医师设置分组框"}, u"增加|删除",                        {424,  22,  64,  22}},
    {PushButton,       u"送检医师操作按钮",      {u"送检医师设置分组框"}, u"确定",                             {500,  18,  92,  28}},
    {TransparentLabel, u"透明标签1",             {u"送检医师设置分组框"}, u"（先设置好送检科室，然后才能设置此项）", {610, 22, 240, 24}},

    {Group,            u"软件名称设置分组框",    SettingsPage,           u"软件名称设置",                      { 48, 358, 892,  60}},
    {Label,            u"软件标题标签",          {u"软件名称设置分组框"}, u"新软件名称",                       { 16,  22,  64,  22}},
    {Edit,             u"软件标题编辑框",        {u"软件名称设置分组框"}, nullptr,                             { 80,  21, 404,  24}},
    {PushButton,       u"软件标题按钮",          {u"软件名称设置分组框"}, u"确定",                             {500,  18,  92,  28}},

    {Group,            u"输入字体大小分组框",    SettingsPage,           u"输入字体大小",                      { 48, 429, 892,  60}},
    {Label,            u"字体大小标签",          {u"输入字体大小分组框"}, u"字体大小",                         { 16,  22,  64,  22}},
    {ListCombo,        u"字体大小组合框",        {u"输入字体大小分组框"},
        u"小五 9磅|默认 10磅|五号 11磅|小四 12磅|四号 14磅",                                                  { 80,  22, 404,  20}, {},       defaultFontSize},
    {PushButton,       u"字体大小按钮",          {u"输入字体大小分组框"}, u"确定",                             {500,  18,  92,  28}},

    {Group,            u"单位名称设置分组框1",   SettingsPage,           u"报告单标题设置",                    { 48, 500, 892,  60}},
    {Label,            u"报告单标题标签",        {u"单位名称设置分组框1"}, u"报告单标题",                      { 16,  22,  64,  22}},
    {Edit,             u"报告单标题编辑框",      {u"单位名称设置分组框1"}, nullptr,                            { 80,  21, 404,  24}},
    {PushButton,       u"报告单标题按钮",        {u"单位名称设置分组框1"}, u"确定",                            {500,  18,  92,  28}},

    {Group,            u"报告纸张设置分组框",    SettingsPage,           u"报告单纸张大小",                    { 48, 571, 892,  60}},
    {Label,            u"报告纸张设置标签",      {u"报告纸张设置分组框"}, u"报告单纸张",                       { 16,  22,  64,  22}},
    {ListCombo,        u"报告单纸张组合框",      {u"报告纸张设置分组框"}, u"16开纸| A4纸",                     { 80,  22, 404,  20}},
    {PushButton,       u"报告单纸张按钮",        {u"报告纸张设置分组框"}, u"确定",                             {500,  18,  92,  28}},

    {Radio,            u"采集卡取图单选框",      SettingsPage,           u"通过采集卡取图",                    { 52, 644, 168,  24}},
    {Radio,            u"视频框取图单选框",      SettingsPage,           u"通过视频框取图",                    {252, 644, 116,  24}},
    {PushButton,       u"报告模板按钮",          SettingsPage,           u"报告模板",                          {668, 642,  84,  28}},
    {PushButton,       u"备案检查按钮",          SettingsPage,           u"备案前检查",                        {756, 642,  88,  28}},
    {PushButton,       u"删除记录日志按钮",      SettingsPage,           u"删除记录日志",                      {848, 642,  92,  28}},

    // Settings page: the hospital connection, in the free rows between the groups.
    {Check,            u"工作列表启用复选框",    SettingsPage,           u"工作列表服务器",                    { 52, 173, 118,  22}},
    {Label,            u"工作列表AE标签",        SettingsPage,           u"AE名称",                            {176, 173,  44,  22}},
    {Edit,             u"工作列表AE编辑框",      SettingsPage,           nullptr,                              {220, 173, 120,  22}},
    {Label,            u"工作列表主机标签",      SettingsPage,           u"主机",                              {352, 173,  28,  22}},
    {Edit,             u"工作列表主机编辑框",    SettingsPage,           nullptr,                              {380, 173, 150,  22}},
    {Label,            u"工作列表端口标签",      SettingsPage,           u"端口",                              {542, 173,  28,  22}},
    {Edit,             u"工作列表端口编辑框",    SettingsPage,           nullptr,                              {570, 173,  56,  22}},
    {PushButton,       u"工作列表确定按钮",      SettingsPage,           u"确定",                              {640, 172,  60,  24}},
    {PushButton,       u"工作列表测试按钮",      SettingsPage,           u"测试连接",                          {708, 172,  72,  24}},
    {Check,            u"归档启用复选框",        SettingsPage,           u"影像归档服务器",                    { 52, 332, 118,  22}},
    {Label,            u"归档AE标签",            SettingsPage,           u"AE名称",                            {176, 332,  44,  22}},
    {Edit,             u"归档AE编辑框",          SettingsPage,           nullptr,                              {220, 332, 120,  22}},
    {Label,            u"归档主机标签",          SettingsPage,           u"主机",                              {352, 332,  28,  22}},
    {Edit,             u"归档主机编辑框",        SettingsPage,           nullptr,                              {380, 332, 150,  22}},
    {Label,            u"归档端口标签",          SettingsPage,           u"端口",                              {542, 332,  28,  22}},
    {Edit,             u"归档端口编辑框",        SettingsPage,           nullptr,                              {570, 332,  56,  22}},
    {PushButton,       u"归档确定按钮",          SettingsPage,           u"确定",                              {640, 331,  60,  24}},
    {PushButton,       u"归档测试按钮",          SettingsPage,           u"测试连接",                          {708, 331,  72,  24}},
    {PushButton,       u"本机信息按钮",          SettingsPage,           u"本机信息…",                         {788, 331,  84,  24}},
    {Label,            u"本机AE标签",            SettingsPage,           u"本机AE名称",                        {400, 645,  70,  22}},
    {Edit,             u"本机AE编辑框",          SettingsPage,           nullptr,                              {470, 645, 120,  22}},
    {PushButton,       u"本机AE确定按钮",        SettingsPage,           u"确定",                              {600, 644,  60,  24}},

    // Knowledge page.
    {Group,            u"分组框1",               KnowledgePage,          u"选项",                              { 23,  44, 944,  56}},
    {Radio,            u"参考值单选框",          {u"分组框1"},           u"参考值",                            { 56,  20,  68,  24}},
    {Radio,            u"头颅单选框",            {u"分组框1"},           u"头颅",                              {133,  20,  52,  24}},
    {Radio,            u"颈部单选框",            {u"分组框1"},           u"颈部",                              {201,  20,  52,  24}},
    {Radio,            u"胸部单选框",            {u"分组框1"},           u"胸部",                              {269,  20,  52,  24}},
    {Radio,            u"腹部单选框",            {u"分组框1"},           u"腹部",                              {337,  20,  52,  24}},
    {Radio,            u"外阴单选框",            {u"分组框1"},           u"外阴",                              {405,  20,  52,  24}},
    {Radio,            u"四肢单选框",            {u"分组框1"},           u"四肢",                              {473,  20,  52,  24}},
    {Radio,            u"体表单选框",            {u"分组框1"},           u"体表",                              {541,  20,  52,  24}},
    {Radio,            u"妇科单选框",            {u"分组框1"},           u"妇科",                              {609,  20,  52,  24}},
    {Radio,            u"孕产单选框",            {u"分组框1"},           u"孕产",                              {677,  20,  52,  24}},
    {Browser,          u"知识超文本浏览框",      KnowledgePage,          nullptr,                              { 23, 120, 944, 540}},

    // Help page.
    {Group,            u"分组框2",               HelpPage,               u"帮助",                              { 23,  40, 944,  56}},
    {Radio,            u"欢迎使用单选框",        {u"分组框2"},           u"欢迎使用",                          { 36,  20,  72,  24}},
    {Radio,            u"设备连接单选框",        {u"分组框2"},           u"设备连接",                          {140,  20,  72,  24}},
    {Radio,            u"使用方法单选框",        {u"分组框2"},           u"软件使用",                          {244,  20,  72,  24}},
    {Radio,            u"技术支持单选框",        {u"分组框2"},           u"技术支持",                          {350,  20,  72,  24}},
    {Radio,            u"其他软件单选框",        {u"分组框2"},           u"其他软件",                          {458,  20,  72,  24}},
    {Browser,          u"帮助超文本浏览框",      HelpPage,               nullptr,                              { 23, 116, 944, 544}},

    // On the window itself: the hint line over the tab headers, components
    // without a window of their own, and hidden drawing surfaces.
    {TransparentLabel, u"提示透明标签",          Window,                 nullptr,                              {368,   4, 620,  20}, {},       onTop},
    {Component,        u"通用对话框1",           Window},
    {Component,        u"打印机1",               Window},
    {Component,        u"拖放对象1",             Window},
    {Component,        u"Excel程序1",            Window},
    {Component,        u"Excel工作簿1",          Window},
    {Board,            u"设备原始图片画板",      Window,                 nullptr,                              {924, 112, 120, 100}, Hidden},
    {Board,            u"截图画板",              Window,                 nullptr,                              {928, 220, 120, 100}, Hidden},
    {Board,            u"模拟诊断画板",          Window,                 nullptr,                              {932, 332, 120, 100}, Hidden},
    {Board,            u"合并图片画板",          Window,                 nullptr,                              {932, 440, 126, 112}, Hidden},
    {Label,            u"反射标签",              Window,                 u"反射标签",                          {948, 128,  24,  48}, Hidden},

    // Context menus.
    {Menu,             u"树形框右键",            Window,                 u"统计此日人数|统计此月人数|统计此年人数|-|删除此项|删除此月全部记录|删除此年全部记录"},
    {Menu,             u"图片框右键",            Window,                 u"清空图片"},
    {Menu,             u"字体右键",              Window},
    {Menu,             u"插入常用语",            {u"字体右键"}},
    {Menu,             u"字体大小",              {u"字体右键"},          u"小五9磅|默认10磅|五号11磅|小四12磅|四号14磅"},
    {Menu,             u"图片列表右键",          Window,                 u"查看图片|打开方式|-|删此项不删文件|删此项且删文件"},
    {Menu,             u"纸张右键",              Window,                 u"用16开纸打印|用A4纸打印"},
    {Menu,             u"采集方式右键",          Window,                 u"通过采集卡取图|通过视频框取图",     {},                 {},       checkableItems},
    {Menu,             u"备案检查菜单",          Window,                 u"测量值未填写|所见与提示不对应|器官与性别不符|姓名为空", {}, {},      checkableItems},
    {Menu,             u"年龄单位右键",          Window,                 u"岁|月|天"},
    {Menu,             u"地址标识右键",          Window,                 u"地址|住院号|门诊号|床号"},
};
// clang-format on

} // namespace

// The rows come in table order, and every named parent is defined by an earlier row than the rows
// that refer to it.
std::span<const ControlRow> mainWindowControlTable()
{
    // The static constexpr array lives for the whole program, so the returned span never dangles
    // and copies no rows. Its size is the array's row count.
    return mainWindowRows;
}
