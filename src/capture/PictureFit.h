#pragma once

#include <QImage>
#include <QSize>

// Pictures shown whole, centred on white with the aspect ratio kept.
namespace PictureFit {

// Draws the picture onto the canvas, which is first filled white: full width
// when the picture is relatively wider than the canvas, else full height.
void fitPicture(QImage &canvas, const QImage &picture);

// A thumbnail of the given size made that way.
QImage thumbnail(const QImage &picture, QSize size = QSize(64, 64));

} // namespace PictureFit
