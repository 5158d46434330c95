#pragma once

#include "LoginController.h"
#include "MainWindow.h"
#include "RecordingMessageBoxes.h"
#include "TestSupport.h"

#include <QPushButton>

#include <QTemporaryDir>

#include <memory>

// A real main window on its own temporary run directory and desktop folder.
struct WindowFixture {
    QTemporaryDir runDir;
    QTemporaryDir desktop;
    QTemporaryDir documents;
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    std::unique_ptr<MainWindow> window;

    MainWindowServices services() const
    {
        MainWindowServices s;
        s.messages = messages;
        s.desktopFolder = desktop.path();
        s.documentsFolder = documents.path();
        s.programFileName = QStringLiteral("chengying");
        return s;
    }
    MainWindow &open()
    {
        window = std::make_unique<MainWindow>(runDir.path(), services());
        return *window;
    }
    // Clicks 登录 and waits for the password check run beside the window; true when logged in.
    static bool logIn(MainWindow &w)
    {
        TestSupport::named<QPushButton>(&w, QStringLiteral("确定登录按钮"))->click();
        w.login()->waitForChecks();
        return w.values().LoggedIn;
    }
};
