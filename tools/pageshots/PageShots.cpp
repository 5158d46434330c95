// Developer tool: renders every page of the main window to PNG files, so the
// layout can be looked at without clicking through a login.
#include "MainWindow.h"
#include "TabControl.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyWorkstationLook(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir run, desktop;
    MainWindowServices services;
    services.desktopFolder = desktop.path();
    MainWindow w(run.path(), services);
    for (int i = 0; i < w.tabs()->count(); ++i) {
        w.tabs()->setPageEnabled(i, true);
        w.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        w.grab().save(QDir(out).filePath(QStringLiteral("page%1.png").arg(i)));
    }
    return 0;
}
