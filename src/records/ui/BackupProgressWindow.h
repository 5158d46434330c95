#pragma once

#include <QProgressDialog>

// The window shutdown shows while a backup finishes. It has no cancel button
// and cannot be closed: a copy is never cut short.
class BackupProgressWindow final : public QProgressDialog {
    Q_OBJECT
public:
    explicit BackupProgressWindow(QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
