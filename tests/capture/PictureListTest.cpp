/*
 * Drives the capture window through a CaptureFixture to test the list of captured pictures. It
 * covers grabbing frames into the list, pressing and dragging items onto the report board,
 * dropping outside files on the board, removing and deleting entries, opening a picture with a
 * chosen program, and viewing it. Most slots start the fixture with a live test source, activate
 * it, log in and grab pictures that the PictureWriter saves in the background. Picture reads
 * finish later, so checks first wait until readingPictures is false. Widgets and menu actions are
 * found by object name.
 */
#include "Canvas.h"
#include "CaptureController.h"
#include "CaptureFixture.h"
#include "FileDialogs.h"
#include "ImageViewerWindow.h"
#include "PictureFiles.h"
#include "PictureFit.h"
#include "PictureListController.h"
#include "PictureWriter.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Snow changes from frame to frame, so successive grabs give different thumbnails. The removal
// test relies on that.
const QString kSnow = u"videotestsrc pattern=snow is-live=true ! video/x-raw,width=640,height=480"_s;

// Answers the open-file dialog with one program and remembers what it was asked.
class ChosenProgram : public FileDialogs {
public:
    // Records the dialog title in asked and returns program, so an empty program acts like a
    // cancelled dialog.
    QString openFile(QWidget *, const QString &title, const QString &, const QString &) override
    {
        asked = title;
        return program;
    }
    QString program;
    QString asked;
};

} // namespace

// The captured-image list, dragging from it onto the report picture and the viewer.
class PictureListTest : public QObject {
    Q_OBJECT

private:
    // Grabs n pictures, each from a newer frame and a second later, all on disk.
    static void grab(CaptureFixture &f, int n)
    {
        for (int i = 0; i < n; ++i) {
            // Waiting for framesShown to pass its earlier count makes each grab come from a newer
            // frame. The fixture clock is then moved on a second, so successive grabs carry
            // distinct times.
            const quint64 shown = f.controller->framesShown();
            QTRY_VERIFY_WITH_TIMEOUT(f.controller->framesShown() > shown, 10000);
            f.clock->time = f.clock->time.addSecs(1);
            QVERIFY(!f.controller->GrabImage().isNull());
        }
        // waitForDone makes the callers' file checks see every grabbed file on disk.
        f.controller->pictureWriter().waitForDone();
    }
    static QListWidget *list(CaptureFixture &f) { return f.named<QListWidget>(u"截图超级列表框"_s); }
    static QAction *listAction(CaptureFixture &f, const QString &text)
    {
        // Context-menu actions are looked up by object name among the menu's children.
        return f.named<QMenu>(u"图片列表右键"_s)->findChild<QAction *>(text);
    }
    static QPoint itemCentre(CaptureFixture &f, int row)
    {
        // visualItemRect is in viewport coordinates, so the centre can go straight to mouse events
        // on the viewport.
        return list(f)->visualItemRect(list(f)->item(row)).center();
    }

private slots:
    // A press where no item lies must not arm a drag. This holds before any picture exists and
    // again after the list is cleared; SelectedImageIndex of -1 shows nothing is selected.
    void pressingTheEmptyListArmsNothing()
    {
        CaptureFixture f(kSnow);
        f.activate();
        f.logIn();
        QCOMPARE(f.pictures->SelectedImageIndex(), -1);
        QTest::mousePress(list(f)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!f.pictures->dragArmed());
        QTest::mouseRelease(list(f)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));

        grab(f, 1);
        // This button empties the list without deleting files, so the press at the former first
        // item's place now hits nothing.
        f.named<QPushButton>(u"清空不删除按钮"_s)->click();
        QCOMPARE(f.pictures->SelectedImageIndex(), -1);
        QTest::mousePress(list(f)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!f.pictures->dragArmed());
        QTest::mouseRelease(list(f)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    }

