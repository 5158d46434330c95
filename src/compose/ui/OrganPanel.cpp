/*
 * Connects the window's named controls to a SelectionState. Each widget event calls one state
 * method, and then refresh() redraws the organ boxes' ticks and caption colours, the list's marks,
 * the panel's visibility and the tab page from the state. The list rows themselves are rebuilt by
 * fillList() only when the panel opens or when the wording changes; refresh() copies marks into
 * them only while they belong to the state's panel organ. The compose and remark buttons read the
 * state and the wording and write the results into the text boxes.
 */
#include "OrganPanel.h"

#include "FindControl.h"
#include "FindingsComposer.h"
#include "ImpressionComposer.h"
#include "OrganCatalogue.h"
#include "OrganCheckBox.h"
#include "QuickRemarks.h"
#include "TabControl.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// These are the two caption colours that refresh() maps from CaptionColour.
const QColor blueCaption(0, 0, 255);
const QColor blackCaption(0, 0, 0);

void setCaptionColour(QWidget *box, const QColor &colour)
{
    // Both WindowText and ButtonText are set, since a style may draw a check box caption in either
    // role.
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    box->setPalette(palette);
}

// The system's texts break lines with "\r\n"; Qt's text boxes hold "\n".
QString toBoxText(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s);
}

// A caption longer than its small box widens the box into the gap before the
// next column instead of being cut off.
void fitCaption(QCheckBox *box, int pageWidth)
{
    // The box is widened to at most columnPitch - 3 and never past the page width. Example: x 500,
    // page 540, needed 80 gives min(80, 60, 40) = 40. The font then shrinks one pixel at a time
    // until the caption fits, stopping at 9 px even if it still does not.
    constexpr int columnPitch = 63;
    QFont font = box->font();
    const int needed = box->sizeHint().width();
    if (needed > box->width())
        box->resize(std::min({needed, columnPitch - 3, pageWidth - box->x()}), box->height());
    // At the page's right edge there is no gap to grow into.
    int size = QFontInfo(font).pixelSize();
    while (box->sizeHint().width() > box->width() && size > 9) {
        font.setPixelSize(--size);
        box->setFont(font);
    }
}

// Composed texts are appended after whatever the box holds, never replacing it.
void appendTo(QPlainTextEdit *box, const QString &text)
{
    if (text.isEmpty())
        return;
    // A separate cursor on the document inserts at its end, so the composed text always follows
    // the existing contents, whatever the user's cursor position.
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(toBoxText(text));
}

} // namespace

