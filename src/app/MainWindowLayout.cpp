#include "MainWindowLayout.h"

#include "Button.h"
#include "Canvas.h"
#include "PlaceControl.h"
#include "TabControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

// Tables and long sentences are laid out by hand.
// clang-format off

using namespace Qt::StringLiterals;

namespace {

// Small constructors that give each control its name, parent and rectangle,
// so the layout below reads like the table it comes from.
template <typename T>
T *make(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    return placeControl<T>(parent, name, x, y, w, h);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    auto *c = make<QLabel>(parent, name, x, y, w, h);
    c->setText(text);
    return c;
}

// The old toolkit drew these labels without a background; Qt labels are
// transparent already, the property only records the kind.
QLabel *transparentLabel(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    QLabel *c = label(parent, name, text, x, y, w, h);
    c->setProperty("transparent", true);
    c->setAttribute(Qt::WA_TranslucentBackground);
    return c;
}

QLabel *hiddenLabel(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    QLabel *c = label(parent, name, text, x, y, w, h);
    c->hide();
    return c;
}

Button *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    auto *c = make<Button>(parent, name, x, y, w, h);
    c->setText(text);
    return c;
}

QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    return make<QLineEdit>(parent, name, x, y, w, h);
}

QLineEdit *readOnlyEdit(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    QLineEdit *c = edit(parent, name, x, y, w, h);
    c->setReadOnly(true);
    return c;
}

QPlainTextEdit *textBox(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    return make<QPlainTextEdit>(parent, name, x, y, w, h);
}

QComboBox *combo(QWidget *parent, const QString &name, int x, int y, int w, int h,
                 const QStringList &items = {}, bool editable = true)
{
    auto *c = make<QComboBox>(parent, name, x, y, w, h);
    c->setEditable(editable);
    c->addItems(items);
    if (editable)
        c->setCurrentIndex(-1);
    return c;
}

QGroupBox *group(QWidget *parent, const QString &name, const QString &title, int x, int y, int w, int h)
{
    auto *c = make<QGroupBox>(parent, name, x, y, w, h);
    c->setTitle(title);
    return c;
}

QRadioButton *radio(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    auto *c = make<QRadioButton>(parent, name, x, y, w, h);
    c->setText(text);
    return c;
}

QDateEdit *dateBox(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *c = make<QDateEdit>(parent, name, x, y, w, h);
    c->setDisplayFormat(u"yyyy-MM-dd"_s);
    c->setCalendarPopup(true);
    c->setDate(QDate::currentDate());
    return c;
}

Canvas *hiddenCanvas(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *c = make<Canvas>(parent, name, x, y, w, h);
    c->hide();
    return c;
}

QToolButton *pictureButton(QWidget *parent, const QString &name, int x, int y, int w, int h,
                           QStyle::StandardPixmap icon)
{
    auto *c = make<QToolButton>(parent, name, x, y, w, h);
    c->setAutoRaise(true);
    c->setIcon(parent->style()->standardIcon(icon));
    c->setIconSize(QSize(w - 4, h - 4));
    return c;
}

QFrame *frame(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *c = make<QFrame>(parent, name, x, y, w, h);
    c->setFrameShape(QFrame::StyledPanel);
    return c;
}

// A component without a window of its own (file dialog, printer, drop target).
void component(QWidget *window, const QString &name)
{
    auto *o = new QObject(window);
    o->setObjectName(name);
}

QMenu *menu(QWidget *window, const QString &name, const QStringList &items)
{
    auto *m = new QMenu(window);
    m->setObjectName(name);
    m->setTitle(name);
    for (const QString &item : items) {
        if (item == u"-"_s) {
            m->addSeparator();
        } else {
            QAction *a = m->addAction(item);
            a->setObjectName(item);
        }
    }
    return m;
}

