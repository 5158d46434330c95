#pragma once

#include <QString>

class QWidget;

// Message boxes sit behind this small object so that tests can answer a
// question without a modal loop.
class MessageBoxes {
public:
    enum class Icon { None, Information, Warning, Question };
    virtual ~MessageBoxes() = default;
    virtual void notify(QWidget *parent, const QString &title, const QString &text, Icon icon);
    // A question with the buttons 是 and 否; true for 是.
    virtual bool ask(QWidget *parent, const QString &title, const QString &text);
};
