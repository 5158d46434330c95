/*
 * Drives the capture group of a real main window through CaptureFixture, with a video pipeline
 * description as the source. Each test builds its own fixture: activate() starts the preview and
 * waits for its outcome, and logIn() enables the pages whose buttons grab pictures. Settings are
 * read back from the [set] section, and saved pictures are read only after the picture writer has
 * finished. The fixed clock names files, so tests move it forward when they need distinct names.
 */
#include "Button.h"
#include "Canvas.h"
#include "CaptureFixture.h"
#include "CaptureRegionEditor.h"
#include "GlobalHotkey.h"
#include "PictureFiles.h"
#include "PictureWriter.h"
#include "TabControl.h"
#include "VideoFormatDialog.h"
#include "VideoSourceDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A live 640 × 480 colour-bar source. Most tests expect a 640 × 480 device picture from it.
const QString kBars = u"videotestsrc pattern=smpte is-live=true ! video/x-raw,width=640,height=480"_s;
// The four buttons are shown only while video runs, and hidden when it fails or stops.
const QStringList kVideoButtons = {u"采集图像按钮"_s, u"采集区域按钮"_s, u"视频格式按钮"_s, u"视频设备按钮"_s};

QString setting(const CaptureFixture &f, const QString &key)
{
    // Returns "<missing>" for an absent key, so a test can tell a key never written from one
    // written empty.
    return f.window->settings().ReadValue(u"set"_s, key, u"<missing>"_s);
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint global)
{
    // The left button is held on press and move and released on release, as a real drag reports
    // it.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // Sent straight to the widget rather than through QTest, so a press can stay held (see
    // closingMidwayLosesNothing) and moves carry global positions.
    QApplication::sendEvent(widget, &event);
}

// Presses 2 px inside the bar, moves half way, then all the way, then releases. The drag must end
// at the full offset, not at the sum of the moves.
void drag(QWidget *bar, QPoint by)
{
    const QPoint start = bar->mapToGlobal(QPoint(2, 2));
    sendMouse(bar, QEvent::MouseButtonPress, start);
    sendMouse(bar, QEvent::MouseMove, start + by / 2);
    sendMouse(bar, QEvent::MouseMove, start + by);
    sendMouse(bar, QEvent::MouseButtonRelease, start + by);
}

QImage savedPicture(CaptureFixture &f, int index)
{
    // Pictures are written in the background, so the file is only read after the writer is done.
    f.controller->pictureWriter().waitForDone();
    return QImage(f.pictures->CapturedImagePaths().at(index));
}

} // namespace

class CaptureUiTest : public QObject {
    Q_OBJECT
private slots:
    void withoutACaptureDeviceTheGroupSaysSo();
    void sources_data();
    void sources();
    void startDoesNotWaitForADarkDevice();
    void stopAndRestart();
    void rightReleaseCountsOnlyOverTheButton_data();
    void rightReleaseCountsOnlyOverTheButton();
    void captureModeFollowsRadioAndMenuAndSurvivesRestart();
    void formatAndSourceDialogs();
    void aChoiceWithoutPictureIsNotKept_data();
    void aChoiceWithoutPictureIsNotKept();
    void grabInCardModeSavesTheWholeFrame();
    void grabCutsTheRegion();
    void grabInFrameMode();
    void twoGrabsInOneSecond();
    void regionNeedsRunningVideo();
    void regionDragging();
    void closingMidwayLosesNothing();
    void f4Rule();
};

