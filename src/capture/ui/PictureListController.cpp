/*
 * Keeps the captured-image list in step with two parallel lists, the paths and the thumbnails, and
 * drives a ReportPicture that composes one or two pictures on the board canvas. Grabs arrive
 * through addGrabbedPicture; menus and buttons view, open, remove or clear rows, and every removal
 * rebuilds the whole widget from the two lists. An event filter on the list viewport runs a
 * hand-made drag that ends in DropDragAt, and the same filter takes file drops and double clicks
 * on the board. Every file read runs in a QThread, and readFiles hands its result back on this
 * object's thread.
 */
#include "PictureListController.h"

#include "Canvas.h"
#include "CanvasSizing.h"
#include "FileDialogs.h"
#include "FindControl.h"
#include "HintLine.h"
#include "ImageViewerWindow.h"
#include "PictureFiles.h"
#include "PictureFit.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Where `诊断画板` lies in the main window: a drag from the list counts only
// when released there.
constexpr int BoardLeft = 497;
// These are window coordinates: DropDragAt subtracts the window's origin before comparing, and the
// bounds are inclusive.
constexpr int BoardRight = 969;
constexpr int BoardTop = 75;
constexpr int BoardBottom = 275;
// Right of this column (from the window's left edge) a second picture goes right.
constexpr int SideColumn = 733;

QIcon listIcon(const QImage &thumbnail)
{
    // The image list treats white as transparent: the letterbox bands take the list's own background.
    QPixmap icon = QPixmap::fromImage(thumbnail);
    // MaskInColor masks only pixels that are exactly (255, 255, 255), so near-white content of the
    // picture stays visible.
    icon.setMask(icon.createMaskFromColor(QColor(255, 255, 255), Qt::MaskInColor));
    return QIcon(icon);
}

} // namespace

template <typename T> T *PictureListController::control(const QString &name) const
{
    // Each call looks the control up again by name; no control pointer is kept.
    return findControl<T>(m_context.window, name);
}

PictureListController::PictureListController(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    setObjectName(u"PictureListController"_s);
    // The controls are looked up and wired at once, so the window must already hold them when this
    // object is built.
    setUpPictures();
}

PictureListController::~PictureListController()
{
    // A thread leaves m_readers only in its finished handler, so each one still listed is waited
    // for and deleted here.
    for (QThread *reader : std::as_const(m_readers)) {
        reader->wait();
        delete reader;
    }
}

void PictureListController::readFiles(const QStringList &paths, std::function<void(const QList<QByteArray> &)> done)
{
    // The shared list is the one buffer both the thread and the finished handler see. The thread
    // appends in path order, so entry i belongs to paths.at(i), which names a failed file; done
    // gets only the files read without a problem, possibly none.
    auto read = std::make_shared<QList<PictureFiles::ReadFile>>();
    QThread *reader = QThread::create([paths, read] {
        for (const QString &path : paths)
            read->append(PictureFiles::readFile(path));
    });
    // `finished` comes once the reading is over, so `read` is whole here.
    connect(reader, &QThread::finished, this, [this, reader, paths, read, done = std::move(done)] {
        // Leaving m_readers is what makes readingPictures false again; deleteLater because the
        // thread object is still emitting finished.
        m_readers.removeOne(reader);
        reader->deleteLater();
        QList<QByteArray> pictures;
        for (qsizetype i = 0; i < read->size(); ++i) {
            const PictureFiles::ReadFile &file = read->at(i);
            if (file.problem == PictureFiles::ReadFile::None)
                pictures.append(file.bytes);
            else
                m_context.hint->show(PictureFiles::problemText(paths.at(i), file.problem));
        }
        done(pictures);
    });
    // Listed before start, so readingPictures is true as soon as this returns.
    m_readers.append(reader);
    reader->start();
}

void PictureListController::addGrabbedPicture(const QString &path, const QImage &picture)
{
    // Path and thumbnail are appended together so index i of both lists describes the same item;
    // the item also keeps its path under Qt::UserRole, and the thumbnail is shown on 图片组画板1 too.
    m_capturedPaths.append(path);
    const QImage thumbnail = PictureFit::thumbnail(picture);
    control<Canvas>(u"图片组画板1"_s)->setImage(thumbnail);
    m_thumbnails.append(thumbnail);
    auto *list = control<QListWidget>(u"截图超级列表框"_s);
    list->addItem(new QListWidgetItem(listIcon(thumbnail), PictureFiles::listItemText(path)));
    list->item(list->count() - 1)->setData(Qt::UserRole, path);
}