    void dragPlacesOnlyOverTheBoard_data()
    {
        QTest::addColumn<QPoint>("release"); // in the main window
        QTest::addColumn<bool>("placed");
        // The rows bracket the board's edges: x 497 is still on it and x 496 is not, and y 276 is
        // below it.
        QTest::newRow("over the board") << QPoint(600, 150) << true;
        QTest::newRow("left edge of the board") << QPoint(497, 75) << true;
        QTest::newRow("left of the board") << QPoint(496, 150) << false;
        QTest::newRow("below the board") << QPoint(600, 276) << false;
        QTest::newRow("over the list") << QPoint(100, 400) << false;
    }
    void dragPlacesOnlyOverTheBoard()
    {
        QFETCH(QPoint, release);
        QFETCH(bool, placed);
        CaptureFixture f(kSnow);
        f.activate();
        f.logIn();
        grab(f, 1);
        const QPoint item = itemCentre(f, 0);
        QTest::mousePress(list(f)->viewport(), Qt::LeftButton, {}, item);
        QCOMPARE(f.pictures->SelectedImageIndex(), 0);
        QVERIFY(f.pictures->dragArmed());
        // A small move after the armed press turns it into a drag.
        QTest::mouseMove(list(f)->viewport(), item + QPoint(5, 0));
        // The list holds the mouse while dragging: the release comes to it wherever it is.
        auto *viewport = list(f)->viewport();
        // The release point is mapped from window coordinates to global coordinates and then into
        // the viewport, because the viewport receives the release.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->mapFromGlobal(f.window->mapToGlobal(release)));
        QVERIFY(!f.pictures->dragArmed());
        QTRY_VERIFY(!f.pictures->readingPictures());
        // Placement shows both in the report's later picture and in whether the board canvas holds
        // an image.
        QCOMPARE(!f.pictures->reportPicture().LaterPicture().isEmpty(), placed);
        QCOMPARE(f.named<Canvas>(u"诊断画板"_s)->image().isNull(), !placed);
        if (placed) {
            QFile file(f.pictures->CapturedImagePaths().at(0));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // When placed, the stored bytes equal the captured file's bytes, so the file is used
            // as saved rather than re-encoded.
            QCOMPARE(f.pictures->reportPicture().LaterPicture(), file.readAll());
        }
    }

    void filesDroppedFromOutsideArePlaced()
    {
        // The empty source means no camera; only the board is exercised.
        CaptureFixture f{QString()};
        f.logIn(); // drops reach only an enabled page
        auto *board = f.named<Canvas>(u"诊断画板"_s);
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage blue = red;
        blue.fill(Qt::blue);
        // A space in the file name checks that local-file URLs with spaces still resolve.
        const QString a = QDir(f.desktop.path()).filePath(u"a 1.png"_s);
        const QString b = QDir(f.desktop.path()).filePath(u"b.jpg"_s);
        const QString text = QDir(f.desktop.path()).filePath(u"说明.txt"_s);
        QVERIFY(red.save(a) && blue.save(b));
        QFile note(text);
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("不是图片") > 0);
        note.close();

