/*
 * Wires the three report boxes to their captions, viewports and the font menu, then reacts to
 * their events through one event filter. The constructor finds each caption, box and viewport by
 * name and keeps them at matching indexes, so index 0 is the findings box, 1 the impression box
 * and 2 the remarks box. Key presses in boxes 0 and 1 step between measurement blanks.
 * Double-clicks on captions empty the matching box. Right clicks on viewports open the shared
 * menu. A size picked from that menu goes through chooseFontSize, which applies, stores and shows
 * it.
 */
#include "ReportBoxes.h"

#include "FindControl.h"
#include "MeasurementBlanks.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "SettingKeys.h"
#include "SettingsStore.h"
#include "StartupSettings.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// The items of "字体大小" and the sizes they choose.
struct FontSizeItem {
    const char16_t *text;
    int points;
};
// Each text is the name of an action under the 字体大小 submenu, and the points are the size that
// action passes to chooseFontSize.
constexpr FontSizeItem fontSizeItems[] = {
    {u"小五9磅", 9}, {u"默认10磅", 10}, {u"五号11磅", 11}, {u"小四12磅", 12}, {u"四号14磅", 14},
};

} // namespace

ReportBoxes::ReportBoxes(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_fontMenu(findControl<QMenu>(context.window, u"字体右键"_s))
{
    // The order of these pairs fixes the indexes that eventFilter relies on: the first two boxes
    // get Tab handling, and the last one counts as the remarks box.
    const std::pair<const char16_t *, const char16_t *> pairs[] = {
        {u"超声所见透明标签", u"超声所见编辑框"},
        {u"超声提示透明标签", u"超声提示编辑框"},
        {u"备注透明标签", u"备注编辑框"},
    };
    for (const auto &[caption, box] : pairs) {
        m_captions.append(findControl<QLabel>(context.window, QString::fromUtf16(caption)));
        m_boxes.append(findControl<QPlainTextEdit>(context.window, QString::fromUtf16(box)));
        m_captions.constLast()->installEventFilter(this);
        // Mouse events of a text box arrive at its viewport.
        m_viewports.append(m_boxes.constLast()->viewport());
        m_viewports.constLast()->installEventFilter(this);
    }
    // Tab leaves the findings and impression boxes once no blank is left.
    for (int i : {0, 1}) {
        // The filter goes on the box itself, since key events reach the box and not its viewport.
        // When the filter lets Tab through, tabChangesFocus makes Qt move focus instead of typing
        // a tab character.
        m_boxes.at(i)->setTabChangesFocus(true);
        m_boxes.at(i)->installEventFilter(this);
    }

    auto *sizes = findControl<QMenu>(m_fontMenu, u"字体大小"_s);
    for (const FontSizeItem &item : fontSizeItems) {
        QAction *action = findControl<QAction>(sizes, QString::fromUtf16(item.text));
        const int points = item.points;
        // points is captured by value, so each action keeps its own size after the loop ends.
        connect(action, &QAction::triggered, this, [this, points] { chooseFontSize(points); });
    }
}

// Each box's own font is copied and only its point size changed, so its family and style stay as
// they were.
void ReportBoxes::applyFontSize(int points)
{
    for (QPlainTextEdit *box : std::as_const(m_boxes)) {
        QFont f = box->font();
        f.setPointSize(points);
        box->setFont(f);
    }
}

// The cursor position is the search start. A negative result means there is no blank in that
// direction, and the false return lets the key go on to leave the box.
bool ReportBoxes::moveToBlank(QPlainTextEdit *box, bool forward)
{
    const QString text = box->toPlainText();
    QTextCursor cursor = box->textCursor();
    const int blank = forward ? MeasurementBlanks::next(text, cursor.position())
                              : MeasurementBlanks::previous(text, cursor.position());
    if (blank < 0)
        return false;
    // A plain text box counts a line break as one position, as the text does.
    cursor.setPosition(blank);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    return true;
}

bool ReportBoxes::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::KeyPress && (watched == m_boxes.at(0) || watched == m_boxes.at(1))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Ctrl and Alt are masked here, because Shift picks the direction; Ctrl+Tab or
        // Alt+Tab reaches the box untouched.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (modifiers != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier))
            return moveToBlank(static_cast<QPlainTextEdit *>(watched), true);
        // Shift+Tab can arrive as Backtab or as Tab with Shift held, and both search backward.
        if (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab)
            return moveToBlank(static_cast<QPlainTextEdit *>(watched), false);
        return false;
    }
    if (type == QEvent::MouseButtonDblClick) {
        // A double-click on caption i empties box i. The event still goes on to the label, since
        // false is returned.
        const int caption = m_captions.indexOf(watched);
        if (caption >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_boxes.at(caption)->clear();
        return false;
    }
    const qsizetype box = m_viewports.indexOf(watched);
    if (box < 0)
        return false;
    // With three viewports, index 2 is the remarks box.
    const bool remarks = box == m_viewports.size() - 1;
    // The menu replaces the text box's own context menu.
    if (type == QEvent::ContextMenu)
        return true;
    // The findings and impression boxes open it when the button goes down,
    // the remarks box when it comes up.
    const QEvent::Type opens = remarks ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress;
    if (type == opens) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // m_menuBox is set before the signal, so slots connected to menuOpening can already
            // read menuBox().
            m_menuBox = m_boxes.at(box);
            emit menuOpening(m_menuBox);
            m_fontMenu->popup(mouse->globalPosition().toPoint());
            // The click is consumed, so the text box does not get it as well.
            return true;
        }
    }
    return false;
}

// The size is kept in the process values and applied before it is stored. A failed write therefore
// still leaves the new size in use.
bool ReportBoxes::chooseFontSize(int points)
{
    m_context.values->InputFontSize = points;
    applyFontSize(points);
    if (const int entry = StartupSettings::fontSizeEntry(points); entry >= 0)
        findControl<QComboBox>(m_context.window, u"字体大小组合框"_s)->setCurrentIndex(entry);
    // On failure the user gets a warning with the store's own failure text, and false tells the
    // caller that nothing was saved.
    if (m_context.settings->write(SettingKeys::InputFontSize, QString::number(points)))
        return true;
    m_context.messages->notify(m_context.window, u"提示"_s, m_context.settings->writeFailureText(),
                               MessageBoxes::Icon::Warning);
    return false;
}
