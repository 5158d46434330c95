#include "Button.h"

#include <QMouseEvent>

void Button::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit rightPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit rightReleased(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}
