/*
 * Converts the capture region between video-group coordinates and device picture pixels, and moves
 * the region's edges while their bars are dragged. Scaling divides by the live picture's size. A
 * drag stores its starting state once, through beginDrag, and each followMouse works from that
 * start rather than from the previous step.
 */
#include "CaptureGeometry.h"

#include <algorithm>

namespace CaptureGeometry {

namespace {

int truncated(double value)
{
    // static_cast drops the fraction toward zero, so 221.9 becomes 221 and -0.5 becomes 0.
    return static_cast<int>(value);
}

struct Limits {
    int low;
    int high;
};

Limits limitsOf(Bar bar)
{
    switch (bar) {
    case Bar::Left:
        return {13, 225};
    case Bar::Top:
        return {37, 183};
    case Bar::Right:
        return {240, 462};
    case Bar::Bottom:
        return {213, 385};
    }
    return {0, 0};
}

bool horizontal(Bar bar)
{
    return bar == Bar::Left || bar == Bar::Right;
}

} // namespace

QRect cropRect(QSize devicePicture, const Region &region)
{
    const double w = devicePicture.width();
    const double h = devicePicture.height();
    // Example: for a device picture 888 wide and region.left 119, the left is 888 × (119 − 8) /
    // 444 = 222.
    return QRect(truncated(w * (region.left - kPictureLeft) / kPictureWidth),
                 truncated(h * (region.top - kPictureTop) / kPictureHeight),
                 truncated(w * region.width / kPictureWidth), truncated(h * region.height / kPictureHeight));
}

QSize regionCanvasSize(QSize devicePicture, const Region &region)
{
    return QSize(truncated(double(devicePicture.width()) * region.width / kPictureWidth),
                 truncated(double(devicePicture.height()) * region.height / kPictureHeight));
}

int barPosition(Bar bar, const Region &region)
{
    switch (bar) {
    case Bar::Top:
        return region.top + 23;
    case Bar::Left:
        return region.left + 5;
    case Bar::Bottom:
        return region.top + region.height + 28;
    case Bar::Right:
        return region.left + region.width + 10;
    }
    return 0;
}

Drag beginDrag(Bar bar, int mouse, const Region &region)
{
    return Drag{bar, barPosition(bar, region), mouse, horizontal(bar) ? region.width : region.height};
}

DragResult followMouse(const Drag &drag, int mouse, const Region &region)
{
    const Limits limits = limitsOf(drag.bar);
    // Example: the Left bar with region.left 20 starts at 25. Moving the mouse from 100 to 90
    // gives p = 15, so moved is −10, r.left is 10 and the width grows by 10. Moving it to 80 would
    // give 5, which is clamped to 13.
    const int p = std::clamp(drag.startPosition + (mouse - drag.startMouse), limits.low, limits.high);
    const int moved = p - drag.startPosition;
    Region r = region;
    switch (drag.bar) {
    case Bar::Left:
        // Left and top move their edge and shrink the extent by the same amount, so the opposite
        // edge stays put. Right and bottom change only the extent.
        r.left = p - 5;
        r.width = drag.startExtent - moved;
        break;
    case Bar::Top:
        r.top = p - 23;
        r.height = drag.startExtent - moved;
        break;
    case Bar::Right:
        r.width = drag.startExtent + moved;
        break;
    case Bar::Bottom:
        r.height = drag.startExtent + moved;
        break;
    }
    return {p, r};
}

} // namespace CaptureGeometry
