// Start-up cost of the main window: constructing and showing MainWindow
// offscreen, beside an empty QMainWindow of the same size in the same run.
#include "MainWindow.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <typename F> double medianMs(int runs, F &&once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        once();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyWorkstationLook(app);
    QTemporaryDir run, desktop;
    MainWindowServices services;
    services.desktopFolder = desktop.path();

    // Warm caches (fonts, styles) once for both.
    {
        MainWindow w(run.path(), services);
        QApplication::processEvents();
    }

    const int runs = 21;
    const double floor = medianMs(runs, [] {
        QMainWindow w;
        w.setFixedSize(996, 687);
        w.show();
        QApplication::processEvents();
    });
    const double main = medianMs(runs, [&] {
        MainWindow w(run.path(), services);
        QApplication::processEvents();
    });
    std::printf("startup: MainWindow construct+show median %.2f ms | floor (empty QMainWindow) %.2f ms | ratio %.1fx "
                "(%d runs)\n",
                main, floor, main / floor, runs);
    return 0;
}
