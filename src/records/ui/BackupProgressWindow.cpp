#include "BackupProgressWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

BackupProgressWindow::BackupProgressWindow(QWidget *parent) : QProgressDialog(parent)
{
    setObjectName(u"备份进度窗口"_s);
    setWindowTitle(u"正在备份"_s);
    setLabelText(u"正在备份记录数据库，完成后软件将自动关闭，请稍候…"_s);
    setCancelButton(nullptr);
    setRange(0, 100);
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    // Shown by its owner after a second, not by QProgressDialog's own estimate.
    setMinimumDuration(std::numeric_limits<int>::max());
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(360);
}

void BackupProgressWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void BackupProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would cancel a progress dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}
