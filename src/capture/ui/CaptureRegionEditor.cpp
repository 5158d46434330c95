/*
 * Lets the user reshape the shared capture region by dragging four bar labels that the editor
 * finds by name in the window. The button toggles a setting mode that shows the bars, and entering
 * it is refused while no video runs. The event filter turns a left press on a bar into a drag,
 * follows the pointer and ends the drag on release. CaptureGeometry does the edge arithmetic,
 * while this class moves the label, writes the new region back through the pointer it was given,
 * resizes the region canvas and stores the changed setting keys. A mouse grab on the dragged bar
 * lasts from press to release.
 */
#include "CaptureRegionEditor.h"

#include "CanvasSizing.h"
#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "SettingsStore.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;
using CaptureGeometry::Bar;

namespace {

// Same order as the label names in the constructor, so index i means the same bar in kBars, in
// those names and in m_bars; barLabel and eventFilter rely on that.
constexpr Bar kBars[4] = {Bar::Top, Bar::Left, Bar::Bottom, Bar::Right};

bool isHorizontal(Bar bar)
{
    // Left and right bars move along x, so they count as horizontal here; this picks both the
    // resize cursor and the coordinate axisOf reads.
    return bar == Bar::Left || bar == Bar::Right;
}

} // namespace

CaptureRegionEditor::CaptureRegionEditor(const PageContext &context, CaptureRegion *region,
                                         std::function<bool()> videoRunning, QObject *parent)
    : QObject(parent), m_context(context), m_region(region), m_videoRunning(std::move(videoRunning)),
      m_button(findControl<QPushButton>(context.window, u"采集区域按钮"_s))
{
    const QString names[4] = {u"上标签"_s, u"左标签"_s, u"下标签"_s, u"右标签"_s};
    for (int i = 0; i < 4; ++i) {
        QLabel *bar = findControl<QLabel>(context.window, names[i]);
        bar->setStyleSheet(u"background-color: #1e5bff;"_s);
        bar->setCursor(isHorizontal(kBars[i]) ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        // The editor filters each bar's mouse events itself, and raising keeps the bar above the
        // video so it can be clicked; it stays hidden until setting mode shows it.
        bar->installEventFilter(this);
        bar->raise();
        bar->hide();
        m_bars[i] = bar;
    }
    connect(m_button, &QPushButton::clicked, this, &CaptureRegionEditor::toggleSettingMode);
}

CaptureRegionEditor::~CaptureRegionEditor()
{
    // A drag still running when the editor goes away would otherwise keep the mouse grabbed;
    // nothing is stored on this path.
    releaseGrab();
}

void CaptureRegionEditor::placeBars()
{
    // The video group sits at (10, 28) on its page.
    const CaptureRegion &r = *m_region;
    QLabel *left = barLabel(Bar::Left);
    QLabel *right = barLabel(Bar::Right);
    QLabel *top = barLabel(Bar::Top);
    QLabel *bottom = barLabel(Bar::Bottom);
    // Example: left 100 and width 200 put the left bar at x 105 and the right bar at x 310; only
    // the coordinate across each bar changes, the other stays as it is.
    left->move(r.left + 5, left->y());
    right->move(r.left + r.width + 10, right->y());
    top->move(top->x(), r.top + 23);
    bottom->move(bottom->x(), r.top + r.height + 28);
}

QLabel *CaptureRegionEditor::barLabel(Bar bar) const
{
    for (int i = 0; i < 4; ++i)
        if (kBars[i] == bar)
            return m_bars[i];
    // Reached only for a Bar value that is not in kBars.
    return nullptr;
}

int CaptureRegionEditor::axisOf(Bar bar, QPoint globalPos) const
{
    // Reduces a global position to the one coordinate the bar moves along: x for left and right, y
    // for top and bottom.
    return isHorizontal(bar) ? globalPos.x() : globalPos.y();
}

void CaptureRegionEditor::toggleSettingMode()
{
    // The first call shows the bars and the hint, and the next call hides them and clears the
    // hint; only entering checks that the video runs.
    if (!m_setting) {
        if (!m_videoRunning()) {
            m_context.messages->notify(m_context.window, u"提示："_s, u"显示视频后才能设置采集区域"_s,
                                       MessageBoxes::Icon::Information);
            return;
        }
        m_setting = true;
        m_button->setText(u"确认设置"_s);
        for (QLabel *bar : m_bars) {
            bar->show();
            bar->raise();
        }
        m_context.hint->show(
            u"拖动蓝条可设置采集区域（即4根蓝条包围的区域），设置完毕点击<确认设置>按钮将蓝条隐藏。"_s);
        return;
    }
    m_setting = false;
    m_button->setText(u"采集区域"_s);
    for (QLabel *bar : m_bars)
        bar->hide();
    m_context.hint->clear();
}

bool CaptureRegionEditor::eventFilter(QObject *watched, QEvent *event)
{
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (watched == m_bars[i])
            index = i;
    // Only the four bars are handled; other watched objects pass untouched. Handled events return
    // true, so the label itself never sees them.
    if (index < 0)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        beginDrag(kBars[index], me->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        if (m_drag) {
            followMouse(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        // A left release calls endDrag even when no drag is active; endDrag then only releases a
        // grab.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            endDrag();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CaptureRegionEditor::beginDrag(Bar bar, QPoint globalPos)
{
    // m_drag holding a value is what makes MouseMove follow the pointer and endDrag store the
    // region.
    m_drag = CaptureGeometry::beginDrag(bar, axisOf(bar, globalPos), *m_region);
    // The grab sends every mouse event to the bar until the release, wherever
    // the pointer is, which ends the drag even outside the window.
    m_grabber = barLabel(bar);
    m_grabber->grabMouse();
}

void CaptureRegionEditor::followMouse(QPoint globalPos)
{
    // The new bar position and region come from the drag's start and the current axis value. The
    // shared region changes on every move, while settings are written only at release.
    const CaptureGeometry::DragResult result =
        CaptureGeometry::followMouse(*m_drag, axisOf(m_drag->bar, globalPos), *m_region);
    QLabel *bar = barLabel(m_drag->bar);
    if (isHorizontal(m_drag->bar))
        bar->move(result.position, bar->y());
    else
        bar->move(bar->x(), result.position);
    *m_region = result.region;
}

void CaptureRegionEditor::endDrag()
{
    if (m_drag) {
        const Bar bar = m_drag->bar;
        // Reset before storing, so a second release does nothing but release the grab.
        m_drag.reset();
        const CaptureRegion &r = *m_region;
        SizeRegionCanvas(m_context.window, r);
        // Only what the bar moved is stored.
        const SettingsStore &settings = *m_context.settings;
        // Each write runs before it is combined with stored, so one failing key does not skip the
        // others and a single warning covers them all. Example: dragging Left writes CaptureLeft
        // and CaptureWidth; dragging Bottom writes only CaptureHeight.
        bool stored = true;
        if (bar == Bar::Left)
            stored = settings.write(SettingKeys::CaptureLeft, QString::number(r.left)) && stored;
        if (bar == Bar::Left || bar == Bar::Right)
            stored = settings.write(SettingKeys::CaptureWidth, QString::number(r.width)) && stored;
        if (bar == Bar::Top)
            stored = settings.write(SettingKeys::CaptureTop, QString::number(r.top)) && stored;
        if (bar == Bar::Top || bar == Bar::Bottom)
            stored = settings.write(SettingKeys::CaptureHeight, QString::number(r.height)) && stored;
        if (!stored)
            m_context.messages->notify(m_context.window, u"提示"_s, settings.writeFailureText(),
                                       MessageBoxes::Icon::Warning);
    }
    releaseGrab();
}

void CaptureRegionEditor::releaseGrab()
{
    // The QPointer is also null once the bar widget is gone, and clearing it makes a second call
    // do nothing.
    if (m_grabber) {
        m_grabber->releaseMouse();
        m_grabber = nullptr;
    }
}