void CaptureUiTest::withoutACaptureDeviceTheGroupSaysSo()
{
    // An empty source means no spy key, so the first capture device is used, and here none starts.
    CaptureFixture f{QString()};
    f.activate();
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频未启动"_s);
    QVERIFY(!f.named<QLabel>(u"无法连接标签"_s)->isHidden());
    QVERIFY(!f.named<QLabel>(u"无法连接原因标签"_s)->isHidden());
    QVERIFY(f.named<QLabel>(u"视频标签"_s)->isHidden());
    for (const QString &name : kVideoButtons)
        QVERIFY2(f.named<QWidget>(name)->isHidden(), qPrintable(name));
    QVERIFY(!f.named<QWidget>(u"启动视频按钮"_s)->isHidden());

    // Stopping what does not run changes nothing.
    QTest::mouseRelease(f.named<Button>(u"启动视频按钮"_s), Qt::RightButton);
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频未启动"_s);
    QVERIFY(!f.controller->VideoRunning());
}

void CaptureUiTest::sources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("devicePicture");
    QTest::addColumn<QString>("finalCaption");
    const QString live = u"videotestsrc pattern=smpte is-live=true"_s;
    QTest::newRow("raw 640x480") << live + u" ! video/x-raw,width=640,height=480"_s << u"视频"_s << QSize(640, 480)
                                 << u"视频"_s;
    QTest::newRow("raw 1920x1080") << live + u" ! video/x-raw,width=1920,height=1080"_s << u"视频"_s
                                   << QSize(1920, 1080) << u"视频"_s;
    QTest::newRow("odd width, padded rows")
        << live + u" ! video/x-raw,format=I420,width=1366,height=768"_s << u"视频"_s << QSize(1366, 768) << u"视频"_s;
    QTest::newRow("MJPEG") << live + u" ! video/x-raw,width=800,height=600 ! jpegenc ! jpegdec"_s << u"视频"_s
                           << QSize(800, 600) << u"视频"_s;
    // Every row that fails expects the same 120 × 100 device canvas, the size left when no picture
    // arrives.
    QTest::newRow("does not parse") << u"videotestsrc !"_s << u"视频未启动"_s << QSize(120, 100) << u"视频未启动"_s;
    QTest::newRow("writes a file") << u"videotestsrc ! filesink location=/tmp/capture-test"_s << u"视频未启动"_s
                                   << QSize(120, 100) << u"视频未启动"_s;
    QTest::newRow("fails to start") << u"v4l2src device=/dev/video-none"_s << u"视频未启动"_s << QSize(120, 100)
                                    << u"视频未启动"_s;
    // Opening a FIFO would wait for a writer that never comes.
    QTest::newRow("FIFO as the picture file")
        << u"filesrc location=%DIR%/fifo ! pngdec"_s << u"视频未启动"_s << QSize(120, 100) << u"视频未启动"_s;
    QTest::newRow("network source") << u"tcpclientsrc host=127.0.0.1 port=9 ! jpegdec"_s << u"视频未启动"_s
                                    << QSize(120, 100) << u"视频未启动"_s;
    // Three frames make the video start and then run out, so the caption moves from 视频 to 视频已停止.
    QTest::newRow("ends") << u"videotestsrc num-buffers=3 ! video/x-raw,width=320,height=240"_s << u"视频"_s
                          << QSize(320, 240) << u"视频已停止"_s;
}

void CaptureUiTest::sources()
{
    QFETCH(QString, source);
    QFETCH(QString, caption);
    QFETCH(QSize, devicePicture);
    QFETCH(QString, finalCaption);
    QTemporaryDir scratch;
    ::mkfifo(QFile::encodeName(scratch.filePath(u"fifo"_s)).constData(), 0600);
    CaptureFixture f(source.replace(u"%DIR%"_s, scratch.path()));
    f.activate();
    auto *group = f.named<QGroupBox>(u"视频分组框"_s);
    QCOMPARE(group->title(), caption);
    QCOMPARE(f.named<Canvas>(u"设备原始图片画板"_s)->size(), devicePicture);
    // Whether video should run is read from the first caption, so the data table needs no extra
    // column.
    const bool running = caption == u"视频"_s;
    QCOMPARE(f.controller->VideoRunning(), running);
    QCOMPARE(f.named<QLabel>(u"无法连接标签"_s)->isHidden(), running);
    if (running) {
        // The region canvas follows the device picture; the preview shows the live frame.
        QCOMPARE(f.named<Canvas>(u"截图画板"_s)->size(), devicePicture);
        QTRY_VERIFY(f.controller->framesShown() > 0);
        const QPixmap shown = f.named<QLabel>(u"视频标签"_s)->pixmap();
        // The preview label always shows 444 × 343, whatever the device size.
        QCOMPARE(shown.size(), QSize(444, 343));
    }
    // The 10 s limit covers the ending source, whose caption changes after the start.
    QTRY_COMPARE_WITH_TIMEOUT(group->title(), finalCaption, 10000);
    QCOMPARE(f.controller->VideoRunning(), finalCaption == u"视频"_s);
}

