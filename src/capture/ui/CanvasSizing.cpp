/*
 * Sizes three canvases of the main window from the canvas named `设备原始图片画板`, each looked up by
 * object name through findControl. Every height is taken from the device canvas or scaled from it,
 * and every width comes from another control's aspect or from the capture region. Each quotient is
 * worked out in double and then cut toward zero.
 */
#include "CanvasSizing.h"

#include "Canvas.h"
#include "FindControl.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Cuts toward zero rather than rounding, so 639.9 gives 639 and -0.5 gives 0.
int truncated(double v)
{
    return static_cast<int>(v);
}

} // namespace

void SizePreviewCanvas(QWidget *window)
{
    const auto *device = findControl<Canvas>(window, u"设备原始图片画板"_s);
    const auto *report = findControl<Canvas>(window, u"诊断画板"_s);
    auto *preview = findControl<Canvas>(window, u"模拟诊断画板"_s);
    const double h = device->height();
    // For example, a report canvas of 800x600 and a device height of 480 give 800 / 600 * 480 =
    // 640, so the canvas becomes 640x480.
    preview->setCanvasSize(truncated(double(report->width()) / report->height() * h), truncated(h));
}

void SizeRegionCanvas(QWidget *window, const CaptureRegion &captureRegion)
{
    const auto *device = findControl<Canvas>(window, u"设备原始图片画板"_s);
    const auto *video = findControl<QLabel>(window, u"视频标签"_s);
    auto *region = findControl<Canvas>(window, u"截图画板"_s);
    const int regionWidth = captureRegion.width;
    const int regionHeight = captureRegion.height;
    // For example, a device canvas of 1920x1080, a video label of 640x360 and a region of 320x180
    // give 1920 * 320 / 640 = 960 and 1080 * 180 / 360 = 540.
    region->setCanvasSize(truncated(double(device->width()) * regionWidth / video->width()),
                          truncated(double(device->height()) * regionHeight / video->height()));
}

void SizeMergeCanvas(QWidget *window)
{
    const auto *device = findControl<Canvas>(window, u"设备原始图片画板"_s);
    const auto *report = findControl<Canvas>(window, u"诊断画板"_s);
    auto *merge = findControl<Canvas>(window, u"合并图片画板"_s);
    const double h = device->height();
    // The 2 is taken off the width before halving. For example, a report of 802x600 and a device
    // height of 480 give (802 - 2) / 2 / 600 * 480 = 320, so the canvas becomes 320x480.
    merge->setCanvasSize(truncated((report->width() - 2.0) / 2.0 / report->height() * h), truncated(h));
}