void PictureListController::setUpPictures()
{
    auto *list = control<QListWidget>(u"截图超级列表框"_s);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // m_selectedIndex follows the current row and is -1 when there is none; each change also
        // puts the usage hint on the hint line.
        m_selectedIndex = row;
        m_context.hint->show(
            u"图片列表中的图片可以直接拖放到诊断图片框中。双击图片列表框中某图片，可展开浏览该图片。"_s);
    });
    list->viewport()->installEventFilter(this);
    auto *listMenu = control<QMenu>(u"图片列表右键"_s);
    connect(listMenu->findChild<QAction *>(u"查看图片"_s), &QAction::triggered, this,
            &PictureListController::ViewCurrentPicture);
    connect(listMenu->findChild<QAction *>(u"打开方式"_s), &QAction::triggered, this, [this] {
        // Does nothing without a valid selection or when the dialog is cancelled; the chosen
        // program runs detached, so it outlives this window.
        if (m_selectedIndex < 0 || m_selectedIndex >= m_capturedPaths.size())
            return;
        // Programs on this system carry no extension; they are looked for
        // where the system keeps them.
        const QString program =
            m_context.files->openFile(m_context.window, u"选择程序"_s, u"/usr/bin"_s, u"程序 (*)"_s);
        // The path is one argument of its own: no shell ever parses it.
        if (!program.isEmpty())
            QProcess::startDetached(program, {m_capturedPaths.at(m_selectedIndex)});
    });
    connect(list, &QListWidget::itemDoubleClicked, this, &PictureListController::ViewCurrentPicture);
    connect(listMenu->findChild<QAction *>(u"删此项不删文件"_s), &QAction::triggered, this,
            [this] { RemoveCurrentItem(false); });
    connect(listMenu->findChild<QAction *>(u"删此项且删文件"_s), &QAction::triggered, this,
            [this] { RemoveCurrentItem(true); });
    connect(control<QPushButton>(u"清空不删除按钮"_s), &QPushButton::clicked, this, [this] { EmptyList(false); });
    connect(control<QPushButton>(u"清空且删除按钮"_s), &QPushButton::clicked, this, [this] { EmptyList(true); });
    auto *board = control<Canvas>(u"诊断画板"_s);
    // Accepts external file drops; a drag from the list is no Qt drag but a mouse grab handled in
    // eventFilter.
    board->setAcceptDrops(true);
    board->installEventFilter(this);
    connect(control<QMenu>(u"图片框右键"_s)->findChild<QAction *>(u"清空图片"_s), &QAction::triggered, this,
            &PictureListController::ClearPictures);
}

bool PictureListController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        // Paints and the like pass without looking up the controls.
        return QObject::eventFilter(watched, event);
    }
    auto *list = control<QListWidget>(u"截图超级列表框"_s);
    auto *board = control<Canvas>(u"诊断画板"_s);
    // List-viewport events always return false, so the list still does its own selection and
    // double clicks; board drag events are consumed.
    if (watched == list->viewport()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                // The filter sees the press before the list makes the item under it current.
                const int row = list->indexAt(mouse->position().toPoint()).row();
                // A press on empty space falls back to the current selection: with row 2 current,
                // a press below the last item arms a drag of path 2.
                const int index = row >= 0 ? row : m_selectedIndex;
                m_dragArmed = index >= 0 && index < m_capturedPaths.size();
                m_dragPath = m_dragArmed ? m_capturedPaths.at(index) : QString();
            } else if (mouse->button() == Qt::RightButton && m_selectedIndex != -1) {
                control<QMenu>(u"图片列表右键"_s)->popup(mouse->globalPosition().toPoint());
                list->setFocus();
            }
            break;
        case QEvent::MouseMove:
            // Only the first move after an armed press starts the drag; later moves change
            // nothing, since the drop point is read at release.
            if (m_dragArmed && !m_dragging) {
                // The grab sends the release to the list wherever the mouse is.
                m_dragging = true;
                list->viewport()->grabMouse();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton) {
                if (m_dragging)
                    DropDragAt(mouse->globalPosition().toPoint());
                // Cleared here as well, so a release without any drag also disarms.
                m_dragArmed = false;
                m_dragging = false;
                m_dragPath.clear();
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == board) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Only drags carrying URLs are accepted, but the event is consumed either way.
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // Converted to a screen x, the same reference DropDragAt passes, because PlacePicture
            // compares it with the window's left edge; each file read is placed with this one x.
            const int x = board->mapToGlobal(drop->position().toPoint()).x();
            QStringList paths;
            for (const QUrl &url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            readFiles(paths, [this, x](const QList<QByteArray> &pictures) {
                for (const QByteArray &picture : pictures)
                    PlacePicture(picture, x);
            });
            drop->acceptProposedAction();
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // Removal takes x in board coordinates, unlike placement, which takes a screen x.
            RemovePictureAt(static_cast<QMouseEvent *>(event)->position().toPoint().x());
            return true;
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton)
                control<QMenu>(u"图片框右键"_s)->popup(mouse->globalPosition().toPoint());
            return false;
        }
        default:
            return false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PictureListController::DropDragAt(const QPoint &screenPos)
{
    const QPoint origin = m_context.window->geometry().topLeft();
    const QString path = m_dragPath;
    // The state is cleared and the grab released before the bounds check, so a release outside the
    // board still ends the drag.
    m_dragArmed = false;
    m_dragging = false;
    m_dragPath.clear();
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // Example: with the window at (100, 50), a release at screen (700, 200) gives (600, 150),
    // inside 497..969 by 75..275, so the file is read and placed.
    const int x = screenPos.x() - origin.x();
    const int y = screenPos.y() - origin.y();
    if (path.isEmpty() || x < BoardLeft || x > BoardRight || y < BoardTop || y > BoardBottom)
        return;
    const int screenX = screenPos.x();
    readFiles({path}, [this, screenX](const QList<QByteArray> &pictures) {
        for (const QByteArray &picture : pictures)
            PlacePicture(picture, screenX);
    });
}