void CaptureUiTest::startDoesNotWaitForADarkDevice()
{
    // The device opens but sends nothing (a card without signal): the window
    // goes on working while the start waits, and the failure shows when the
    // first-frame timeout runs out.
    CaptureFixture f(u"videotestsrc is-live=true ! identity drop-probability=1"_s);
    // Only the first-frame timeout is set, to 1.5 s, so the failure shows soon.
    VideoSource::Options options;
    options.firstFrameTimeoutMs = 1500;
    f.controller->videoSource().setOptions(options);
    auto *group = f.named<QGroupBox>(u"视频分组框"_s);
    auto *cannotConnect = f.named<QLabel>(u"无法连接标签"_s);

    f.controller->StartVideo();
    // StartVideo has returned before any frame, and the group already shows no failure and no
    // running buttons.
    QCOMPARE(group->title(), u"视频未启动"_s);
    QVERIFY(cannotConnect->isHidden());
    QVERIFY(f.named<QWidget>(u"采集图像按钮"_s)->isHidden());
    QVERIFY(!f.controller->VideoRunning());
    QVERIFY(f.controller->GrabImage().isNull());

    // The failure labels appear once the 1.5 s timeout runs out.
    QTRY_VERIFY_WITH_TIMEOUT(!cannotConnect->isHidden(), 10000);
    QCOMPARE(group->title(), u"视频未启动"_s);
    QVERIFY(!f.named<QLabel>(u"无法连接原因标签"_s)->isHidden());
    QVERIFY(!f.controller->VideoRunning());

    // A start that gets its frames shows the running group when they come.
    TestSupport::writeSettings(f.run.path(), u"[set]\nspy="_s + kBars + u"\n"_s);
    f.open();
    f.controller->StartVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频"_s, 10000);
    QVERIFY(f.controller->VideoRunning());
    QVERIFY(!f.named<QWidget>(u"采集图像按钮"_s)->isHidden());
    QCOMPARE(f.named<Canvas>(u"设备原始图片画板"_s)->size(), QSize(640, 480));
}

void CaptureUiTest::stopAndRestart()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    auto *group = f.named<QGroupBox>(u"视频分组框"_s);
    QCOMPARE(group->title(), u"视频"_s);
    // A right release on the start button stops the video.
    QTest::mouseRelease(f.named<Button>(u"启动视频按钮"_s), Qt::RightButton);
    QCOMPARE(group->title(), u"视频已停止"_s);
    QVERIFY(!f.controller->VideoRunning());
    QVERIFY(!f.controller->videoSource().isRunning());
    for (const QString &name : kVideoButtons)
        QVERIFY(f.named<QWidget>(name)->isHidden());
    QVERIFY(!f.named<QLabel>(u"视频标签"_s)->isHidden());
    QVERIFY(f.named<QLabel>(u"无法连接标签"_s)->isHidden());

    // A left click on the same button starts the video again.
    f.named<Button>(u"启动视频按钮"_s)->click();
    f.waitForVideo();
    QCOMPARE(group->title(), u"视频"_s);
    for (const QString &name : kVideoButtons)
        QVERIFY(!f.named<QWidget>(name)->isHidden());

    // The close request disconnects but leaves VideoRunning as it was.
    f.window->close();
    QVERIFY(!f.controller->videoSource().isRunning());
    QVERIFY(f.controller->VideoRunning());
}

