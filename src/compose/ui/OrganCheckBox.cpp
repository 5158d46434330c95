/*
 * Turns a right press into rightClicked; QCheckBox handles every other press.
 */
#include "OrganCheckBox.h"

#include <QMouseEvent>

void OrganCheckBox::mousePressEvent(QMouseEvent *event)
{
    // A right press is accepted and never reaches QCheckBox, so it opens the list without toggling
    // the tick.
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit rightClicked();
        return;
    }
    QCheckBox::mousePressEvent(event);
}
