/*
 * Builds each message box on the stack with its own button captions and runs it modally with exec,
 * so each call returns only once the user has closed the box.
 */
#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

void MessageBoxes::notify(QWidget *parent, const QString &title, const QString &text, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    // Maps the class's own icon choice onto QMessageBox's icons one to one.
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.addButton(u"确定"_s, QMessageBox::AcceptRole);
    box.exec();
}

bool MessageBoxes::ask(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(u"是"_s, QMessageBox::YesRole);
    box.addButton(u"否"_s, QMessageBox::NoRole);
    box.exec();
    // Any way of closing the box other than clicking 是 gives false.
    return box.clickedButton() == yes;
}