void CaptureUiTest::rightReleaseCountsOnlyOverTheButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("over");
    QTest::newRow("stop, released over the button") << u"启动视频按钮"_s << true;
    QTest::newRow("stop, released beside it") << u"启动视频按钮"_s << false;
    QTest::newRow("capture menu, released over the button") << u"采集图像按钮"_s << true;
    QTest::newRow("capture menu, released beside it") << u"采集图像按钮"_s << false;
}

void CaptureUiTest::rightReleaseCountsOnlyOverTheButton()
{
    // A right press taken off the button before release is a change of mind.
    QFETCH(QString, button);
    QFETCH(bool, over);
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    auto *pressed = f.named<Button>(button);
    auto *menu = f.named<QMenu>(u"采集方式右键"_s);
    const QPoint inside = pressed->rect().center();
    QTest::mousePress(pressed, Qt::RightButton, {}, inside);
    // A release 20 px past the right edge counts as outside the button.
    QTest::mouseRelease(pressed, Qt::RightButton, {}, over ? inside : QPoint(pressed->width() + 20, inside.y()));
    const bool stopButton = button == u"启动视频按钮"_s;
    // Only the stop button released over itself stops the video.
    QCOMPARE(f.controller->VideoRunning(), !(stopButton && over));
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), stopButton && over ? u"视频已停止"_s : u"视频"_s);
    // The capture-mode menu opens only on a right release over the capture button.
    QCOMPARE(menu->isVisible(), !stopButton && over);
    menu->close();
}

void CaptureUiTest::captureModeFollowsRadioAndMenuAndSurvivesRestart()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    auto *device = f.named<Canvas>(u"设备原始图片画板"_s);
    auto *cardRadio = f.named<QRadioButton>(u"采集卡取图单选框"_s);
    auto *frameRadio = f.named<QRadioButton>(u"视频框取图单选框"_s);
    auto *menu = f.named<QMenu>(u"采集方式右键"_s);
    QAction *cardItem = menu->findChild<QAction *>(u"通过采集卡取图"_s);
    QAction *frameItem = menu->findChild<QAction *>(u"通过视频框取图"_s);
    QVERIFY(cardRadio->isChecked() && cardItem->isChecked() && !frameItem->isChecked());
    QCOMPARE(device->size(), QSize(640, 480));

    // Frame mode takes the picture from the 444 × 343 preview, so the device canvas shrinks to it
    // and cjfs is written as 1.
    frameRadio->click();
    QCOMPARE(device->size(), QSize(444, 343));
    QVERIFY(frameItem->isChecked() && !cardItem->isChecked());
    QCOMPARE(setting(f, u"cjfs"_s), u"1"_s);

    cardItem->trigger();
    QCOMPARE(device->size(), QSize(640, 480));
    QVERIFY(cardRadio->isChecked() && !frameRadio->isChecked());
    // Card mode writes cjfs as empty rather than removing it.
    QCOMPARE(setting(f, u"cjfs"_s), QString());

    frameItem->trigger();
    QVERIFY(frameRadio->isChecked());
    // A new window reads cjfs back and starts in frame mode.
    f.open();
    f.activate();
    QVERIFY(f.named<QRadioButton>(u"视频框取图单选框"_s)->isChecked());
    QCOMPARE(f.named<Canvas>(u"设备原始图片画板"_s)->size(), QSize(444, 343));
}

