#pragma once

#include "PageContext.h"
#include "PictureFiles.h"
#include "ReportPicture.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QPoint;
class QThread;

// The captured-image list and the report picture of the diagnosis page: the
// list's items and thumbnails, viewing, opening and removing them, and the
// one or two pictures on `诊断画板`, placed by a drag from the list or by
// files dropped from the desktop.
class PictureListController : public QObject {
    Q_OBJECT
public:
    explicit PictureListController(const PageContext &context, QObject *parent = nullptr);
    // Waits for files still being read (regular files of a bounded size only).
    ~PictureListController() override;

    // A grab's picture joins the list as its last item; its file at path is
    // still being written.
    void addGrabbedPicture(const QString &path, const QImage &picture);

    const QStringList &CapturedImagePaths() const { return m_capturedPaths; }
    const QList<QImage> &ThumbnailImageList() const { return m_thumbnails; }
    int SelectedImageIndex() const { return m_selectedIndex; }
    const ReportPicture &reportPicture() const { return m_report; }
    // x: the mouse's horizontal screen position; right of the window's left
    // edge + 733 a second picture goes right. False when it was no picture.
    bool PlacePicture(const QByteArray &picture, int screenX);
    // x counted in `诊断画板`.
    void RemovePictureAt(int x);
    void SetSinglePicture(const QByteArray &picture);
    void ClearPictures();
    // A new examination started by a grab keeps the board until the grab replaces it.
    void ForgetEarlierPicture() { m_report.ForgetEarlierPicture(); }
    // Shows the current item in the picture viewer.
    void ViewCurrentPicture();
    // The current item; the file too when deleteFile.
    void RemoveCurrentItem(bool deleteFile);
    // Every item; their files too when deleteFiles.
    void EmptyList(bool deleteFiles);
    // The drag from the list ends with the left button released at this screen position.
    void DropDragAt(const QPoint &screenPos);
    bool dragArmed() const { return m_dragArmed; }
    // Dropped, dragged and viewed pictures are read off the user-interface
    // thread; true while a read has not been handled yet.
    bool readingPictures() const { return !m_readers.isEmpty(); }

private:
    template <typename T> T *control(const QString &name) const;
    void setUpPictures();
    void updateReportSizes();
    void showReportPicture();
    void rebuildList();
    // Reads the files beside the window, then hands what was read to `done`
    // here; a file that was not read is said on the hint line.
    void readFiles(const QStringList &paths, std::function<void(const QList<QByteArray> &)> done);
    bool eventFilter(QObject *watched, QEvent *event) override;

    PageContext m_context;
    QStringList m_capturedPaths;
    QList<QImage> m_thumbnails;
    int m_selectedIndex = -1;
    ReportPicture m_report;
    bool m_dragArmed = false;
    bool m_dragging = false;
    QString m_dragPath;
    QList<QThread *> m_readers;
};
