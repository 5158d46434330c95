/*
 * Holds one picture and paints it stretched over the widget's rectangle; setCanvasSize resizes the
 * widget and replaces the picture with a white one of that size.
 */
#include "Canvas.h"

#include <QPainter>

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Canvas::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void Canvas::setCanvasSize(int width, int height)
{
    // Negative sizes become zero, e.g. (-5, 40) resizes to 0 by 40 and leaves a null picture,
    // which paintEvent then skips.
    width = qMax(width, 0);
    height = qMax(height, 0);
    resize(width, height);
    if (width > 0 && height > 0) {
        m_image = QImage(width, height, QImage::Format_RGB32);
        m_image.fill(Qt::white);
    } else {
        m_image = QImage();
    }
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), m_image);
}