void CaptureUiTest::formatAndSourceDialogs()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    QStringList titles;
    // The runner stands in for showing each dialog. It records the title and button captions, and
    // returning true accepts the dialog.
    f.controller->setDialogRunner([&titles](QDialog &d) {
        QStringList buttons;
        for (const QPushButton *b : d.findChildren<QPushButton *>())
            buttons << b->text();
        titles << d.windowTitle() + u" "_s + buttons.join(u' ');
        return true;
    });
    f.named<Button>(u"视频格式按钮"_s)->click();
    f.named<Button>(u"视频设备按钮"_s)->click();
    QCOMPARE(titles, (QStringList{u"视频格式 确定 取消"_s, u"视频设备 确定 取消"_s}));
    // Nothing to switch with a test source; card mode measures again.
    QCOMPARE(f.named<Canvas>(u"设备原始图片画板"_s)->size(), QSize(640, 480));
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频"_s);

    // The caps string lists two modes separated by a semicolon.
    const QList<VideoMode> modes = parseCapsModes(
        u"video/x-raw,format=YUY2,width=1280,height=720,framerate=10/1; video/x-raw,format=YUY2,width=640,height=480,framerate=30/1"_s);
    // The dialog opens with the second mode selected.
    VideoFormatDialog format(modes, modes[1], QString());
    QCOMPARE(format.modeList()->count(), 2);
    QCOMPARE(format.selectedMode(), modes[1]);
    format.modeList()->setCurrentRow(0);
    QCOMPARE(format.selectedMode(), modes[0]);

    QList<std::pair<QString, int>> set;
    VideoSourceDialog source(
        {{u"Card A"_s, u"/dev/video0"_s, {}, {}}, {u"Card B"_s, u"/dev/video1"_s, {}, {}}}, u"/dev/video1"_s,
        {{u"BRIGHTNESS"_s, -10, 10, 0}},
        [&set](const QString &n, int v) {
            // The callback receives each control change as the slider moves.
            set.append({n, v});
        },
        QString());
    QCOMPARE(source.selectedPath(), u"/dev/video1"_s);
    source.controlSlider(u"BRIGHTNESS"_s)->setValue(4);
    QCOMPARE(set, (QList<std::pair<QString, int>>{{u"BRIGHTNESS"_s, 4}}));
}

void CaptureUiTest::aChoiceWithoutPictureIsNotKept_data()
{
    QTest::addColumn<bool>("formatDialog");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kept");
    QTest::newRow("video format") << true << u"spgs"_s << u"YUY2 640x480 30/1"_s;
    QTest::newRow("video device") << false << u"spsb"_s << u"/dev/video-none-0"_s;
}

void CaptureUiTest::aChoiceWithoutPictureIsNotKept()
{
    // A mode or device that gives no picture hides the format and device
    // buttons with the rest; kept, it would leave no way back but editing
    // the settings file. The earlier choice comes back, with a notice.
    QFETCH(bool, formatDialog);
    QFETCH(QString, key);
    QFETCH(QString, kept);
    // Video cannot start, since the devices the lister reports do not exist. The settings hold the
    // choice that must come back.
    CaptureFixture f(QString(), u"spgs=YUY2 640x480 30/1\nspsb=/dev/video-none-0\n"_s);
    const QList<VideoMode> modes = parseCapsModes(
        u"video/x-raw,format=YUY2,width=1280,height=720,framerate=10/1; video/x-raw,format=YUY2,width=640,height=480,framerate=30/1"_s);
    f.controller->setDeviceLister([modes] {
        return QList<VideoDevice>{{u"Card A"_s, u"/dev/video-none-0"_s, {}, modes},
                                  {u"Card B"_s, u"/dev/video-none-1"_s, {}, modes}};
    });
    f.activate();
    QVERIFY(!f.controller->VideoRunning());
    // The runner picks the other entry in each dialog, the 1280 × 720 mode or the second device,
    // and accepts.
    f.controller->setDialogRunner([](QDialog &d) {
        if (auto *format = qobject_cast<VideoFormatDialog *>(&d))
            format->modeList()->setCurrentRow(0);
        if (auto *source = qobject_cast<VideoSourceDialog *>(&d))
            source->deviceBox()->setCurrentIndex(1);
        return true;
    });
    if (formatDialog)
        f.controller->showVideoFormatDialog();
    else
        f.controller->showVideoSourceDialog();
    f.waitForVideo();
    // After the new choice gives no picture, the setting holds the earlier choice again.
    QCOMPARE(setting(f, key), kept);
    // One notice tells the user the choice was not kept.
    QCOMPARE(f.messages->shown.size(), 1);
    QCOMPARE(f.messages->shown[0].title, u"提示"_s);
    QCOMPARE(f.named<QGroupBox>(u"视频分组框"_s)->title(), u"视频未启动"_s);
}

