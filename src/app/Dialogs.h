#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// Message boxes, file dialogs and the clock sit behind these small objects so
// that tests can answer a question or pick a file without a modal loop.

class MessageBoxes {
public:
    enum class Icon { None, Information, Warning, Question };
    virtual ~MessageBoxes() = default;
    virtual void notify(QWidget *parent, const QString &title, const QString &text, Icon icon);
    // A question with the buttons 是 and 否; true for 是.
    virtual bool ask(QWidget *parent, const QString &title, const QString &text);
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An empty text when the user cancels.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