void buildLoginPage(QWidget *page)
{
    auto *picture = make<QLabel>(page, u"图片框1"_s, 2, 24, 984, 653);
    picture->setProperty("pictureBox", true);
    picture->setAutoFillBackground(true);
    QPalette pal = picture->palette();
    QLinearGradient g(0, 0, 0, 653);
    g.setColorAt(0, QColor(0xdf, 0xec, 0xf7));
    g.setColorAt(1, QColor(0xf7, 0xfa, 0xfd));
    pal.setBrush(QPalette::Window, QBrush(g));
    picture->setPalette(pal);

    // The controls sit on the page; the picture box starts 24 pixels lower.
    auto *title = label(picture, u"登录标题标签"_s, u"澄影超声工作站"_s, 0, 150, 984, 60);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPixelSize(36);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(u"color: #1d4f7a;"_s);

    auto *upgrading = hiddenLabel(page, u"升级数据库标签"_s, u" 正在升级数据库，请勿关闭软件！"_s, 349, 311, 285, 35);
    upgrading->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    auto *upgradeIcon = make<QLabel>(page, u"升级提醒图片框"_s, 602, 337, 31, 31);
    upgradeIcon->setProperty("pictureBox", true);
    upgradeIcon->setPixmap(page->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(31, 31));
    upgradeIcon->hide();

    hiddenLabel(page, u"数据库标签"_s, u"数据库"_s, 596, 488, 66, 24);
    edit(page, u"数据库编辑框"_s, 664, 488, 172, 24)->hide();
    button(page, u"新建数据库按钮"_s, u"新建"_s, 838, 488, 45, 24)->hide();
    button(page, u"浏览数据库按钮"_s, u"浏览"_s, 884, 488, 45, 24)->hide();
    label(page, u"登陆码标签"_s, u"登陆密码"_s, 596, 528, 66, 24);
    edit(page, u"登陆码编辑框"_s, 664, 528, 172, 24);
    button(page, u"确定登录按钮"_s, u"登录"_s, 838, 528, 92, 24);
}

void buildVideoGroup(QWidget *page)
{
    QGroupBox *video = group(page, u"视频分组框"_s, u"视频未启动"_s, 10, 28, 460, 396);
    auto *picture = label(video, u"视频标签"_s, QString(), 8, 14, 444, 343);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(u"background: black;"_s);
    auto *cannot = label(video, u"无法连接标签"_s, u"      无法连接视频设备哦"_s, 1, 16, 458, 40);
    cannot->hide();
    auto *reason = label(video, u"无法连接原因标签"_s,
                         u"\n    1、您的视频视备没有安装驱动程序？\n\n"
                         u"    2、您的视频设备没有连接到电脑？或者接触不良？\n\n"
                         u"    3、其他软件正占用视频设备？请关闭其他所有视频软件。\n\n"
                         u"    4、您还没有视频设备？"_s,
                         1, 48, 458, 310);
    reason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reason->hide();
    transparentLabel(video, u"视频底面透明标签"_s, QString(), 30, 361, 428, 37);
    button(video, u"采集图像按钮"_s, u"采集图像"_s, 76, 363, 68, 26);
    button(video, u"采集区域按钮"_s, u"采集区域"_s, 152, 363, 68, 26);
    button(video, u"视频格式按钮"_s, u"视频格式"_s, 228, 363, 68, 26);
    button(video, u"视频设备按钮"_s, u"视频设备"_s, 304, 363, 68, 26);
    button(video, u"启动视频按钮"_s, u"启动/停止"_s, 380, 363, 68, 26);

    // The four drag handles of the capture region; start-up places them.
    label(page, u"上标签"_s, QString(), 0, 38, 482, 5);
    label(page, u"左标签"_s, QString(), 13, 22, 5, 382);
    label(page, u"下标签"_s, QString(), 0, 385, 482, 5);
    label(page, u"右标签"_s, QString(), 462, 22, 5, 382);
}