void CaptureUiTest::grabInCardModeSavesTheWholeFrame()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    const QString folder = PictureFiles::imageFolder(f.desktop.path());
    // The picture folder is created by the first grab, not before.
    QVERIFY(!QDir(folder).exists());
    f.named<Button>(u"采集图像按钮"_s)->click();
    // The file name comes from the fixed clock, with no zero padding in date or time.
    QCOMPARE(f.pictures->CapturedImagePaths(), QStringList{QDir(folder).filePath(u"2010-3-7 9-5-2.bmp"_s)});
    QCOMPARE(savedPicture(f, 0).size(), QSize(640, 480));
    QCOMPARE(TestSupport::readFile(QDir(folder).filePath(u"说明.txt"_s)), PictureFiles::noteBytes());
    QCOMPARE(f.named<QLabel>(u"提示透明标签"_s)->text(),
             u"如果对所采集的图像位置不满意，可点击<采集区域>按钮重新设置。"_s);

    auto *list = f.named<QListWidget>(u"截图超级列表框"_s);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), u" 9-5-2"_s);
    const QImage thumb = f.pictures->ThumbnailImageList().at(0);
    QCOMPARE(thumb.size(), QSize(64, 64));
    // 640 x 480 fits 64 x 48 with white bands of 8 above and below.
    QCOMPARE(thumb.pixel(32, 2), qRgb(255, 255, 255));
    QCOMPARE(thumb.pixel(32, 61), qRgb(255, 255, 255));
    QVERIFY(thumb.pixel(32, 20) != qRgb(255, 255, 255));

    // A later grab leaves an edited note alone.
    TestSupport::writeFile(QDir(folder).filePath(u"说明.txt"_s), "mine");
    // The clock moves on by a second so the second grab gets its own file.
    f.clock->time = f.clock->time.addSecs(1);
    f.named<Button>(u"采集图像按钮"_s)->click();
    QCOMPARE(list->count(), 2);
    QCOMPARE(TestSupport::readFile(QDir(folder).filePath(u"说明.txt"_s)), QByteArray("mine"));
}

void CaptureUiTest::grabCutsTheRegion()
{
    // Left 108 and width 222 map to x 144 and width 320 on the 640-wide device, as in the geometry
    // test.
    CaptureFixture f(kBars, u"jtqzb=108\njtqkd=222\n"_s);
    f.activate();
    f.logIn();
    // The frame is taken before the grab to compare against the cut.
    const QImage frame = f.controller->videoSource().latestFrame();
    const QImage cut = f.controller->GrabImage();
    QCOMPARE(cut.size(), QSize(320, 480));
    const QImage saved = savedPicture(f, 0);
    QCOMPARE(saved.size(), QSize(320, 480));
    // The colour bars change at x = 182 and 274: a cut that started anywhere
    // but 144 would move those edges.
    for (int y : {10, 200})
        for (int x = 0; x < 320; ++x)
            if (saved.pixel(x, y) != frame.pixel(144 + x, y))
                QFAIL(qPrintable(u"pixel %1,%2"_s.arg(x).arg(y)));
}

void CaptureUiTest::grabInFrameMode()
{
    CaptureFixture f(kBars, u"cjfs=1\n"_s);
    f.activate();
    f.logIn();
    // Frame mode copies the preview, so a frame must have been shown first.
    QTRY_VERIFY(f.controller->framesShown() > 0);
    f.controller->GrabImage();
    const QImage saved = savedPicture(f, 0);
    QCOMPARE(saved.size(), QSize(444, 343));
    // The first colour bar is white, the second yellow.
    QCOMPARE(saved.pixel(20, 20), qRgb(255, 255, 255));
    QCOMPARE(qBlue(saved.pixel(90, 20)) < 40 && qRed(saved.pixel(90, 20)) > 200, true);
}

