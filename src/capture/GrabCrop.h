#pragma once

#include "CaptureGeometry.h"

#include <QImage>
#include <QSize>

namespace CaptureGeometry {

// A grab's picture: the frame stretched to the device picture size, then the
// capture region cut out of it onto a canvas of the region canvas size. Parts
// of the region beyond the picture stay black.
QImage cropToRegion(const QImage &frame, QSize devicePicture, const Region &region);

} // namespace CaptureGeometry
