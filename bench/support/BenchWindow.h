#pragma once

// The real main window for benchmarks that time the doctor's side: a run
// folder whose settings name the database, and the login (link the
// workstation library).

#include "LoginController.h"
#include "MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QString>

#include <memory>

namespace Bench {

// Settings in `runDir` that name `database`.
inline bool writeSettings(const QString &runDir, const QString &database)
{
    QFile settings(QDir(runDir).filePath(QStringLiteral("set.dll")));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[sjk]\r\nsjkdz=" + QFile::encodeName(database) + "\r\n");
    return true;
}

// A main window on `runDir` whose settings file names `database`, logged in;
// null when the settings cannot be written or the login fails.
inline std::unique_ptr<MainWindow> loggedInWindow(const QString &runDir, const QString &database,
                                                  const QString &desktop, const QString &documents)
{
    if (!writeSettings(runDir, database))
        return nullptr;
    MainWindowServices services;
    services.desktopFolder = desktop;
    services.documentsFolder = documents;
    services.programFileName = QStringLiteral("chengying");
    auto window = std::make_unique<MainWindow>(runDir, services);
    window->findChild<QPushButton *>(QStringLiteral("确定登录按钮"))->click();
    window->login()->waitForChecks();
    if (!window->values().LoggedIn)
        return nullptr;
    return window;
}

} // namespace Bench