        // Sends an enter and then a drop at x, y 90 to the board, then waits for the reads to
        // finish.
        auto drop = [&](const QStringList &paths, int x) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString &path : paths)
                urls.append(QUrl::fromLocalFile(path));
            data.setUrls(urls);
            // A drop goes to the widget that accepted the drag's entry.
            QDragEnterEvent enter(QPoint(x, 90), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(board, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(x, 90), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(board, &event);
            QTRY_VERIFY(!f.pictures->readingPictures());
        };
        drop({a}, 10);
        QCOMPARE(f.pictures->reportPicture().LaterPicture(), TestSupport::readFile(a));
        // The second on the right half of the board goes right.
        drop({text, b}, 400);
        QCOMPARE(f.pictures->reportPicture().EarlierPicture(), TestSupport::readFile(a));
        QCOMPARE(f.pictures->reportPicture().PictureLayout(), ReportPicture::Layout::EarlierLeft);
        const QImage shown = f.named<Canvas>(u"模拟诊断画板"_s)->image();
        // Samples at a quarter and three quarters of the preview's width expect red on the left
        // and blue on the right.
        QVERIFY(shown.pixelColor(shown.width() / 4, shown.height() / 2).red() > 200);
        QVERIFY(shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2).blue() > 200);
        QVERIFY(f.messages->shown.isEmpty());

        // Double-clicking the left one leaves the right one single and centred.
        QTest::mouseDClick(board, Qt::LeftButton, {}, QPoint(50, 90));
        QCOMPARE(f.pictures->reportPicture().PictureLayout(), ReportPicture::Layout::Single);
        QCOMPARE(f.pictures->reportPicture().LaterPicture(), TestSupport::readFile(b));
        const QImage single = f.named<Canvas>(u"模拟诊断画板"_s)->image();
        QVERIFY(single.pixelColor(single.width() / 2, single.height() / 2).blue() > 200);
        // A white pixel at the far left shows the single picture is centred with margins around
        // it.
        QCOMPARE(single.pixelColor(2, single.height() / 2), QColor(Qt::white));
    }

    // Paths and thumbnails are kept as parallel lists. Removing row 1 must drop the same index
    // from both lists and from the list widget, keep the file on disk and clear the selection.
    void removingTheSecondOfThreeKeepsThumbnailsMatched()
    {
        CaptureFixture f(kSnow);
        f.activate();
        f.logIn();
        grab(f, 3);
        const QStringList paths = f.pictures->CapturedImagePaths();
        const QList<QImage> thumbs = f.pictures->ThumbnailImageList();
        QVERIFY(thumbs.at(0) != thumbs.at(2)); // the snow differs from frame to frame
        list(f)->setCurrentRow(1);
        QCOMPARE(f.pictures->SelectedImageIndex(), 1);
        // Selecting a row shows this hint text in the label.
        QCOMPARE(f.named<QLabel>(u"提示透明标签"_s)->text(),
                 u"图片列表中的图片可以直接拖放到诊断图片框中。双击图片列表框中某图片，可展开浏览该图片。"_s);
        listAction(f, u"删此项不删文件"_s)->trigger();

        QCOMPARE(f.pictures->CapturedImagePaths(), (QStringList{paths.at(0), paths.at(2)}));
        QCOMPARE(f.pictures->ThumbnailImageList(), (QList<QImage>{thumbs.at(0), thumbs.at(2)}));
        QCOMPARE(list(f)->count(), 2);
        QCOMPARE(list(f)->item(1)->text(), PictureFiles::listItemText(paths.at(2)));
        QCOMPARE(f.pictures->SelectedImageIndex(), -1);
        QVERIFY(QFile::exists(paths.at(1)));

        list(f)->setCurrentRow(0);
        // This action also deletes the file, and only row 0 goes from the lists.
        listAction(f, u"删此项且删文件"_s)->trigger();
        QVERIFY(!QFile::exists(paths.at(0)));
        QCOMPARE(f.pictures->CapturedImagePaths(), QStringList{paths.at(2)});
        QCOMPARE(f.pictures->ThumbnailImageList(), QList<QImage>{thumbs.at(2)});
    }

    // Emptying with deletion removes only the listed files. An unlisted BMP in the same folder and
    // the folder's note both survive.
    void emptyingAndDeletingRemovesExactlyTheListedFiles()
    {
        CaptureFixture f(kSnow);
        f.activate();
        f.logIn();
        grab(f, 2);
        const QString folder = PictureFiles::imageFolder(f.desktop.path());
        const QString unlisted = QDir(folder).filePath(u"2009-1-1 8-0-0.bmp"_s);
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(unlisted, "BMP"));
        const QStringList paths = f.pictures->CapturedImagePaths();
        f.named<QPushButton>(u"清空且删除按钮"_s)->click();
        QCOMPARE(list(f)->count(), 0);
        QVERIFY(f.pictures->CapturedImagePaths().isEmpty());
        QVERIFY(f.pictures->ThumbnailImageList().isEmpty());
        QCOMPARE(f.pictures->SelectedImageIndex(), -1);
        for (const QString &path : paths)
            QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(unlisted));
        QVERIFY(QFile::exists(QDir(folder).filePath(u"说明.txt"_s)));
    }

    void openWithPassesThePathAsOneArgument()
    {
        CaptureFixture f(kSnow);
        auto chosen = std::make_shared<ChosenProgram>();
        // The dialogs are replaced before open, so the window asks ChosenProgram for the program.
        f.files = chosen;
        f.open();
        f.activate();
        f.logIn();
        grab(f, 1);
        // The program writes its argument count and first argument; a shell
        // would split the path at its space and run the part after ';'.
        QTemporaryDir scratch;
        const QString out = scratch.filePath(u"args.txt"_s);
        const QString program = scratch.filePath(u"show-args"_s);
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes to a .tmp file and renames it when done, so the polling below never
        // reads a half-written result.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out.toUtf8() + ".tmp' && mv '" + out.toUtf8() +
                      ".tmp' '" + out.toUtf8() + "'\n"));
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        chosen->program = program;

        list(f)->setCurrentRow(0);
        listAction(f, u"打开方式"_s)->trigger();
        // The program is asked for under this title.
        QCOMPARE(chosen->asked, u"选择程序"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        const QString path = f.pictures->CapturedImagePaths().at(0);
        // Expecting "1" and then the whole path shows the path arrived as exactly one argument.
        QCOMPARE(QString::fromUtf8(TestSupport::readFile(out)), u"1\n"_s + path + u"\n"_s);

        // Cancelling starts nothing.
        QFile::remove(out);
        // An empty program models a cancelled dialog.
        chosen->program.clear();
        listAction(f, u"打开方式"_s)->trigger();
        QVERIFY(!QFile::exists(out));
    }

    // The time under each thumbnail stays in sight with many pictures, once
    // the list has to scroll.
    void timeLabelsStayInSight_data()
    {
        QTest::addColumn<int>("pictures");
        // 4, 5 and 12 pictures give lists of growing length, the larger of which have to scroll.
        QTest::newRow("4") << 4;
        QTest::newRow("5") << 5;
        QTest::newRow("12") << 12;
    }
    void timeLabelsStayInSight()
    {
        QFETCH(int, pictures);
        CaptureFixture f(kSnow);
        f.logIn();
        // Showing the tab at index 1 and waiting for exposure gives the list real sizes to lay out
        // in.
        f.window->tabs()->setCurrentIndex(1);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < pictures; ++i)
            f.pictures->addGrabbedPicture(f.desktop.filePath(u"2010-03-07 9-05-%1.bmp"_s.arg(i, 2, 10, QChar(u'0'))),
                                          picture);
        QListWidget *l = list(f);
        // The list lays its items out, and then its scroll bars, after events.
        QTest::qWait(100);
        auto describe = [l](int row, const QRect &item) {
            return u"item %1 at %2,%3 %4x%5 in a viewport of %6x%7"_s.arg(row)
                .arg(item.x())
                .arg(item.y())
                .arg(item.width())
                .arg(item.height())
                .arg(l->viewport()->width())
                .arg(l->viewport()->height());
        };
        // Each picture can be brought wholly into sight.
        for (int row = 0; row < pictures; ++row) {
            l->scrollToItem(l->item(row));
            const QRect item = l->visualItemRect(l->item(row));
            QVERIFY2(l->viewport()->rect().contains(item), qPrintable(describe(row, item)));
        }
        // Scrolling by the bars' arrows or the wheel never stops with a time cut off.
        const QPointF inList(10, 10);
        // Both arrow steps and wheel notches walk each bar from its minimum to its maximum. At
        // every stop, any item touching the viewport must lie wholly inside it from top to bottom.
        for (const bool wheel : {false, true}) {
            for (QScrollBar *bar : {l->horizontalScrollBar(), l->verticalScrollBar()}) {
                bar->setValue(bar->minimum());
                while (true) {
                    for (int row = 0; row < pictures; ++row) {
                        const QRect item = l->visualItemRect(l->item(row));
                        if (item.intersects(l->viewport()->rect()))
                            QVERIFY2(item.top() >= 0 && item.bottom() <= l->viewport()->rect().bottom(),
                                     qPrintable(describe(row, item)));
                    }
                    const int value = bar->value();
                    if (value == bar->maximum())
                        break;
                    if (wheel) {
                        // A delta of -120 is one wheel notch, scrolling down or right.
                        const QPoint notch = bar->orientation() == Qt::Vertical ? QPoint(0, -120) : QPoint(-120, 0);
                        QWheelEvent event(inList, l->viewport()->mapToGlobal(inList), QPoint(), notch, Qt::NoButton,
                                          Qt::NoModifier, Qt::NoScrollPhase, false);
                        QApplication::sendEvent(l->viewport(), &event);
                    } else {
                        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                    }
                    // Each step must move the bar; otherwise the loop would never reach the
                    // maximum.
                    QVERIFY(bar->value() > value);
                }
            }
        }
    }

    void viewerIsSizedToThePictureAndReused()
    {
        CaptureFixture f(u"videotestsrc pattern=smpte is-live=true ! video/x-raw,width=640,height=480"_s);
        f.activate();
        f.logIn();
        grab(f, 1);
        list(f)->setCurrentRow(0);
        listAction(f, u"查看图片"_s)->trigger();
        QTRY_VERIFY(!f.pictures->readingPictures());
        ImageViewerWindow *viewer = f.window->imageViewer();
        QVERIFY(viewer->isOpen());
        // A height of 511 is the 480-high picture label below its top offset of 31, matching the
        // label geometry checked next.
        QCOMPARE(viewer->size(), QSize(640, 511));
        QCOMPARE(viewer->pos(), QPoint(0, 0));
        QCOMPARE(viewer->findChild<QToolButton *>(u"图形按钮1"_s)->x(), 614);
        QCOMPARE(viewer->findChild<QLabel *>(u"查看图片框"_s)->geometry(), QRect(0, 31, 640, 480));

        // A second view uses the same window where the doctor moved it.
        viewer->move(30, 40);
        listAction(f, u"查看图片"_s)->trigger();
        QTRY_VERIFY(!f.pictures->readingPictures());
        // The second view reuses the same window and keeps the position it was moved to.
        QCOMPARE(f.window->imageViewer(), viewer);
        QCOMPARE(viewer->pos(), QPoint(30, 40));
        // The close button both closes the viewer and clears its path.
        viewer->findChild<QToolButton *>(u"图形按钮1"_s)->click();
        QVERIFY(!viewer->isOpen());
        QVERIFY(viewer->path().isEmpty());

        // A listed file that was deleted meanwhile, or replaced by a FIFO,
        // opens nothing, and the window does not wait on the FIFO.
        QFile::remove(f.pictures->CapturedImagePaths().at(0));
        listAction(f, u"查看图片"_s)->trigger();
        QTRY_VERIFY(!f.pictures->readingPictures());
        QVERIFY(!viewer->isOpen());
        QVERIFY(viewer->isHidden());
        // A FIFO at the listed path must be rejected without blocking on a read.
        QCOMPARE(::mkfifo(QFile::encodeName(f.pictures->CapturedImagePaths().at(0)).constData(), 0644), 0);
        listAction(f, u"查看图片"_s)->trigger();
        QTRY_VERIFY(!f.pictures->readingPictures());
        QVERIFY(!viewer->isOpen());
    }

    // Special files dropped on the board are never read, nor a file larger
    // than Qt would decode; the window keeps working and says why.
    void droppedSpecialFilesAreNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO named like a picture") << u"fifo"_s << u"不是图片文件"_s;
        QTest::newRow("link to /dev/zero") << u"/dev/zero"_s << u"不是图片文件"_s;
        QTest::newRow("link to /dev/urandom") << u"/dev/urandom"_s << u"不是图片文件"_s;
        QTest::newRow("folder") << u"folder"_s << u"不是图片文件"_s;
        // A file one byte past maxFileBytes is refused for its size; the other rows are refused
        // for not being picture files.
        QTest::newRow("file over the limit") << u"large"_s << u"图片过大"_s;
    }
    void droppedSpecialFilesAreNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        CaptureFixture f{QString()};
        f.logIn();
        auto *board = f.named<Canvas>(u"诊断画板"_s);
        const QString hostile = QDir(f.desktop.path()).filePath(u"x.jpg"_s);
        if (kind == u"fifo"_s) {
            QCOMPARE(::mkfifo(QFile::encodeName(hostile).constData(), 0644), 0);
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir(f.desktop.path()).mkdir(u"x.jpg"_s));
        } else if (kind == u"large"_s) {
            // Sparse: no disk space is used.
            QFile large(hostile);
            QVERIFY(large.open(QIODevice::WriteOnly));
            // Resizing an empty file leaves it sparse, just past the limit, without writing its
            // contents.
            QVERIFY(large.resize(PictureFiles::maxFileBytes() + 1));
        } else {
            QVERIFY(QFile::link(kind, hostile));
        }
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString good = QDir(f.desktop.path()).filePath(u"good.png"_s);
        QVERIFY(red.save(good));

        QMimeData data;
        // The rejected file comes first and the good one second. The good one still becomes the
        // later picture and the earlier slot stays empty, so a refused file takes no place.
        data.setUrls({QUrl::fromLocalFile(hostile), QUrl::fromLocalFile(good)});
        QDragEnterEvent enter(QPoint(10, 90), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(board, &enter);
        QDropEvent event(QPointF(10, 90), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(board, &event);
        QTRY_VERIFY(!f.pictures->readingPictures());
        QCOMPARE(f.pictures->reportPicture().LaterPicture(), TestSupport::readFile(good));
        QVERIFY(f.pictures->reportPicture().EarlierPicture().isEmpty());
        const QString hint = f.named<QLabel>(u"提示透明标签"_s)->text();
        // The hint must name the refused file and give the reason from the row.
        QVERIFY2(hint.contains(u"x.jpg"_s) && hint.contains(reason), qPrintable(hint));
    }
};

QTEST_MAIN(PictureListTest)
#include "PictureListTest.moc"
