#pragma once

#include "MainWindow.h"
#include "RecordingMessageBoxes.h"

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
};
