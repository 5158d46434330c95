#include "MainWindow.h"
#include "SingleInstanceLock.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>

int main(int argc, char *argv[])
{
    // A file-size limit or a full disk must fail the write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // A second copy ends at once and silently; the first keeps the lock until it ends.
    SingleInstanceLock lock;
    if (!lock.acquire(SingleInstanceLock::defaultPath()))
        return 0;

    QApplication app(argc, argv);
    applyWorkstationLook(app);

    MainWindow window(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    return QApplication::exec();
}