void buildQuickGroup(QWidget *page)
{
    QGroupBox *quick = group(page, u"快捷分组框"_s, u"快捷"_s, 10, 517, 460, 154);
    button(quick, u"清空选择按钮"_s, u"清空选择"_s, 14, 18, 60, 26);
    button(quick, u"正常描述按钮"_s, u"快速描述"_s, 14, 51, 60, 26);
    button(quick, u"正常结论按钮"_s, u"快速结论"_s, 14, 85, 60, 26);
    button(quick, u"快速备注按钮"_s, u"快速备注"_s, 14, 119, 60, 26);
    auto *organs = make<TabControl>(quick, u"高级选择夹2"_s, 67, 7, 388, 136);
    organs->setHeadersVisible(false);
    QWidget *first = organs->addPage(u"1"_s);
    QWidget *second = organs->addPage(u"2"_s);
    // Three-character organ names fit the 48-pixel boxes only with a compact indicator.
    organs->setStyleSheet(u"QCheckBox { spacing: 1px; } QCheckBox::indicator { width: 11px; height: 11px; }"_s);
    // The organ pages reach under the buttons' right edges; the buttons stay on top.
    organs->lower();
    pictureButton(first, u"图形按钮1"_s, 362, 118, 18, 18, QStyle::SP_ArrowRight);
    pictureButton(second, u"图形按钮2"_s, 362, 118, 18, 18, QStyle::SP_ArrowLeft);

    QFrame *panel = frame(page, u"疾病选择外形框"_s, 248, 136, 212, 240);
    panel->setAutoFillBackground(true);
    panel->hide();
    make<QListWidget>(panel, u"疾病选择列表框"_s, 1, 1, 210, 206);
    button(panel, u"清空所有项按钮"_s, u"清空所有项"_s, 6, 211, 80, 24);
    button(panel, u"确认并退出按钮"_s, u"确认并退出"_s, 126, 211, 80, 24);
}

// The examination form and its read-only twin on the records page share one layout.
struct FormNames {
    const char16_t *nameLabel, *nameBox, *sexLabel, *sexBox, *ageLabel, *ageBox, *unitLabel,
        *addressLabel, *addressBox, *departmentLabel, *canvas, *canvasFrame, *findingsCaption,
        *findingsBox, *impressionCaption, *impressionBox, *remarksCaption, *remarksBox, *dateLabel,
        *dateBox, *referrerLabel, *examinerLabel;
};

void buildFormCommon(QGroupBox *g, const FormNames &n, bool readOnly)
{
    auto text = [](const char16_t *s) { return QString::fromUtf16(s); };
    label(g, text(n.nameLabel), u"姓名"_s, 11, 15, 26, 22);
    label(g, text(n.sexLabel), u"性别"_s, 114, 15, 26, 22);
    label(g, text(n.ageLabel), u"年龄"_s, 179, 15, 26, 22);
    label(g, text(n.unitLabel), u"岁"_s, 236, 15, 16, 22);
    label(g, text(n.addressLabel), u"地址"_s, 256, 15, 26, 22);
    label(g, text(n.departmentLabel), u"科室"_s, 378, 15, 26, 22);
    if (readOnly) {
        readOnlyEdit(g, text(n.nameBox), 37, 15, 70, 22);
        readOnlyEdit(g, text(n.sexBox), 140, 15, 32, 22);
        readOnlyEdit(g, text(n.ageBox), 205, 15, 32, 22);
        readOnlyEdit(g, text(n.addressBox), 282, 15, 90, 22);
    } else {
        edit(g, text(n.nameBox), 37, 15, 70, 22);
        edit(g, text(n.sexBox), 140, 15, 32, 22);
        edit(g, text(n.ageBox), 205, 15, 32, 22);
        edit(g, text(n.addressBox), 282, 15, 90, 22);
    }

    auto *frameLabel = label(g, text(n.canvasFrame), QString(), 11, 42, 474, 186);
    frameLabel->setFrameShape(QFrame::Box);
    frameLabel->setStyleSheet(u"border: 1px solid #7a7a7a; background: white;"_s);
    auto *canvas = make<Canvas>(g, text(n.canvas), 12, 43, 472, 184);
    canvas->raise();

    transparentLabel(g, text(n.findingsCaption), u"超声所见："_s, 12, 226, 100, 24);
    transparentLabel(g, text(n.impressionCaption), u"超声提示："_s, 12, 397, 100, 24);
    transparentLabel(g, text(n.remarksCaption), u"备注："_s, 12, 494, 100, 24);
    QPlainTextEdit *findings = textBox(g, text(n.findingsBox), 12, 246, 472, 154);
    QPlainTextEdit *impression = textBox(g, text(n.impressionBox), 12, 417, 472, 80);
    QPlainTextEdit *remarks = textBox(g, text(n.remarksBox), 12, 514, readOnly ? 472 : 474, 56);
    for (QPlainTextEdit *box : {findings, impression, remarks})
        box->setReadOnly(readOnly);

    label(g, text(n.dateLabel), u"检查日期"_s, 12, 577, 50, 22);
    QDateEdit *date = dateBox(g, text(n.dateBox), readOnly ? 62 : 61, 577, 108, 22);
    date->setReadOnly(readOnly);
    label(g, text(n.referrerLabel), u"送检医师"_s, readOnly ? 198 : 197, 577, 50, 22);
    label(g, text(n.examinerLabel), u"检查医师"_s, readOnly ? 354 : 355, 577, 50, 22);
}

