/*
 * Watches every mouse move in the application and turns it into a hint-line update for the main
 * window. eventFilter drops repeats and moves in other windows. mouseMovedOver climbs from the
 * widget under the mouse to its nearest named control, and that control decides: it shows the
 * address hint, shows its fixed hint, clears the line, or leaves it as it is.
 */
#include "HoverHints.h"

#include "FindControl.h"
#include "HintLine.h"
#include "HintTable.h"
#include "TabControl.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// The index of the diagnosis page in the main tab control.
constexpr int DiagnosisPage = 1;

// Qt's own parts of a control (viewports, inner line edits) carry no name or
// one that begins with "qt_"; the control they belong to is further up.
bool isNamedControl(const QWidget *widget)
{
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(u"qt_"_s);
}

} // namespace

HoverHints::HoverHints(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_addressLabel(findControl<QLabel>(context.window, u"地址标签"_s)),
      m_mainTabs(findControl<TabControl>(context.window, u"高级选择夹1"_s))
{
    // The filter is application-wide, so moves over any child widget are seen, and the destructor
    // removes it again.
    qApp->installEventFilter(this);
}

HoverHints::~HoverHints()
{
    qApp->removeEventFilter(this);
}

bool HoverHints::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove || !watched->isWidgetType())
        return false;
    auto *move = static_cast<QMouseEvent *>(event);
    // A move seen again with the same timestamp and global position is skipped, so each movement
    // is looked up only once.
    if (move->timestamp() == m_lastTimestamp && move->globalPosition() == m_lastPosition)
        return false;
    m_lastTimestamp = move->timestamp();
    m_lastPosition = move->globalPosition();
    auto *widget = static_cast<QWidget *>(watched);
    // Moves in dialogs or other windows leave the line alone.
    if (widget->window() == m_context.window)
        mouseMovedOver(widget);
    return false;
}

void HoverHints::mouseMovedOver(QWidget *widget)
{
    // The climb stops at the main window. A move over a box's viewport, for example, is decided by
    // the named box above it.
    for (QWidget *w = widget; w && w != m_context.window; w = w->parentWidget()) {
        if (!isNamedControl(w))
            continue;
        const QString name = w->objectName();
        // The address hint is rebuilt from the label's current text on each move, so it follows
        // the caption the user chose.
        if (HintTable::showsAddressHint(name)) {
            m_context.hint->show(HintTable::addressHint(m_addressLabel->text()));
            return;
        }
        if (const QString hint = HintTable::hintFor(name); !hint.isEmpty()) {
            m_context.hint->show(hint);
            return;
        }
        // A named control with no hint and no area returns without changing the line.
        switch (HintTable::areaOf(name)) {
        case HintTable::Area::Clears:
            m_context.hint->clear();
            break;
        case HintTable::Area::ClearsOnDiagnosisPage:
            if (m_mainTabs->currentIndex() == DiagnosisPage)
                m_context.hint->clear();
            break;
        case HintTable::Area::None:
            break;
        }
        // The nearest named control decides, even when it has no hint.
        return;
    }
}
