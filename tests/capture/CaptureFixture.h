#pragma once

#include "CaptureController.h"
#include "Clock.h"
#include "MainWindow.h"
#include "PictureListController.h"
#include "RecordingMessageBoxes.h"
#include "TabControl.h"
#include "TestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <memory>

class FixedClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2010, 3, 7), QTime(9, 5, 2));
};

// A main window on its own run directory and desktop, with the test source
// in the settings file (empty: no source, i.e. the first capture device).
class CaptureFixture {
public:
    explicit CaptureFixture(const QString &source, const QString &moreSettings = QString())
    {
        QString settings = QStringLiteral("[set]\n");
        if (!source.isEmpty())
            settings += QStringLiteral("spy=") + source + QStringLiteral("\n");
        settings += moreSettings;
        TestSupport::writeSettings(run.path(), settings);
        open();
    }

    void open()
    {
        window.reset();
        MainWindowServices services;
        services.messages = messages;
        services.clock = clock;
        services.files = files;
        services.desktopFolder = desktop.path();
        window = std::make_unique<MainWindow>(run.path(), services);
        controller = window->findChild<CaptureController *>(QStringLiteral("CaptureController"));
        pictures = window->findChild<PictureListController *>(QStringLiteral("PictureListController"));
        VideoSource::Options fast;
        fast.silenceTimeoutMs = 600;
        fast.maxRestarts = 2;
        fast.pollIntervalMs = 20;
        controller->videoSource().setOptions(fast);
    }

    // The first activation starts the preview; application-wide shortcuts
    // also need an active window.
    void activate()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        waitForVideo();
    }

    // A start reports its outcome when the first frame or the timeout comes.
    void waitForVideo() { QTRY_VERIFY_WITH_TIMEOUT(!controller->videoStarting(), 10000); }

    // The diagnosis page, and so the video group's buttons, works only after login.
    void logIn()
    {
        window->values().LoggedIn = true;
        for (int i = 1; i <= 4; ++i)
            window->tabs()->setPageEnabled(i, true);
    }

    template <typename T> T *named(const QString &name) const { return TestSupport::named<T>(window.get(), name); }

    QTemporaryDir run;
    QTemporaryDir desktop;
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // Null: the real dialogs; set before open() to answer them.
    std::shared_ptr<FileDialogs> files;
    std::unique_ptr<MainWindow> window;
    CaptureController *controller = nullptr;
    PictureListController *pictures = nullptr;
};