void buildDiagnosisPage(QWidget *page)
{
    buildVideoGroup(page);

    QFrame *listFrame = frame(page, u"外形框2"_s, 10, 431, 348, 84);
    auto *list = make<QListWidget>(listFrame, u"截图超级列表框"_s, 5, 1, 342, 82);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(false);
    list->setIconSize(QSize(64, 64));
    // The thumbnail drawing surface lay behind the list's frame; here it is simply not shown.
    hiddenCanvas(page, u"图片组画板1"_s, 4, 428, 64, 64);

    button(page, u"清空不删除按钮"_s, u" 清空不删除图片"_s, 364, 442, 106, 28);
    button(page, u"清空且删除按钮"_s, u" 清空且删除图片"_s, 364, 477, 106, 28);

    QGroupBox *form = group(page, u"诊断分组框"_s, u"诊断"_s, 481, 28, 496, 607);
    buildFormCommon(form,
                    {u"姓名标签", u"姓名编辑框", u"性别标签", u"性别编辑框", u"年龄标签", u"年龄编辑框",
                     u"岁标签", u"地址标签", u"地址编辑框", u"科室标签", u"诊断画板", u"诊断画板背景标签",
                     u"超声所见透明标签", u"超声所见编辑框", u"超声提示透明标签", u"超声提示编辑框",
                     u"备注透明标签", u"备注编辑框", u"时间标签", u"检查日期框", u"送检医师标签",
                     u"检查医师标签"},
                    false);
    combo(form, u"送检科室组合框"_s, 404, 15, 82, 22);
    combo(form, u"送检医师组合框"_s, 247, 577, 80, 20);
    combo(form, u"检查医师组合框"_s, 405, 577, 80, 20);

    button(page, u"记录备案按钮"_s, u"记录备案"_s, 482, 643, 84, 28);
    button(page, u"打印诊断报告按钮"_s, u"打印报告"_s, 578, 643, 84, 28);
    button(page, u"新建按钮"_s, u"新建"_s, 892, 643, 84, 28);

    buildQuickGroup(page);
}

