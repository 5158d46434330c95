#pragma once

#include "VideoMode.h"

#include <QDialog>

class QListWidget;

// "视频格式": the modes the current device offers (size, pixel format, frame
// rate); the chosen one replaces the running mode.
class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    // note: shown instead of the list when the source offers no modes.
    VideoFormatDialog(const QList<VideoMode> &modes, const VideoMode &current, const QString &note,
                      QWidget *parent = nullptr);

    QListWidget *modeList() const { return m_list; }
    // The chosen mode; invalid (width 0) when nothing is chosen.
    VideoMode selectedMode() const;

private:
    QList<VideoMode> m_modes;
    QListWidget *m_list;
};
