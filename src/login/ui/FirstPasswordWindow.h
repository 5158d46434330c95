#pragma once

#include <QDialog>

// The window that offers to set the login password right after a new record
// database was created.
class FirstPasswordWindow : public QDialog {
    Q_OBJECT
public:
    explicit FirstPasswordWindow(QWidget *parent = nullptr);
};
