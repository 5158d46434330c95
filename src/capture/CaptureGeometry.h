#pragma once

#include "CaptureRegion.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// The capture region and its bars, as pure geometry. The region is in the
// coordinates of the video group; the live picture covers (8, 14) 444 x 343
// there. Every quotient is taken in floating point and truncated toward zero.
namespace CaptureGeometry {

using Region = ::CaptureRegion;

// The live picture inside the video group.
inline constexpr int kPictureLeft = 8;
inline constexpr int kPictureTop = 14;
inline constexpr int kPictureWidth = 444;
inline constexpr int kPictureHeight = 343;

// The part of a device picture of size W x H that the region keeps.
QRect cropRect(QSize devicePicture, const Region &region);

// Size of the region canvas: the region scaled from screen to device pixels.
QSize regionCanvasSize(QSize devicePicture, const Region &region);

enum class Bar { Top, Left, Bottom, Right };

// Position of a bar on the diagnosis page along the axis it moves on (y for
// the top and bottom bars, x for the left and right ones).
int barPosition(Bar bar, const Region &region);

// A drag in progress: the bar's position and the mouse position at the press,
// and the region's width (left, right) or height (top, bottom) at that moment.
struct Drag {
    Bar bar = Bar::Left;
    int startPosition = 0;
    int startMouse = 0;
    int startExtent = 0;
};

Drag beginDrag(Bar bar, int mouse, const Region &region);

struct DragResult {
    int position;  // where the bar now stands
    Region region; // the region following the bar
};

// The bar follows the mouse within its limits; the opposite edge stays.
DragResult followMouse(const Drag &drag, int mouse, const Region &region);

} // namespace CaptureGeometry
