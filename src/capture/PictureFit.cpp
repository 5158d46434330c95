/*
 * Letterboxes a picture onto a white canvas, scaled to fill the canvas along one axis. thumbnail
 * makes a fresh RGB32 canvas and uses the same routine.
 */
#include "PictureFit.h"

#include <QPainter>

#include <cmath>

namespace PictureFit {

void fitPicture(QImage &canvas, const QImage &picture)
{
    canvas.fill(Qt::white);
    // A null picture leaves the canvas plain white.
    if (picture.isNull() || canvas.isNull())
        return;
    const double iw = picture.width();
    const double ih = picture.height();
    const double cw = canvas.width();
    const double ch = canvas.height();
    QRect target;
    // The small tolerance makes equal ratios take the full-width branch. Example: 800×600 onto
    // 400×400 gives 1.33 ≥ 1, so h = 300 and y = 50.
    if (iw / ih >= cw / ch - 1e-7) {
        const int h = static_cast<int>(ih / iw * cw);
        target = QRect(0, static_cast<int>((ch - h) / 2), static_cast<int>(cw), h);
    } else {
        const int w = static_cast<int>(iw / ih * ch);
        target = QRect(static_cast<int>((cw - w) / 2), 0, w, static_cast<int>(ch));
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
}

QImage thumbnail(const QImage &picture, QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    fitPicture(canvas, picture);
    return canvas;
}

} // namespace PictureFit