void CaptureUiTest::twoGrabsInOneSecond()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    f.controller->GrabImage();
    f.controller->GrabImage();
    f.controller->pictureWriter().waitForDone();
    QCOMPARE(f.pictures->CapturedImagePaths().size(), 2);
    // Grabs within the same second get the same path, so the second file replaces the first while
    // the list holds two entries.
    QCOMPARE(f.pictures->CapturedImagePaths().at(0), f.pictures->CapturedImagePaths().at(1));
    QCOMPARE(f.named<QListWidget>(u"截图超级列表框"_s)->count(), 2);
    const QStringList files = QDir(PictureFiles::imageFolder(f.desktop.path())).entryList({u"*.bmp"_s});
    QCOMPARE(files, QStringList{u"2010-3-7 9-5-2.bmp"_s});

    // Without video a grab does nothing.
    f.controller->StopVideo();
    // A grab with video stopped returns a null image and adds nothing.
    QVERIFY(f.controller->GrabImage().isNull());
    QCOMPARE(f.pictures->CapturedImagePaths().size(), 2);
}

void CaptureUiTest::regionNeedsRunningVideo()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    f.controller->StopVideo();
    auto *button = f.named<QPushButton>(u"采集区域按钮"_s);
    button->click();
    QCOMPARE(f.messages->shown.size(), 1);
    // The region editor refuses to start without video: a notice appears, the caption stays, and
    // no bar shows.
    QCOMPARE(f.messages->shown[0].text, u"显示视频后才能设置采集区域"_s);
    QCOMPARE(f.messages->shown[0].title, u"提示："_s);
    QCOMPARE(button->text(), u"采集区域"_s);
    QVERIFY(f.named<QLabel>(u"左标签"_s)->isHidden());
}

void CaptureUiTest::regionDragging()
{
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    auto *button = f.named<QPushButton>(u"采集区域按钮"_s);
    auto *left = f.named<QLabel>(u"左标签"_s);
    auto *right = f.named<QLabel>(u"右标签"_s);
    auto *top = f.named<QLabel>(u"上标签"_s);
    QVERIFY(left->isHidden());
    button->click();
    QCOMPARE(button->text(), u"确认设置"_s);
    QVERIFY(!left->isHidden() && !right->isHidden() && !top->isHidden());
    QVERIFY(f.named<QLabel>(u"提示透明标签"_s)->text().startsWith(u"拖动蓝条可设置采集区域"_s));
    // The left bar stands at x 13 for the default region.
    QCOMPARE(left->x(), 13);

    // A 20 px drag puts the bar at 33 and the region's left at 28, and only left and width are
    // written. The top key stays missing.
    drag(left, QPoint(20, 5));
    QCOMPARE(left->x(), 33);
    QCOMPARE(f.controller->region(), (CaptureRegion{28, 424, 14, 343}));
    QCOMPARE(setting(f, u"jtqzb"_s), u"28"_s);
    QCOMPARE(setting(f, u"jtqkd"_s), u"424"_s);
    QCOMPARE(setting(f, u"jtqdb"_s), u"<missing>"_s);
    // The region canvas is resized at the release: 640 * 424 / 444.
    QCOMPARE(f.named<Canvas>(u"截图画板"_s)->size(), QSize(611, 480));

    // The left bar stops at 225 however far it is dragged, which leaves left at 220.
    drag(left, QPoint(400, 0));
    QCOMPARE(left->x(), 225);
    QCOMPARE(f.controller->region().left, 220);
    drag(right, QPoint(-400, 0));
    QCOMPARE(right->x(), 240);
    // After the right bar stops at 240, the width is 10.
    QCOMPARE(f.controller->region().width, 10);
    QCOMPARE(setting(f, u"jtqkd"_s), u"10"_s);
    // The top bar stops at 183, giving top 160 and height 197, so the bottom edge stays at 357.
    drag(top, QPoint(0, 500));
    QCOMPARE(top->y(), 183);
    QCOMPARE(setting(f, u"jtqdb"_s), u"160"_s);
    QCOMPARE(setting(f, u"jtqgd"_s), u"197"_s);
    // The release ends the drag.
    QVERIFY(!f.controller->regionEditor().isDragging());

    // The second click confirms the region, hides the bars and clears the hint.
    button->click();
    QCOMPARE(button->text(), u"采集区域"_s);
    QVERIFY(left->isHidden());
    QVERIFY(f.named<QLabel>(u"提示透明标签"_s)->text().isEmpty());

    // After a restart the region and its bars are where they were left.
    f.open();
    QCOMPARE(f.controller->region(), (CaptureRegion{220, 10, 160, 197}));
    QCOMPARE(f.named<QLabel>(u"左标签"_s)->x(), 225);
}

