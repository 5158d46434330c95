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
        // As with a left click, moving off the button before letting go cancels.
        if (hitButton(event->position().toPoint()))
            emit rightReleased(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}
