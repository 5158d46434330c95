#include "RecordsPage.h"

#include "Canvas.h"
#include "ChoiceLists.h"
#include "Clock.h"
#include "FailureReason.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"
#include "RecordTreeModel.h"
#include "StartupSettings.h"
#include "TabControl.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <array>

using namespace Qt::StringLiterals;

namespace {

namespace F = RecordField;

// The address line of the view by 地址标识: the label's width and caption,
// then the lefts of the address box, the department label and box, and the
// department box's width.
struct AddressLine {
    int labelWidth;
    const char16_t *caption;
    int addressLeft;
    int departmentLabelLeft;
    int departmentLeft;
    int departmentWidth;
};
// clang-format off
constexpr std::array<AddressLine, 4> AddressLines = {{
    {26, u"地址",   282, 378, 404, 82},
    {36, u"住院号", 292, 388, 414, 72},
    {36, u"门诊号", 292, 388, 414, 72},
    {26, u"床号",   282, 378, 404, 82},
}};
// clang-format on

// The 30-pixel band of the tree's rows, and where the menu sits below it.
constexpr int RowBand = 30;
constexpr int MenuDrop = 22;
// The records page among the pages of 高级选择夹1.
constexpr int RecordsPageIndex = 2;

// The one-line texts an examination fills in.
const QStringList ShownEdits = {u"姓名记录编辑框"_s,    u"性别记录编辑框"_s, u"年龄记录编辑框"_s,
                                u"地址记录编辑框"_s,    u"科室记录编辑框"_s, u"送检医师记录编辑框"_s,
                                u"检查医师记录编辑框"_s};
// The texts the view clears for a folder.
const QStringList ClearedEdits = {u"姓名记录编辑框"_s, u"性别记录编辑框"_s,     u"年龄记录编辑框"_s,
                                  u"地址记录编辑框"_s, u"送检医师记录编辑框"_s, u"检查医师记录编辑框"_s};
const QStringList ClearedTexts = {u"描述记录编辑框"_s, u"结论记录编辑框"_s, u"备注记录编辑框"_s};

// Rows exactly one band high, so that the menu lands under the clicked row.
class RowBandDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RowBand};
    }
};

void moveLeft(QWidget *w, int left)
{
    w->move(left, w->y());
}

} // namespace

RecordsPage::RecordsPage(const PageContext &context, QObject *parent)
    : QObject(parent), m_s(context), m_tree(new RecordTreeModel(this)), m_view(control<QTreeView>(u"树型框1"_s)),
      m_menu(control<QMenu>(u"树形框右键"_s))
{
    m_view->setModel(m_tree);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setItemDelegate(new RowBandDelegate(m_view));
    m_view->setUniformRowHeights(true);
    m_viewport = m_view->viewport();
    m_viewport->installEventFilter(this);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });
    connect(m_view, &QTreeView::pressed, this, &RecordsPage::onPressed);
    connect(m_view, &QTreeView::expanded, this, &RecordsPage::onExpanded);
    connect(m_view, &QTreeView::collapsed, this, &RecordsPage::onCollapsed);
    // Entering the page puts the keyboard into the search result list.
    auto *tabs = control<TabControl>(u"高级选择夹1"_s);
    connect(tabs, &TabControl::currentChanged, this, [this](int page) {
        if (page == RecordsPageIndex)
            control<QTreeView>(u"搜索结果超级列表框"_s)->setFocus();
    });
}

void RecordsPage::applyStartupSettings(const StartupSettings &settings)
{
    // "所有科" stays the shown choice, also once the box takes typed text.
    control<QComboBox>(u"导出科组合框"_s)->addItems(settings.departments);
}

bool RecordsPage::GoToNode(int index)
{
    RecordEngine &engine = m_s.database->engine();
    if (!engine.SetCurrent(RecordSchema::DatabaseAlias))
        return false;
    engine.GoFirst();
    // An equality on the indexed 项目索引: the engine answers from its index.
    return engine.Find(Condition::equal(F::项目索引, index));
}

void RecordsPage::ShowRecordNode(int index)
{
    QCoreApplication::processEvents();
    RecordEngine &engine = m_s.database->engine();
    GoToNode(index);
    const QVariant icon = engine.Read(F::图片索引);
    if (!icon.isValid()) {
        showUnreadable();
        return;
    }
    if (isExaminationIcon(icon.toInt()))
        showExamination();
    else
        showEmpty();
}

