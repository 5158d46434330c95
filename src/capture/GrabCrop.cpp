#include "GrabCrop.h"

#include <QPainter>

namespace CaptureGeometry {

QImage cropToRegion(const QImage &frame, QSize devicePicture, const Region &region)
{
    const QSize canvasSize = regionCanvasSize(devicePicture, region);
    if (canvasSize.isEmpty() || devicePicture.isEmpty())
        return QImage();
    QImage device = frame.size() == devicePicture
                        ? frame
                        : frame.scaled(devicePicture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A screen copy on a scaled display carries its pixel ratio, which would
    // make the painter count the source rectangle in scaled units.
    device.setDevicePixelRatio(1);
    QImage canvas(canvasSize, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const QRect source = cropRect(devicePicture, region);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), device, source);
    return canvas;
}

} // namespace CaptureGeometry
