/*
 * Builds the first-run dialog that asks whether to set a login password: two radio buttons for the
 * choice, two masked boxes for the password and its confirmation, and a confirm button. Every
 * control gets an object name and a fixed place in the 240 by 132 client area.
 */
#include "FirstPasswordWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// Creates a named child of parent at the given geometry. The parent owns it; callers set the text
// or echo mode on the returned pointer.
template <typename T>
T *place(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *c = new T(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, w, h);
    return c;
}

} // namespace

FirstPasswordWindow::FirstPasswordWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FirstPasswordWindow"_s);
    setWindowTitle(u"是否设置软件登录密码"_s);
    move(50, 50);
    // The client area is 132 pixels high; the frame belongs to the window manager.
    setFixedSize(240, 132);

    place<QRadioButton>(this, u"单选框1"_s, 16, 12, 92, 24)->setText(u"不设登录密码"_s);
    place<QRadioButton>(this, u"单选框2"_s, 124, 12, 92, 24)->setText(u"我要设置密码"_s);
    place<QLabel>(this, u"标签1"_s, 16, 40, 56, 20)->setText(u"输入密码："_s);
    place<QLineEdit>(this, u"新密码编辑框"_s, 76, 40, 140, 20)->setEchoMode(QLineEdit::Password);
    place<QLabel>(this, u"标签2"_s, 16, 68, 56, 20)->setText(u"再次确认："_s);
    place<QLineEdit>(this, u"新密码确认编辑框"_s, 76, 68, 140, 20)->setEchoMode(QLineEdit::Password);
    auto *ok = place<QPushButton>(this, u"确认登录密码按钮"_s, 83, 96, 68, 28);
    ok->setText(u"确定"_s);
    // Initial focus is on the confirm button rather than the first radio button.
    ok->setFocus();
}
