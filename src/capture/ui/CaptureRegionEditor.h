#pragma once

#include "CaptureGeometry.h"
#include "PageContext.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QPushButton;

// Setting the capture region: the button "采集区域" shows the four blue bars
// around the region; dragging a bar moves that edge within its limits. The
// bar grabs the mouse for the drag, so a release anywhere ends it, and the
// changed keys are stored at that release.
class CaptureRegionEditor : public QObject {
    Q_OBJECT
public:
    // `region` belongs to the capture controller; the editor moves its edges.
    CaptureRegionEditor(const PageContext &context, CaptureRegion *region, std::function<bool()> videoRunning,
                        QObject *parent = nullptr);
    ~CaptureRegionEditor() override;

    // Puts the bars just outside the region, touching it.
    void placeBars();

    bool isSetting() const { return m_setting; }
    bool isDragging() const { return m_drag.has_value(); }
    // Ends a drag in progress without storing it (shutdown).
    void releaseGrab();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleSettingMode();
    void beginDrag(CaptureGeometry::Bar bar, QPoint globalPos);
    void followMouse(QPoint globalPos);
    void endDrag();
    QLabel *barLabel(CaptureGeometry::Bar bar) const;
    int axisOf(CaptureGeometry::Bar bar, QPoint globalPos) const;

    PageContext m_context;
    CaptureRegion *m_region;
    std::function<bool()> m_videoRunning;
    QPushButton *m_button;
    QLabel *m_bars[4];
    bool m_setting = false;
    std::optional<CaptureGeometry::Drag> m_drag;
    // The window's widgets go before this object does: a drag cut short by
    // closing the window leaves nothing to release.
    QPointer<QLabel> m_grabber;
};
