/*
 * Keeps the bytes of up to two picture files in an earlier and a later slot, with a layout that
 * says which side the later one sits on. Every change calls compose, which decodes the slots again
 * and redraws the preview. Placing a picture shifts later into earlier. Removing by click position
 * empties the clicked side.
 */
#include "ReportPicture.h"

#include "PictureFit.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

ReportPicture::ReportPicture(QSize previewSize, QSize halfSize) : m_previewSize(previewSize), m_halfSize(halfSize)
{}

void ReportPicture::setSizes(QSize previewSize, QSize halfSize)
{
    m_previewSize = previewSize;
    m_halfSize = halfSize;
    compose();
}

QImage ReportPicture::decode(const QByteArray &content)
{
    if (content.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's claim is checked before decoding: a forged size must not
    // cost memory. Qt's own allocation limit backs this up inside read().
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        // The check assumes 4 bytes per pixel. Example: a claimed 20000×20000 is 1.6e9 bytes,
        // which a 256 MB limit (268435456 bytes) refuses.
        const qint64 bytes = qint64(claimed.width()) * claimed.height() * 4;
        const int limitMb = QImageReader::allocationLimit();
        if (limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024)
            return QImage();
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

bool ReportPicture::PlacePicture(const QByteArray &picture, bool newGoesRight)
{
    if (decode(picture).isNull())
        return false;
    // The old earlier picture is dropped. Layout becomes Single when this is the first picture.
    m_earlier = m_later;
    m_later = picture;
    if (m_earlier.isEmpty())
        m_layout = Layout::Single;
    else
        m_layout = newGoesRight ? Layout::EarlierLeft : Layout::LaterLeft;
    compose();
    return true;
}

void ReportPicture::RemovePictureAt(int x, int middle)
{
    // With only one picture, any click clears it, even a click on the middle column.
    if (m_earlier.isEmpty()) {
        m_later.clear();
        m_layout = Layout::Single;
        compose();
        return;
    }
    // With two pictures, a click exactly on the middle column removes neither.
    if (x == middle)
        return;
    const bool left = x < middle;
    const bool laterOnClickedSide =
        (m_layout == Layout::LaterLeft && left) || (m_layout == Layout::EarlierLeft && !left);
    // Example: in LaterLeft, a left click removes the later picture, and the earlier one moves
    // into the later slot to stay shown.
    if (laterOnClickedSide)
        m_later = m_earlier;
    m_earlier.clear();
    m_layout = Layout::Single;
    compose();
}

void ReportPicture::SetSinglePicture(const QByteArray &picture)
{
    m_earlier.clear();
    m_later = picture;
    m_layout = Layout::Single;
    compose();
}

void ReportPicture::ClearPictures()
{
    m_earlier.clear();
    m_later.clear();
    m_layout = Layout::Single;
    compose();
}

void ReportPicture::compose()
{
    // With no later picture, or no preview size, the preview is null.
    if (m_later.isEmpty() || m_previewSize.isEmpty()) {
        m_preview = QImage();
        return;
    }
    m_preview = QImage(m_previewSize, QImage::Format_RGB32);
    // An empty half size falls back to showing only the later picture, filling the whole preview.
    if (m_layout == Layout::Single || m_halfSize.isEmpty()) {
        PictureFit::fitPicture(m_preview, decode(m_later));
        return;
    }
    m_preview.fill(Qt::white);
    const QByteArray &left = m_layout == Layout::EarlierLeft ? m_earlier : m_later;
    const QByteArray &right = m_layout == Layout::EarlierLeft ? m_later : m_earlier;
    QImage half(m_halfSize, QImage::Format_RGB32);
    QPainter painter(&m_preview);
    PictureFit::fitPicture(half, decode(left));
    painter.drawImage(0, 0, half);
    PictureFit::fitPicture(half, decode(right));
    painter.drawImage(m_preview.width() - half.width() + 1, 0, half);
}
