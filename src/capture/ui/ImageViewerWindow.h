#pragma once

#include <QString>
#include <QWidget>

// The picture viewer: a small window that shows one grabbed picture, sized
// to it. A second view replaces the picture in the same window.
class ImageViewerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImageViewerWindow(QWidget *parent = nullptr);

    // Shows the picture of the file at path, read beforehand (content).
    // Opens at the screen's top-left corner when closed, else comes to the front.
    void showPicture(const QString &path, const QByteArray &content);
    const QString &path() const { return m_path; }
    bool isOpen() const { return m_open; }

protected:
    // Closed by the window manager: the next view opens it at the corner again.
    void closeEvent(QCloseEvent *event) override;

private:
    void closeViewer();

    QString m_path;
    bool m_open = false;
};
