#include "LocalZone.h"
#include "MainWindow.h"
#include "SingleInstanceLock.h"
#include "WorkstationLook.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // A file-size limit or a full disk must fail the write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any thread starts: the environment is not safe to change later.
    LocalZone::fixOnce();

    // A second copy ends at once and silently; the first keeps the lock until it
    // ends. Without a lock at all the doctor still gets a workstation.
    SingleInstanceLock lock;
    switch (lock.acquire(SingleInstanceLock::defaultFolder())) {
    case SingleInstanceLock::Outcome::Acquired:
        break;
    case SingleInstanceLock::Outcome::AlreadyRunning:
        return 0;
    case SingleInstanceLock::Outcome::Unavailable:
        std::fprintf(stderr, "chengying: starting without the single-instance lock: %s\n",
                     qUtf8Printable(lock.errorString()));
        break;
    }

    QApplication app(argc, argv);
    applyWorkstationLook(app);

    MainWindow window(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    return QApplication::exec();
}
