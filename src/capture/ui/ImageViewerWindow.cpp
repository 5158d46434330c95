/*
 * Builds a top-level picture viewer from fixed child widgets, which it finds again by object name,
 * and fits the window to each picture it shows. showPicture decodes bytes the caller already read,
 * so no file is opened here. m_open records whether the viewer has been shown since it was last
 * closed; the close button and a window-manager close both reset it, so the next picture opens at
 * the corner again.
 */
#include "ImageViewerWindow.h"

#include "Canvas.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

ImageViewerWindow::ImageViewerWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"ImageViewerWindow"_s);
    setWindowTitle(u"图片"_s);
    move(50, 50);
    resize(640, 511);

    auto *caption = new QLabel(u"查看图片"_s, this);
    caption->setObjectName(u"标签1"_s);
    caption->setGeometry(8, 4, 80, 24);

    auto *close = new QToolButton(this);
    close->setObjectName(u"图形按钮1"_s);
    close->setGeometry(614, 5, 22, 22);
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    connect(close, &QToolButton::clicked, this, &ImageViewerWindow::closeViewer);

    auto *picture = new QLabel(this);
    // The object name is the key showPicture and closeViewer use to find the picture box again.
    picture->setObjectName(u"查看图片框"_s);
    picture->setProperty("pictureBox", true);
    picture->setGeometry(0, 31, 640, 480);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *measure = new Canvas(this);
    measure->setObjectName(u"查看画板"_s);
    measure->setGeometry(360, 8, 16, 16);
    measure->hide();
}

void ImageViewerWindow::showPicture(const QString &path, const QByteArray &content)
{
    // QBuffer lets QImageReader detect the format from the bytes alone, without a file name.
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader refuses sizes beyond Qt's allocation limit.
    QImage picture;
    // A file that is gone or no picture leaves the viewer as it is.
    if (!reader.read(&picture))
        return;
    // Example: an 800×600 picture makes the window 800×631, the 31 pixels being the caption strip
    // above the box, and puts the close button at x 774.
    const int pw = picture.width();
    const int ph = picture.height();
    m_path = path;
    if (!m_open) {
        move(0, 0);
        m_open = true;
    }
    auto *box = findChild<QLabel *>(u"查看图片框"_s);
    box->setGeometry(0, 31, pw, ph);
    box->setPixmap(QPixmap::fromImage(picture));
    resize(pw, ph + 31);
    findChild<QWidget *>(u"图形按钮1"_s)->move(pw - 26, 5);
    show();
    raise();
}

void ImageViewerWindow::closeViewer()
{
    m_path.clear();
    m_open = false;
    // Drops the shown pixmap as well as hiding, so the next view starts from an empty box.
    findChild<QLabel *>(u"查看图片框"_s)->clear();
    hide();
}

void ImageViewerWindow::closeEvent(QCloseEvent *event)
{
    m_path.clear();
    m_open = false;
    QWidget::closeEvent(event);
}