void RecordsPage::showExamination()
{
    RecordEngine &engine = m_s.database->engine();
    const int number = engine.RecordNumber();
    // Everything is read before anything is shown, so that a damaged record
    // never shows half of itself beside the previous one.
    const QStringList fields = {F::姓名, F::性别, F::年龄, F::年龄单位, F::地址标识, F::地址,     F::送检科室,
                                F::描述, F::诊断, F::备注, F::时间,     F::送检医师, F::检查医师, F::图象};
    QHash<QString, QVariant> v;
    for (const QString &field : fields) {
        const QVariant value = engine.Read(field);
        if (!value.isValid()) {
            showUnreadable();
            return;
        }
        v.insert(field, value);
    }
    m_shownRecordNumber = number;

    control<QLineEdit>(u"姓名记录编辑框"_s)->setText(v[F::姓名].toString());
    if (const int sex = v[F::性别].toInt(); sex == 1 || sex == 2)
        control<QLineEdit>(u"性别记录编辑框"_s)->setText(sex == 1 ? u"男"_s : u"女"_s);
    control<QLineEdit>(u"年龄记录编辑框"_s)->setText(v[F::年龄].toString());
    static const QStringList units = {u"岁"_s, u"月"_s, u"天"_s};
    if (const int unit = v[F::年龄单位].toInt(); unit >= 0 && unit < units.size())
        control<QLabel>(u"岁记录标签"_s)->setText(units.at(unit));
    placeAddressLine(v[F::地址标识].toInt());
    control<QLineEdit>(u"地址记录编辑框"_s)->setText(v[F::地址].toString());
    control<QLineEdit>(u"科室记录编辑框"_s)->setText(v[F::送检科室].toString());
    control<QPlainTextEdit>(u"描述记录编辑框"_s)->setPlainText(v[F::描述].toString());
    control<QPlainTextEdit>(u"结论记录编辑框"_s)->setPlainText(v[F::诊断].toString());
    control<QPlainTextEdit>(u"备注记录编辑框"_s)->setPlainText(v[F::备注].toString());
    control<QDateEdit>(u"记录日期框"_s)->setDateTime(v[F::时间].toDateTime());
    control<QLineEdit>(u"送检医师记录编辑框"_s)->setText(v[F::送检医师].toString());
    control<QLineEdit>(u"检查医师记录编辑框"_s)->setText(v[F::检查医师].toString());
    control<Canvas>(u"记录画板"_s)->setImage(QImage::fromData(v[F::图象].toByteArray()));
    // setText leaves the cursor behind the text, which scrolls a text longer
    // than its box to its end: a long address lost its first characters.
    for (const QString &name : ShownEdits)
        control<QLineEdit>(name)->setCursorPosition(0);
}

void RecordsPage::showEmpty()
{
    for (const QString &name : ClearedEdits)
        control<QLineEdit>(name)->clear();
    for (const QString &name : ClearedTexts)
        control<QPlainTextEdit>(name)->clear();
    control<QDateEdit>(u"记录日期框"_s)->setDateTime(m_s.clock->now());
    control<Canvas>(u"记录画板"_s)->setImage(QImage());
}

void RecordsPage::showNothing()
{
    showEmpty();
    control<QLineEdit>(u"科室记录编辑框"_s)->clear();
    control<QLabel>(u"岁记录标签"_s)->setText(u"岁"_s);
    placeAddressLine(0);
    m_shownRecordNumber = 0;
}

void RecordsPage::forgetDeleted(int first, int last)
{
    // Record numbers are 项目索引 + 1.
    const int shown = m_shownRecordNumber - 1;
    if (shown < first)
        return;
    if (shown <= last)
        showNothing();
    else
        m_shownRecordNumber -= last - first + 1;
}

void RecordsPage::showUnreadable()
{
    // Nothing of it is shown or kept for printing; the engine refuses writes
    // to it, so what the file still holds can be recovered.
    showEmpty();
    m_shownRecordNumber = 0;
    control<QPlainTextEdit>(u"描述记录编辑框"_s)
        ->setPlainText(u"此记录已损坏，无法读取："_s + FailureReason::reported(m_s.database->engine().lastFailure()));
}

void RecordsPage::placeAddressLine(int code)
{
    if (code < 0 || code >= int(AddressLines.size()))
        return;
    const AddressLine &line = AddressLines[size_t(code)];
    auto *label = control<QLabel>(u"地址记录标签"_s);
    label->resize(line.labelWidth, label->height());
    label->setText(QString::fromUtf16(line.caption));
    moveLeft(control<QLineEdit>(u"地址记录编辑框"_s), line.addressLeft);
    moveLeft(control<QLabel>(u"科室记录标签"_s), line.departmentLabelLeft);
    auto *department = control<QLineEdit>(u"科室记录编辑框"_s);
    department->setGeometry(line.departmentLeft, department->y(), line.departmentWidth, department->height());
}

