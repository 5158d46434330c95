/*
 * Builds the fixed-size dialog that offers to set a first login password; LoginController finds
 * its controls by these object names, wires their behaviour and reads both password boxes.
 */
#include "FirstPasswordWindow.h"

#include "PlaceControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

FirstPasswordWindow::FirstPasswordWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FirstPasswordWindow"_s);
    setWindowTitle(u"是否设置软件登录密码"_s);
    move(50, 50);
    // The client area is 132 pixels high; the frame belongs to the window manager.
    setFixedSize(240, 132);

    // Neither choice starts checked; a left click in either password box checks 单选框2 through
    // LoginController's event filter.
    placeControl<QRadioButton>(this, u"单选框1"_s, 16, 12, 92, 24)->setText(u"不设登录密码"_s);
    placeControl<QRadioButton>(this, u"单选框2"_s, 124, 12, 92, 24)->setText(u"我要设置密码"_s);
    placeControl<QLabel>(this, u"标签1"_s, 16, 40, 56, 20)->setText(u"输入密码："_s);
    placeControl<QLineEdit>(this, u"新密码编辑框"_s, 76, 40, 140, 20)->setEchoMode(QLineEdit::Password);
    placeControl<QLabel>(this, u"标签2"_s, 16, 68, 56, 20)->setText(u"再次确认："_s);
    placeControl<QLineEdit>(this, u"新密码确认编辑框"_s, 76, 68, 140, 20)->setEchoMode(QLineEdit::Password);
    auto *ok = placeControl<QPushButton>(this, u"确认登录密码按钮"_s, 83, 96, 68, 28);
    ok->setText(u"确定"_s);
    // LoginController gives this button the focus again before running the dialog.
    ok->setFocus();
}
