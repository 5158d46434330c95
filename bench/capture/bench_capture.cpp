// Grab latency and preview rate at 1920 x 1080 from the test source.
//
// F4 -> picture: from the hot key's activation to the list item with its
// thumbnail painted, and to the bitmap file on disk; the floor is QImage::save
// of the same picture alone. Preview: frames the appsink delivered, frames the
// preview label showed and frames the source numbered but the pipeline dropped,
// over a few seconds at 30 fps.
#include "BenchFigures.h"
#include "CaptureController.h"
#include "Clock.h"
#include "FileDialogs.h"
#include "GlobalHotkey.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "PictureWriter.h"
#include "TabControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class SteppingClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0));
};

using Bench::median;

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir run;
    QTemporaryDir desktop;
    {
        QFile set(QDir(run.path()).filePath(QStringLiteral("set.dll")));
        if (!set.open(QIODevice::WriteOnly))
            return 1;
        set.write("[set]\r\nspy=videotestsrc is-live=true pattern=smpte ! "
                  "video/x-raw,width=1920,height=1080,framerate=30/1\r\n");
    }
    auto clock = std::make_shared<SteppingClock>();
    MainWindowServices services;
    services.clock = clock;
    services.desktopFolder = desktop.path();
    MainWindow window(run.path(), services);
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;
    window.values().LoggedIn = true;
    for (int i = 1; i <= 4; ++i)
        window.tabs()->setPageEnabled(i, true);
    auto *capture = window.findChild<CaptureController *>(QStringLiteral("CaptureController"));
    auto *list = window.findChild<QListWidget *>(QStringLiteral("截图超级列表框"));
    // The start reports its outcome when the first frame comes.
    QElapsedTimer waited;
    waited.start();
    while (capture && capture->videoStarting() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!capture || !capture->VideoRunning()) {
        std::fprintf(stderr, "the test source did not start\n");
        return 1;
    }

    // Preview rate at 30 fps.
    const int seconds = 5;
    capture->videoSource().start();
    const quint64 shown0 = capture->framesShown();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double elapsed = t.elapsed() / 1000.0;
    const double received = capture->videoSource().framesReceived() / elapsed;
    const double shown = (capture->framesShown() - shown0) / elapsed;
    std::printf("preview at 1920x1080, source 30 fps, %.1f s\n", elapsed);
    std::printf("  frames delivered  %6.1f fps   (floor: the source's 30.0 fps, ratio %.2f)\n", received,
                received / 30.0);
    std::printf("  frames shown      %6.1f fps   (ratio to delivered %.2f)\n", shown, shown / received);
    std::printf("  frames dropped    %6llu\n", static_cast<unsigned long long>(capture->videoSource().framesDropped()));

    // F4 -> thumbnail shown and file written.
    const int rounds = 15;
    std::vector<double> toThumbnail, toFile, floor;
    QString writtenPath;
    QObject::connect(&capture->pictureWriter(), &PictureWriter::written, &app,
                     [&writtenPath](const QString &path, bool) { writtenPath = path; });
    for (int i = 0; i < rounds; ++i) {
        clock->time = clock->time.addSecs(1);
        writtenPath.clear();
        const int before = list->count();
        QElapsedTimer f4;
        f4.start();
        emit capture->hotkey().activated(capture->hotkey().id());
        QCoreApplication::processEvents(); // the list paints its new item
        if (list->count() != before + 1)
            return 1;
        toThumbnail.push_back(f4.nsecsElapsed() / 1e6);
        while (writtenPath.isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        toFile.push_back(f4.nsecsElapsed() / 1e6);

        const QImage same(writtenPath);
        const QString floorPath = QDir(run.path()).filePath(QStringLiteral("floor.bmp"));
        QElapsedTimer s;
        s.start();
        same.save(floorPath, "BMP");
        floor.push_back(s.nsecsElapsed() / 1e6);
    }
    const double floorMs = median(floor);
    std::printf("F4 -> picture at 1920x1080, median of %d\n", rounds);
    std::printf("  thumbnail shown   %7.2f ms  (ratio to floor %.2f)\n", median(toThumbnail),
                median(toThumbnail) / floorMs);
    std::printf("  file written      %7.2f ms  (ratio to floor %.2f)\n", median(toFile), median(toFile) / floorMs);
    std::printf("  floor: QImage::save of the same picture  %7.2f ms\n", floorMs);
    return 0;
}
