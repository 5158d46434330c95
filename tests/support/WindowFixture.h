#pragma once

#include "BackupJob.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "RecordingMessageBoxes.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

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
    // Waits until the day's backup the login started has ended, so that a
    // test that limits or fills the disk afterwards meets only its own writes.
    static bool waitForLoginBackup(MainWindow &w, int timeoutMs = 60000)
    {
        const auto running = [&w] {
            BackupJob *job = w.database().backup();
            return job && job->isRunning();
        };
        QElapsedTimer clock;
        clock.start();
        while (running() && clock.elapsed() < timeoutMs)
            QTest::qWait(20);
        return !running();
    }
};
