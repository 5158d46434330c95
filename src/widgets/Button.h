#pragma once

#include <QPushButton>

// A push button that also reports the right mouse button being pressed and
// released, which some buttons use to open a menu. A right release counts
// only over the button, as a left click does.
class Button : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void rightPressed(const QPoint &globalPos);
    void rightReleased(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
