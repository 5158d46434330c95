#pragma once

#include "FirstPasswordWindow.h"
#include "PageContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DatabaseChooser;
class MessageBoxes;
class PageLock;
class PasswordVerifier;
class SettingsStore;
class QLineEdit;
class QWidget;
struct ProcessValues;
struct StartupSettings;

// The shared login password: the login page (box, button, Enter), locking
// the pages when the login page is shown again, the password change on the
// settings page and the first-run password window. The password is stored as
// a salted hash; see Password.
class LoginController final : public QObject {
    Q_OBJECT
public:
    LoginController(const PageContext &context, DatabaseChooser *databases, PageLock *pages, QObject *parent = nullptr);
    ~LoginController() override;

    // The login box and the database box as the settings file leaves them.
    void applyStartupSettings(const StartupSettings &settings);

    // Waits until the password checks in hand (keystrokes, 确定登录) have answered (tests).
    void waitForChecks();
    // Tests hold a check while it runs through this.
    PasswordVerifier *verifier() const { return m_verifier; }
    // The first-run window while it is open (tests drive it), else null.
    FirstPasswordWindow *firstPasswordWindow() const { return m_firstWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLoginClicked();
    void finishLogin(const QString &stored, const QString &typed, bool accepted);
    void onLoginTextChanged(const QString &text);
    void onVerified(const QString &typed, bool matches);
    void onTypedVerified(const QString &typed, bool matches);
    void onPageChanged(int index);
    void onChangePassword();
    void openFirstPasswordWindow();
    void onFirstPasswordConfirmed();
    void unlock();
    QString storedPassword() const;
    // Why the password could not be hashed or stored, empty when it was stored;
    // the stored password is unchanged then.
    QString storePassword(const QString &password) const;

    PageContext m_s;
    DatabaseChooser *m_databases;
    PageLock *m_pages;
    QLineEdit *m_loginBox = nullptr;
    PasswordVerifier *m_verifier = nullptr;
    // The stored value a 确定登录 click is being checked against; keystroke
    // checks wait until its answer has come.
    std::optional<QString> m_loginCheck;
    QPointer<FirstPasswordWindow> m_firstWindow;
};