void RecordsPage::selectNode(int index)
{
    const QModelIndex i = m_tree->indexOfNode(index);
    if (!i.isValid())
        return;
    m_view->scrollTo(i); // opens its folders
    m_view->setCurrentIndex(i);
}

int RecordsPage::selectedNode() const
{
    return m_tree->nodeOf(m_view->currentIndex());
}

QPoint RecordsPage::menuPosition(QPoint mouse, int treeTop)
{
    return {mouse.x(), treeTop + (mouse.y() - treeTop) / RowBand * RowBand + MenuDrop};
}

bool RecordsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by address only: the filter also sees the viewport's last
    // events while the tree is being destroyed.
    if (watched != m_viewport)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_leftPress = true;
            return false;
        }
        if (e->button() == Qt::RightButton) {
            // The node under the mouse becomes the selection, as a program
            // change that shows nothing; the menu handler shows it.
            const QModelIndex i = m_view->indexAt(e->position().toPoint());
            if (i.isValid()) {
                m_view->setCurrentIndex(i);
                m_view->setFocus(Qt::MouseFocusReason);
                onRightClick(e->globalPosition().toPoint());
            }
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_leftPress = false;
    }
    return false;
}

void RecordsPage::onCurrentChanged(const QModelIndex &current)
{
    if (m_leftPress && current.isValid()) {
        m_leftPress = false;
        ShowRecordNode(m_tree->nodeOf(current));
    }
}

void RecordsPage::onPressed(const QModelIndex &index)
{
    // A click on the node the arrow keys selected shows it too.
    if (m_leftPress && index.isValid() && index == m_view->currentIndex())
        ShowRecordNode(m_tree->nodeOf(index));
    m_leftPress = false;
}

void RecordsPage::storeExpanded(int node, bool expanded)
{
    if (node < 0)
        return;
    RecordEngine &engine = m_s.database->engine();
    const int from = expanded ? ClosedFolder : OpenFolder;
    const int to = expanded ? OpenFolder : ClosedFolder;
    const bool switchIcon = m_tree->tree().node(node).icon == from;
    if (GoToNode(node) && engine.BeginTransaction()) {
        bool ok = engine.Write(F::展开项目, expanded);
        if (switchIcon)
            ok = ok && engine.Write(F::图片索引, to) && engine.Write(F::选中图片索引, to + 1);
        if (!ok || !engine.Commit())
            engine.Rollback();
    }
    if (switchIcon)
        m_tree->setNodeIcons(node, to, to + 1);
}

void RecordsPage::onExpanded(const QModelIndex &index)
{
    storeExpanded(m_tree->nodeOf(index), true);
}

void RecordsPage::onCollapsed(const QModelIndex &index)
{
    const int node = m_tree->nodeOf(index);
    storeExpanded(node, false);
    if (node < 0)
        return;
    // Is the collapsing folder an ancestor of the selection? Walked through
    // the records' 父项索引; the bound keeps a damaged table from looping.
    RecordEngine &engine = m_s.database->engine();
    int v = selectedNode();
    bool ancestor = false;
    for (int level = 0; v != -1 && level < 16 && !ancestor; ++level) {
        if (!GoToNode(v))
            break;
        const QVariant parent = engine.Read(F::父项索引);
        if (!parent.isValid())
            break;
        v = parent.toInt();
        ancestor = v == node;
    }
    if (ancestor) {
        selectNode(node);
        ShowRecordNode(node);
    }
}

void RecordsPage::onRightClick(QPoint globalPos)
{
    const int s = selectedNode();
    if (s < 0)
        return;
    const RecordTreeIndex::Node &n = m_tree->tree().node(s);
    ShowRecordNode(s);
    const bool examination = n.icon < ClosedFolder;
    const bool year = !examination && n.parent == -1;
    const bool month = !examination && n.parent != -1;
    const std::array<std::pair<QString, bool>, 6> items = {{
        {u"统计此日人数"_s, examination},
        {u"统计此月人数"_s, month},
        {u"统计此年人数"_s, year},
        {u"删除此项"_s, examination},
        {u"删除此月全部记录"_s, month},
        {u"删除此年全部记录"_s, year},
    }};
    for (const auto &[name, visible] : items) {
        if (auto *action = m_menu->findChild<QAction *>(name))
            action->setVisible(visible);
    }
    m_menu->popup(menuPosition(globalPos, m_view->mapToGlobal(QPoint(0, 0)).y()));
}
