#pragma once

#include "MainWindow.h"

#include <QTemporaryDir>

#include <memory>

// A message box seam that records what would have been shown and answers
// questions with a preset reply.
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString title;
        QString text;
        Icon icon;
    };
    void notify(QWidget *, const QString &title, const QString &text, Icon icon) override
    {
        shown.append({title, text, icon});
    }
    bool ask(QWidget *, const QString &title, const QString &text) override
    {
        shown.append({title, text, Icon::Question});
        return answer;
    }
    QList<Shown> shown;
    bool answer = true;
};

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
