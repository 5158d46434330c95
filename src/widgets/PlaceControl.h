#pragma once

#include <QString>
#include <QWidget>

// Creates a control with its name, parent and rectangle in the parent's coordinates.
template <typename T> T *placeControl(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *c = new T(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}
