#pragma once

#include "VideoDevice.h"
#include "VideoSource.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QSlider;

// "视频设备": which capture device to use (the first one unless the user
// picks another) and the picture controls the running device offers. The
// controls act at once; the device choice is the dialog's result.
class VideoSourceDialog : public QDialog {
    Q_OBJECT
public:
    VideoSourceDialog(const QList<VideoDevice> &devices, const QString &currentPath,
                      const QList<VideoSource::Control> &controls, std::function<void(const QString &, int)> setControl,
                      const QString &note, QWidget *parent = nullptr);

    QComboBox *deviceBox() const { return m_devices; }
    // The chosen device path; empty when there is none.
    QString selectedPath() const;
    QSlider *controlSlider(const QString &name) const;

private:
    QList<VideoDevice> m_deviceList;
    QComboBox *m_devices;
};