void PictureListController::updateReportSizes()
{
    // The canvases follow the device picture; before the first measurement
    // they still hold their design sizes, which do not fit each other.
    SizePreviewCanvas(m_context.window);
    SizeMergeCanvas(m_context.window);
    m_report.setSizes(control<Canvas>(u"模拟诊断画板"_s)->size(), control<Canvas>(u"合并图片画板"_s)->size());
}

void PictureListController::showReportPicture()
{
    auto *preview = control<Canvas>(u"模拟诊断画板"_s);
    auto *board = control<Canvas>(u"诊断画板"_s);
    // With no preview, both canvases are set to an empty image.
    if (m_report.preview().isNull()) {
        preview->setCanvasSize(preview->width(), preview->height());
        preview->setImage(QImage());
        board->setImage(QImage());
        return;
    }
    preview->setImage(m_report.preview());
    board->setImage(m_report.preview());
}

bool PictureListController::PlacePicture(const QByteArray &picture, int screenX)
{
    updateReportSizes();
    // Example: a window left edge at 100 puts the column at screen x 833; a drop at 834 sends a
    // second picture right, one at 833 or less sends it left. Nothing is redrawn when
    // ReportPicture refuses the bytes.
    const bool goesRight = screenX > m_context.window->geometry().left() + SideColumn;
    if (!m_report.PlacePicture(picture, goesRight))
        return false;
    showReportPicture();
    return true;
}

void PictureListController::RemovePictureAt(int x)
{
    updateReportSizes();
    // ReportPicture gets x and half the board's width and decides what goes; the canvases are then
    // redrawn from its preview.
    m_report.RemovePictureAt(x, control<Canvas>(u"诊断画板"_s)->width() / 2);
    showReportPicture();
}

void PictureListController::SetSinglePicture(const QByteArray &picture)
{
    updateReportSizes();
    m_report.SetSinglePicture(picture);
    showReportPicture();
}

void PictureListController::ClearPictures()
{
    m_report.ClearPictures();
    showReportPicture();
}

void PictureListController::rebuildList()
{
    auto *list = control<QListWidget>(u"截图超级列表框"_s);
    // Signals are blocked while refilling, so currentRowChanged does not fire per item;
    // m_selectedIndex is therefore reset by hand below. value(i) yields a null thumbnail when the
    // thumbnails are fewer than the paths.
    const QSignalBlocker block(list);
    list->clear();
    for (qsizetype i = 0; i < m_capturedPaths.size(); ++i) {
        auto *item =
            new QListWidgetItem(listIcon(m_thumbnails.value(i)), PictureFiles::listItemText(m_capturedPaths[i]));
        item->setData(Qt::UserRole, m_capturedPaths[i]);
        list->addItem(item);
    }
    list->setCurrentRow(-1);
    m_selectedIndex = -1;
}

void PictureListController::RemoveCurrentItem(bool deleteFile)
{
    const int k = m_selectedIndex;
    // No selection or an index out of range does nothing; the thumbnail removal is bounds-checked
    // on its own because the two lists may differ in length.
    if (k < 0 || k >= m_capturedPaths.size())
        return;
    if (deleteFile)
        QFile::remove(m_capturedPaths.at(k)); // a file already gone is not reported
    m_capturedPaths.removeAt(k);
    if (k < m_thumbnails.size())
        m_thumbnails.removeAt(k);
    rebuildList();
}

void PictureListController::EmptyList(bool deleteFiles)
{
    // File removals ignore failure; both lists are cleared afterwards in any case.
    if (deleteFiles)
        for (const QString &path : std::as_const(m_capturedPaths))
            QFile::remove(path);
    m_capturedPaths.clear();
    m_thumbnails.clear();
    rebuildList();
}

void PictureListController::ViewCurrentPicture()
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_capturedPaths.size())
        return;
    // The path is copied before the read, so later list changes do not change what the viewer
    // gets. The first ImageViewerWindow among the top-level widgets shows it; nothing happens when
    // there is none or the file could not be read.
    const QString path = m_capturedPaths.at(m_selectedIndex);
    readFiles({path}, [path](const QList<QByteArray> &pictures) {
        if (pictures.isEmpty())
            return;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<ImageViewerWindow *>(top)) {
                viewer->showPicture(path, pictures.first());
                return;
            }
    });
}
