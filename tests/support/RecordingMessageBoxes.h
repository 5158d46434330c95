#pragma once

#include "MessageBoxes.h"

#include <QList>
#include <QString>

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
