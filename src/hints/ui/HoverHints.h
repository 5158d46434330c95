#pragma once

#include "PageContext.h"

#include <QObject>
#include <QPointF>

class QLabel;
class TabControl;

// Shows the hint of the control under the mouse in the hint line. It watches
// the mouse moves of the whole main window in one place (Qt hands moves over
// a control without mouse tracking to the application's filters only), finds
// the nearest named control under the mouse and looks it up in the table.
class HoverHints final : public QObject {
    Q_OBJECT
public:
    explicit HoverHints(const PageContext &context, QObject *parent = nullptr);
    ~HoverHints() override;

    // What a mouse move over this widget does to the hint line.
    void mouseMovedOver(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PageContext m_context;
    QLabel *m_addressLabel;
    TabControl *m_mainTabs;
    // A move that a control passes on to its parent reaches the filter again.
    quint64 m_lastTimestamp = 0;
    QPointF m_lastPosition;
};