void buildRecordsPage(QWidget *page)
{
    QFrame *outer = make<QFrame>(page, u"外形框1"_s, 10, 28, 960, 650);
    auto *tree = make<QTreeView>(outer, u"树型框1"_s, 0, 5, 216, 637);
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(30, 30));
    combo(outer, u"导出科组合框"_s, 349, 618, 80, 20, {u"所有科"_s}, false);
    dateBox(outer, u"时间段日期框1"_s, 431, 618, 100, 24);
    label(outer, u"至标签"_s, u"至"_s, 529, 621, 16, 16);
    dateBox(outer, u"时间段日期框2"_s, 544, 618, 100, 24);

    QGroupBox *view = group(page, u"诊断分组框1"_s, u"诊断"_s, 237, 28, 496, 607);
    buildFormCommon(view,
                    {u"姓名记录标签1", u"姓名记录编辑框", u"性别记录标签", u"性别记录编辑框", u"年龄记录标签",
                     u"年龄记录编辑框", u"岁记录标签", u"地址记录标签", u"地址记录编辑框", u"科室记录标签",
                     u"记录画板", u"记录画板背景标签", u"透明标签3", u"描述记录编辑框", u"透明标签4",
                     u"结论记录编辑框", u"透明标签6", u"备注记录编辑框", u"时间记录标签", u"记录日期框",
                     u"送检医师记录标签", u"检查医师记录标签"},
                    true);
    readOnlyEdit(view, u"科室记录编辑框"_s, 404, 15, 82, 22);
    readOnlyEdit(view, u"送检医师记录编辑框"_s, 248, 577, 80, 22);
    readOnlyEdit(view, u"检查医师记录编辑框"_s, 404, 577, 80, 22);

    QGroupBox *search = group(page, u"搜索分组框"_s, u"搜索"_s, 744, 28, 234, 642);
    struct Row {
        const char16_t *label, *caption, *box;
        int y;
    };
    static constexpr Row rows[] = {
        {u"搜姓名标签", u"患者姓名", u"搜姓名编辑框", 20},
        {u"开单人标签", u"送检医师", u"开单人编辑框", 56},
        {u"报告人标签", u"检查医师", u"报告人编辑框", 92},
        {u"关键字标签", u"关键字", u"关键字编辑框", 128},
    };
    for (const Row &r : rows) {
        label(search, QString::fromUtf16(r.label), QString::fromUtf16(r.caption), 12, r.y, 60, 24);
        edit(search, QString::fromUtf16(r.box), 72, r.y, 148, 24);
    }
    button(search, u"清空按钮"_s, u"清空"_s, 12, 165, 95, 32);
    button(search, u"搜索按钮"_s, u"搜索"_s, 123, 165, 95, 32);
    auto *results = make<QTreeWidget>(search, u"搜索结果超级列表框"_s, 12, 212, 208, 418);
    results->setRootIsDecorated(false);
    results->setHeaderHidden(true);

    button(page, u"导出全员按钮"_s, u"导出全员"_s, 236, 643, 57, 28);
    button(page, u"导出此人按钮"_s, u"导出此人"_s, 298, 643, 57, 28);
    button(page, u"打印记录报告按钮"_s, u"打印报告"_s, 675, 643, 59, 28);
}

