#pragma once

#include "SettingsStore.h"

class QWidget;

// Size the hidden canvases of the main window from the device picture
// (`设备原始图片画板`); quotients in floating point, truncated toward zero.

// The full-size report picture: the device's height, the on-screen report picture's aspect.
void SizePreviewCanvas(QWidget *window);
// The capture region scaled from screen to device pixels.
void SizeRegionCanvas(QWidget *window, const CaptureRegion &region);
// One half of a two-picture report picture.
void SizeMergeCanvas(QWidget *window);