// All controls are looked up by object name under `window`. The constructor ends with refresh() so
// the controls match the initial empty state.
OrganPanel::OrganPanel(QWidget *window)
    : QObject(window), m_quickGroup(findControl<QGroupBox>(window, u"快捷分组框"_s)),
      m_organTabs(findControl<TabControl>(window, u"高级选择夹2"_s)),
      m_panel(findControl<QFrame>(window, u"疾病选择外形框"_s)),
      m_list(findControl<QListWidget>(window, u"疾病选择列表框"_s)),
      m_findingsBox(findControl<QPlainTextEdit>(window, u"超声所见编辑框"_s)),
      m_impressionBox(findControl<QPlainTextEdit>(window, u"超声提示编辑框"_s)),
      m_remarksBox(findControl<QPlainTextEdit>(window, u"备注编辑框"_s))
{
    createOrganBoxes();

    connect(m_list, &QListWidget::itemChanged, this, &OrganPanel::onEntryChanged);
    connect(findControl<QAbstractButton>(window, u"确认并退出按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::onConfirm);
    connect(findControl<QAbstractButton>(window, u"清空所有项按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::onClearEntries);
    connect(findControl<QAbstractButton>(window, u"清空选择按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::ResetOrganSelection);
    connect(findControl<QAbstractButton>(window, u"正常描述按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::ComposeFindings);
    connect(findControl<QAbstractButton>(window, u"正常结论按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::ComposeImpression);
    connect(findControl<QAbstractButton>(window, u"快速备注按钮"_s), &QAbstractButton::clicked, this,
            &OrganPanel::QuickRemark);
    // 图形按钮1 turns to the second page (1) and 图形按钮2 to the first (0). Each drops its focus after
    // the click.
    auto *toSecond = findControl<QToolButton>(window, u"图形按钮1"_s);
    auto *toFirst = findControl<QToolButton>(window, u"图形按钮2"_s);
    connect(toSecond, &QToolButton::clicked, this, [this, toSecond] {
        onTurnPage(1);
        toSecond->clearFocus();
    });
    connect(toFirst, &QToolButton::clicked, this, [this, toFirst] {
        onTurnPage(0);
        toFirst->clearFocus();
    });
    refresh();
}

void OrganPanel::createOrganBoxes()
{
    // Boxes are appended in catalogue order, and refresh() indexes m_boxes by number - 1. The
    // catalogue must therefore list organs numbered from 1 upwards without gaps.
    for (const Organ &organ : OrganCatalogue::organs()) {
        auto *box = new OrganCheckBox(organ.caption, m_organTabs->page(organ.page));
        box->setObjectName(organ.checkBoxName);
        box->setProperty("tag", QString::number(organ.number));
        box->setGeometry(organ.boxGeometry());
        fitCaption(box, m_organTabs->width());
        box->show();
        const int number = organ.number;
        // clicked carries the box's new check state and is emitted only for user clicks. The
        // setChecked calls in refresh() do not trigger onLeftClick.
        connect(box, &OrganCheckBox::clicked, this, [this, number](bool checked) { onLeftClick(number, checked); });
        connect(box, &OrganCheckBox::rightClicked, this, [this, number] { onRightClick(number); });
        m_boxes.append(box);
    }
}

void OrganPanel::ResetOrganSelection()
{
    m_state.resetOrganSelection();
    refresh();
}

void OrganPanel::ComposeFindings()
{
    appendTo(m_findingsBox, FindingsComposer::composeFindings(m_state, m_wording));
}

void OrganPanel::ComposeImpression()
{
    appendTo(m_impressionBox, ImpressionComposer::composeImpression(m_state, m_wording));
}

void OrganPanel::setWording(const ReportWording &wording)
{
    // For each changed organ, moved maps each earlier finding to its first same-named place in the
    // new list. Failing that, it keeps the same index when both lists are equal in length, and
    // otherwise -1. Example: [A,B,C] to [C,A] gives [1,-1,0]; [A,B] to [A,X] gives [0,1].
    for (const Organ &organ : OrganCatalogue::organs()) {
        const QList<OwnFinding> &before = m_wording.ownFindings(organ.number);
        const QList<OwnFinding> &after = wording.ownFindings(organ.number);
        if (before == after)
            continue;
        QList<int> moved;
        for (qsizetype i = 0; i < before.size(); ++i) {
            qsizetype now = -1;
            for (qsizetype j = 0; j < after.size() && now < 0; ++j) {
                if (after.at(j).name == before.at(i).name)
                    now = j;
            }
            // A finding renamed in place keeps its tick.
            if (now < 0 && before.size() == after.size())
                now = i;
            moved.append(int(now));
        }
        m_state.setOwnFindings(organ.number, int(after.size()), moved);
    }
    // m_wording is replaced only after the loop, because the loop reads the old lists through it.
    m_wording = wording;
    // A non-zero panel organ means a list was filled. It is rebuilt to show the new names, with
    // the current row clamped to the new length; fillList() unticks every row, and refresh() then
    // restores the marks from the state.
    if (m_state.panelOrgan() != 0) {
        const int row = m_list->currentRow();
        fillList();
        m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    }
    refresh();
}

void OrganPanel::QuickRemark()
{
    m_remarksBox->setPlainText(QuickRemarks::remarkFor(m_state));
}

void OrganPanel::onRightClick(int organ)
{
    // Nothing happens when the state refuses, that is, for an organ without a list or while the
    // panel is open. fillList() must run before refresh() so that the listed organ matches the
    // panel organ and the marks are copied.
    if (!m_state.openPanel(organ))
        return;
    const Organ *entry = OrganCatalogue::organ(organ);
    m_panel->move(OrganCatalogue::panelPosition(*entry, m_quickGroup->pos()));
    fillList();
    refresh();
    m_panel->raise();
}

void OrganPanel::onLeftClick(int organ, bool nowTicked)
{
    m_state.leftClick(organ, nowTicked);
    refresh();
}

void OrganPanel::onEntryChanged(QListWidgetItem *item)
{
    // List rows count from 0, and toggleDisease takes 1-based positions, hence the + 1.
    const int position = m_list->row(item) + 1;
    m_state.toggleDisease(position, item->checkState() == Qt::Checked);
    refresh();
}

void OrganPanel::onConfirm()
{
    m_state.confirmPanel();
    refresh();
}

void OrganPanel::onClearEntries()
{
    m_state.clearPanelOrgan();
    refresh();
}

void OrganPanel::onTurnPage(int page)
{
    // While the panel is shown the state refuses to turn, and nothing is redrawn.
    if (m_state.turnToPage(page))
        refresh();
}

void OrganPanel::fillList()
{
    // The blocker keeps clearing and adding the rows from reaching onEntryChanged as user ticks.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    m_listedOrgan = m_state.panelOrgan();
    const Organ *organ = OrganCatalogue::organ(m_listedOrgan);
    // For a number the catalogue does not know, such as 0, the list stays empty but m_listedOrgan
    // still records that number.
    if (organ == nullptr)
        return;
    QStringList entries = organ->diseases;
    // The department's own findings follow the built-in ones.
    for (const OwnFinding &own : m_wording.ownFindings(m_listedOrgan))
        entries.append(own.name);
    for (const QString &disease : std::as_const(entries)) {
        auto *item = new QListWidgetItem(disease, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_list->setCurrentRow(0);
}

void OrganPanel::refresh()
{
    for (const Organ &organ : OrganCatalogue::organs()) {
        OrganCheckBox *box = m_boxes.at(organ.number - 1);
        // The check state is written only when it differs, under a blocker, so redrawing never
        // reads as a user click.
        if (box->isChecked() != m_state.isTicked(organ.number)) {
            const QSignalBlocker blocker(box);
            box->setChecked(m_state.isTicked(organ.number));
        }
        const bool blue = m_state.captionColour(organ.number) == CaptionColour::Blue;
        setCaptionColour(box, blue ? blueCaption : blackCaption);
    }

    // Marks are copied only when the list holds this organ's entries. A length mismatch stops the
    // copy at the shorter of the two lists.
    if (m_listedOrgan == m_state.panelOrgan()) {
        // Setting the marks is not a user change.
        const QSignalBlocker blocker(m_list);
        const QList<bool> &ticks = m_state.panelTicks();
        for (int i = 0; i < m_list->count() && i < ticks.size(); ++i)
            m_list->item(i)->setCheckState(ticks.at(i) ? Qt::Checked : Qt::Unchecked);
    }
    m_panel->setVisible(m_state.panelVisible());
    // The tab index is set only when it differs from the state's page.
    if (m_organTabs->currentIndex() != m_state.page())
        m_organTabs->setCurrentIndex(m_state.page());
}
