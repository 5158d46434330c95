#pragma once

#include <QList>
#include <QString>

// One picture format a capture device offers: size, pixel format and frame
// rate. MJPEG modes carry the format "MJPG"; raw modes their GStreamer format
// name ("YUY2", "NV12", ...).
struct VideoMode {
    QString format;
    int width = 0;
    int height = 0;
    int fpsNumerator = 0;
    int fpsDenominator = 1;

    bool isMjpeg() const;
    double framesPerSecond() const;
    // Caps that make the device deliver exactly this mode.
    QString capsString() const;
    // What the format dialog shows, e.g. "1280 x 720  MJPG  30 帧/秒".
    QString displayText() const;
    // Compact text for the settings file, e.g. "MJPG 1280x720 30/1".
    QString key() const;
    static VideoMode fromKey(const QString &key);

    bool operator==(const VideoMode &other) const = default;
};

// Expands the caps a device reports into single modes: lists become one mode
// per value, ranges of sizes are left out (capture cards report fixed sizes)
// and a frame-rate range gives its highest rate. Structures other than raw
// video and JPEG are ignored; a text that does not parse gives no modes.
// Sorted largest picture first, then MJPEG before raw, then highest rate.
QList<VideoMode> parseCapsModes(const QString &caps);

// The mode a device starts in: the largest picture size; at that size MJPEG
// where offered (a USB card cannot carry large raw frames at full rate), then
// the highest frame rate. An empty list gives an invalid mode (width 0).
VideoMode chooseDefaultMode(const QList<VideoMode> &modes);