void CaptureUiTest::closingMidwayLosesNothing()
{
    // Pictures still being written when the window closes reach the disk.
    CaptureFixture f(kBars);
    f.activate();
    f.logIn();
    for (int i = 0; i < 3; ++i) {
        f.controller->GrabImage();
        // The clock moves on a second each time, so the three grabs write three files.
        f.clock->time = f.clock->time.addSecs(1);
    }
    const QStringList paths = f.pictures->CapturedImagePaths();

    // The window goes while the left button still holds a bar: the bars are
    // destroyed before the capture controls, which must not touch them then.
    f.named<QPushButton>(u"采集区域按钮"_s)->click();
    auto *left = f.named<QLabel>(u"左标签"_s);
    // A press with no release leaves the editor in the middle of a drag.
    sendMouse(left, QEvent::MouseButtonPress, left->mapToGlobal(QPoint(2, 2)));
    QVERIFY(f.controller->regionEditor().isDragging());
    f.window->close();
    // The window is destroyed while the drag is still held.
    f.window.reset();
    QCOMPARE(paths.size(), 3);
    for (const QString &path : paths)
        QCOMPARE(QImage(path).size(), QSize(640, 480));
}

void CaptureUiTest::f4Rule()
{
    // Offscreen there is no X11 display: F4 is an application-wide shortcut.
    CaptureFixture f(kBars);
    f.activate();
    QCOMPARE(f.controller->hotkey().mode(), GlobalHotkey::Mode::ApplicationWide);
    // The controller is expected to hold the same identifier as the hotkey it reacts to.
    QCOMPARE(f.controller->hotkeyId(), f.controller->hotkey().id());
    auto *list = f.named<QListWidget>(u"截图超级列表框"_s);
    auto *tabs = f.window->tabs();

    QTest::keyClick(f.window.get(), Qt::Key_F4); // before login
    QCOMPARE(list->count(), 0);
    // Before login F4 neither grabs nor switches tabs.
    QCOMPARE(tabs->currentIndex(), 0);

    f.logIn();
    tabs->setCurrentIndex(2);
    QTest::keyClick(f.window.get(), Qt::Key_F4);
    // After login, F4 brings the second tab to the front and grabs once.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(list->count(), 1);

    f.controller->StopVideo();
    QTest::keyClick(f.window.get(), Qt::Key_F4);
    QCOMPARE(list->count(), 1);

    // An identifier that is not the capture key's is ignored.
    f.controller->StartVideo();
    f.waitForVideo();
    QVERIFY(f.controller->VideoRunning());
    // The emit passes an id one past the capture key's, which must not grab.
    emit f.controller->hotkey().activated(f.controller->hotkey().id() + 1);
    QCOMPARE(list->count(), 1);
}

// A full QApplication is created because the test uses real windows, menus and dialogs.
QTEST_MAIN(CaptureUiTest)
#include "CaptureUiTest.moc"
