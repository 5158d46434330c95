#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The report picture: at most two pictures side by side at device
// resolution. Each slot keeps the complete content of a picture file, so the
// record files what the doctor placed, not a re-encoded copy.
class ReportPicture {
public:
    enum class Layout { Single, EarlierLeft, LaterLeft };

    // previewSize: the whole report picture; halfSize: one half of a two-picture report.
    ReportPicture(QSize previewSize = QSize(), QSize halfSize = QSize());
    void setSizes(QSize previewSize, QSize halfSize);

    // A new picture; with two, it goes right when newGoesRight, else left, and
    // the picture placed first is pushed out. Content that is not a readable
    // picture changes nothing and returns false: a stray file must not push
    // out a picture the doctor chose.
    bool PlacePicture(const QByteArray &picture, bool newGoesRight);
    // x counted from the left of a board whose middle column is `middle`.
    void RemovePictureAt(int x, int middle);
    void SetSinglePicture(const QByteArray &picture);
    void ClearPictures();
    // Empties only the older slot; what is shown stays until the next change.
    void ForgetEarlierPicture() { m_earlier.clear(); }

    const QByteArray &EarlierPicture() const { return m_earlier; }
    const QByteArray &LaterPicture() const { return m_later; }
    Layout PictureLayout() const { return m_layout; }
    // The report picture at device resolution; null when it holds nothing.
    const QImage &preview() const { return m_preview; }

    // File content as a picture; null for anything that is not a readable
    // picture. Sizes beyond Qt's image allocation limit are refused by the
    // reader before any pixel memory is taken.
    static QImage decode(const QByteArray &content);

private:
    void compose();

    QSize m_previewSize;
    QSize m_halfSize;
    QByteArray m_earlier;
    QByteArray m_later;
    Layout m_layout = Layout::Single;
    QImage m_preview;
};