void buildSettingsPage(QWidget *page)
{
    const QStringList addRemove = {u"增加"_s, u"删除"_s};
    auto settingsGroup = [page](const QString &name, const QString &title, int y) {
        return group(page, name, title, 48, y, 892, 60);
    };
    auto ok = [](QGroupBox *g, const QString &name, int y = 18) { button(g, name, u"确定"_s, 500, y, 92, 28); };

    QGroupBox *g = settingsGroup(u"身份确认分组框"_s, u"超声检查医师增删"_s, 40);
    label(g, u"用户设置标签"_s, u"检查医师"_s, 16, 22, 52, 22);
    combo(g, u"检查医师设置组合框"_s, 68, 23, 144, 22);
    label(g, u"名单增删标签"_s, u"名单增删"_s, 253, 22, 52, 22);
    combo(g, u"名单增删组合框"_s, 305, 23, 132, 22, addRemove, false);
    ok(g, u"检查医师增删按钮"_s);

    g = settingsGroup(u"用户密码修改分组框"_s, u"软件登录密码修改"_s, 111);
    label(g, u"字体大小标签1"_s, u"原密码"_s, 16, 22, 40, 24);
    edit(g, u"原密码编辑框"_s, 56, 22, 100, 24)->setEchoMode(QLineEdit::Password);
    label(g, u"字体大小标签2"_s, u"新密码"_s, 171, 22, 40, 24);
    edit(g, u"新密码编辑框"_s, 211, 22, 100, 24)->setEchoMode(QLineEdit::Password);
    label(g, u"字体大小标签3"_s, u"再确认"_s, 325, 22, 40, 24);
    edit(g, u"新确认编辑框"_s, 365, 22, 100, 24)->setEchoMode(QLineEdit::Password);
    ok(g, u"修改密码按钮"_s, 19);
    transparentLabel(g, u"透明标签2"_s, u"（公共密码，更改后请告知每位超声医师）"_s, 610, 22, 240, 24);

    g = settingsGroup(u"送检科室设置分组框"_s, u"送检科室设置"_s, 197);
    label(g, u"用户设置标签7"_s, u"送检科室"_s, 16, 22, 52, 22);
    combo(g, u"送检科室设置组合框"_s, 68, 22, 144, 22);
    label(g, u"用户设置标签6"_s, u"科室增删"_s, 257, 22, 52, 22);
    combo(g, u"送检科室操作组合框"_s, 309, 22, 127, 22, addRemove, false);
    ok(g, u"送检科室操作按钮"_s);
    transparentLabel(g, u"透明标签5"_s, u"（先设置好此项，才能设置科室内的医师）"_s, 610, 22, 240, 24);

    g = settingsGroup(u"送检医师设置分组框"_s, u"科室内的医师"_s, 268);
    label(g, u"用户设置标签8"_s, u"送检科室"_s, 16, 22, 52, 22);
    combo(g, u"送检医师所在科组合框"_s, 68, 22, 144, 22);
    label(g, u"用户设置标签3"_s, u"送检医师"_s, 224, 22, 52, 22);
    combo(g, u"送检医师设置组合框"_s, 276, 22, 84, 22);
    label(g, u"用户设置标签2"_s, u"人员增删"_s, 373, 22, 52, 22);
    combo(g, u"送检医师操作组合框"_s, 424, 22, 64, 22, addRemove, false);
    ok(g, u"送检医师操作按钮"_s);
    transparentLabel(g, u"透明标签1"_s, u"（先设置好送检科室，然后才能设置此项）"_s, 610, 22, 240, 24);

    g = settingsGroup(u"软件名称设置分组框"_s, u"软件名称设置"_s, 358);
    label(g, u"软件标题标签"_s, u"新软件名称"_s, 16, 22, 64, 22);
    edit(g, u"软件标题编辑框"_s, 80, 21, 404, 24);
    ok(g, u"软件标题按钮"_s);

    g = settingsGroup(u"输入字体大小分组框"_s, u"输入字体大小"_s, 429);
    label(g, u"字体大小标签"_s, u"字体大小"_s, 16, 22, 64, 22);
    combo(g, u"字体大小组合框"_s, 80, 22, 404, 20,
          {u"小五 9磅"_s, u"默认 10磅"_s, u"五号 11磅"_s, u"小四 12磅"_s, u"四号 14磅"_s}, false)
        ->setCurrentIndex(1);
    ok(g, u"字体大小按钮"_s);

    g = settingsGroup(u"单位名称设置分组框1"_s, u"报告单标题设置"_s, 500);
    label(g, u"报告单标题标签"_s, u"报告单标题"_s, 16, 22, 64, 22);
    edit(g, u"报告单标题编辑框"_s, 80, 21, 404, 24);
    ok(g, u"报告单标题按钮"_s);

    g = settingsGroup(u"报告纸张设置分组框"_s, u"报告单纸张大小"_s, 571);
    label(g, u"报告纸张设置标签"_s, u"报告单纸张"_s, 16, 22, 64, 22);
    combo(g, u"报告单纸张组合框"_s, 80, 22, 404, 20, {u"16开纸"_s, u" A4纸"_s}, false);
    ok(g, u"报告单纸张按钮"_s);

    radio(page, u"采集卡取图单选框"_s, u"通过采集卡取图"_s, 52, 644, 168, 24);
    radio(page, u"视频框取图单选框"_s, u"通过视频框取图"_s, 252, 644, 116, 24);
}

void buildKnowledgePage(QWidget *page)
{
    QGroupBox *g = group(page, u"分组框1"_s, u"选项"_s, 23, 44, 944, 56);
    struct Choice {
        const char16_t *name, *text;
        int x, width;
    };
    static constexpr Choice choices[] = {
        {u"参考值单选框", u"参考值", 56, 68}, {u"头颅单选框", u"头颅", 133, 52},
        {u"颈部单选框", u"颈部", 201, 52},   {u"胸部单选框", u"胸部", 269, 52},
        {u"腹部单选框", u"腹部", 337, 52},   {u"外阴单选框", u"外阴", 405, 52},
        {u"四肢单选框", u"四肢", 473, 52},   {u"体表单选框", u"体表", 541, 52},
        {u"妇科单选框", u"妇科", 609, 52},   {u"孕产单选框", u"孕产", 677, 52},
    };
    for (const Choice &c : choices)
        radio(g, QString::fromUtf16(c.name), QString::fromUtf16(c.text), c.x, 20, c.width, 24);
    make<QTextBrowser>(page, u"知识超文本浏览框"_s, 23, 120, 944, 540);
}

