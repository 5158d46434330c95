#pragma once

#include "VideoMode.h"

#include <QList>
#include <QString>

// A video capture device as GstDeviceMonitor reports it.
struct VideoDevice {
    QString name; // what the source dialog shows
    QString path; // "/dev/video0"
    QString caps; // the device's caps as text
    QList<VideoMode> modes;
};

// The capture devices present now, in the monitor's order; the first one is
// "driver 0". Only devices with a device path (V4L2) are listed, since the
// pipeline opens them by path.
QList<VideoDevice> listVideoDevices();
