#pragma once

#include <QObject>
#include <QPointer>

#include "FirstPasswordWindow.h"
#include <QString>

class FirstPasswordWindow;
class MessageBoxes;
class PasswordVerifier;
class RecordDatabaseController;
class SettingsStore;
class TabControl;
class QLineEdit;
class QWidget;
struct ProcessValues;

// The shared login password: the login page (box, button, Enter), locking
// the pages when the login page is shown again, the password change on the
// settings page and the first-run password window. The password is stored as
// a salted hash; see Password.
class LoginController final : public QObject {
    Q_OBJECT
public:
    struct Services {
        QWidget *window = nullptr;
        ProcessValues *values = nullptr;
        const SettingsStore *settings = nullptr;
        MessageBoxes *messages = nullptr;
        RecordDatabaseController *records = nullptr;
    };

    explicit LoginController(const Services &services, QObject *parent = nullptr);
    ~LoginController() override;

    // Waits until the keystroke checks in hand have answered (tests).
    void waitForChecks();
    // The first-run window while it is open (tests drive it), else null.
    FirstPasswordWindow *firstPasswordWindow() const { return m_firstWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoginClicked();
    void onLoginTextChanged(const QString &text);
    void onTypedVerified(const QString &typed, bool matches);
    void onPageChanged(int index);
    void onChangePassword();
    void openFirstPasswordWindow();
    void onFirstPasswordConfirmed();
    void unlock();
    QString storedPassword() const;
    // False when the password could not be hashed; nothing is stored then.
    bool storePassword(const QString &password) const;

    Services m_s;
    TabControl *m_tabs = nullptr;
    QLineEdit *m_loginBox = nullptr;
    PasswordVerifier *m_verifier = nullptr;
    QPointer<FirstPasswordWindow> m_firstWindow;
};