void buildHelpPage(QWidget *page)
{
    QGroupBox *g = group(page, u"分组框2"_s, u"帮助"_s, 23, 40, 944, 56);
    struct Choice {
        const char16_t *name, *text;
        int x;
    };
    static constexpr Choice choices[] = {
        {u"欢迎使用单选框", u"欢迎使用", 36}, {u"设备连接单选框", u"设备连接", 140},
        {u"使用方法单选框", u"软件使用", 244}, {u"技术支持单选框", u"技术支持", 350},
        {u"其他软件单选框", u"其他软件", 458},
    };
    for (const Choice &c : choices)
        radio(g, QString::fromUtf16(c.name), QString::fromUtf16(c.text), c.x, 20, 72, 24);
    make<QTextBrowser>(page, u"帮助超文本浏览框"_s, 23, 116, 944, 544);
}

void buildMenus(QWidget *window)
{
    menu(window, u"树形框右键"_s,
         {u"统计此日人数"_s, u"统计此月人数"_s, u"统计此年人数"_s, u"-"_s, u"删除此项"_s,
          u"删除此月全部记录"_s, u"删除此年全部记录"_s});
    menu(window, u"图片框右键"_s, {u"清空图片"_s});
    QMenu *font = menu(window, u"字体右键"_s, {});
    QMenu *sizes = font->addMenu(u"字体大小"_s);
    sizes->setObjectName(u"字体大小"_s);
    for (const QString &item : {u"小五9磅"_s, u"默认10磅"_s, u"五号11磅"_s, u"小四12磅"_s, u"四号14磅"_s})
        sizes->addAction(item)->setObjectName(item);
    menu(window, u"图片列表右键"_s,
         {u"查看图片"_s, u"打开方式"_s, u"-"_s, u"删此项不删文件"_s, u"删此项且删文件"_s});
    menu(window, u"纸张右键"_s, {u"用16开纸打印"_s, u"用A4纸打印"_s});
    QMenu *capture = menu(window, u"采集方式右键"_s, {u"通过采集卡取图"_s, u"通过视频框取图"_s});
    for (QAction *a : capture->actions())
        a->setCheckable(true);
    menu(window, u"年龄单位右键"_s, {u"岁"_s, u"月"_s, u"天"_s});
    menu(window, u"地址标识右键"_s, {u"地址"_s, u"住院号"_s, u"门诊号"_s, u"床号"_s});
}

} // namespace

void buildMainWindowControls(QWidget *window)
{
    auto *tabs = make<TabControl>(window, u"高级选择夹1"_s, 4, 4, 988, 679);
    const QStringList titles = {u"登录"_s, u"诊断"_s, u"记录"_s, u"设置"_s, u"知识"_s, u"帮助"_s};
    for (const QString &t : titles)
        tabs->addPage(t);
    buildLoginPage(tabs->page(0));
    buildDiagnosisPage(tabs->page(1));
    buildRecordsPage(tabs->page(2));
    buildSettingsPage(tabs->page(3));
    buildKnowledgePage(tabs->page(4));
    buildHelpPage(tabs->page(5));
    for (int i = 1; i <= 4; ++i)
        tabs->setPageEnabled(i, false);

    transparentLabel(window, u"提示透明标签"_s, QString(), 368, 4, 620, 20)->raise();

    for (const QString &name : {u"通用对话框1"_s, u"打印机1"_s, u"拖放对象1"_s, u"Excel程序1"_s, u"Excel工作簿1"_s})
        component(window, name);
    hiddenCanvas(window, u"设备原始图片画板"_s, 924, 112, 120, 100);
    hiddenCanvas(window, u"截图画板"_s, 928, 220, 120, 100);
    hiddenCanvas(window, u"模拟诊断画板"_s, 932, 332, 120, 100);
    hiddenCanvas(window, u"合并图片画板"_s, 932, 440, 126, 112);
    hiddenLabel(window, u"反射标签"_s, u"反射标签"_s, 948, 128, 24, 48);

    buildMenus(window);
}
