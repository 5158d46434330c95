#pragma once

#include <QWidget>

// The picture viewer: a small window that shows one grabbed picture.
class ImageViewerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageViewerWindow(QWidget *parent = nullptr);
};
