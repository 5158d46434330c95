#include "LoginController.h"

#include "DatabaseChooser.h"
#include "FindControl.h"
#include "FirstPasswordWindow.h"
#include "MessageBoxes.h"
#include "PageLock.h"
#include "Password.h"
#include "PasswordVerifier.h"
#include "ProcessValues.h"
#include "SettingsStore.h"
#include "StartupSettings.h"
#include "TabControl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const auto NoPasswordText = QString::fromUtf16(StartupSettings::NoPasswordText);
const auto NoDatabaseText = QString::fromUtf16(StartupSettings::NoDatabaseText);

// The database path loses the spaces around it only: folders with a space in
// their name are common, and removing inner spaces would name another file.
QString trimmedPath(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isLeftPress(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress &&
           static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

LoginController::LoginController(const PageContext &context, DatabaseChooser *databases, PageLock *pages,
                                 QObject *parent)
    : QObject(parent), m_s(context), m_databases(databases), m_pages(pages), m_verifier(new PasswordVerifier(this))
{
    m_loginBox = findControl<QLineEdit>(m_s.window, u"登陆码编辑框"_s);
    m_loginBox->installEventFilter(this);
    connect(m_loginBox, &QLineEdit::textChanged, this, &LoginController::onLoginTextChanged);
    connect(findControl<QPushButton>(m_s.window, u"确定登录按钮"_s), &QPushButton::clicked, this,
            &LoginController::onLoginClicked);
    connect(findControl<QPushButton>(m_s.window, u"修改密码按钮"_s), &QPushButton::clicked, this,
            &LoginController::onChangePassword);
    connect(findControl<TabControl>(m_s.window, u"高级选择夹1"_s), &TabControl::currentChanged, this,
            &LoginController::onPageChanged);
    connect(m_verifier, &PasswordVerifier::verified, this, &LoginController::onVerified);
    connect(m_databases, &DatabaseChooser::databaseCreated, this, [this] {
        if (m_s.values->LoginPassword.isEmpty())
            openFirstPasswordWindow();
    });
}

LoginController::~LoginController() = default;

void LoginController::applyStartupSettings(const StartupSettings &settings)
{
    findControl<QLabel>(m_s.window, u"登录标题标签"_s)->setText(settings.softwareTitle);
    if (!settings.passwordStored) {
        m_loginBox->setEchoMode(QLineEdit::Normal);
        m_loginBox->setText(NoPasswordText);
        m_pages->setDatabaseControlsVisible(true);
    } else {
        m_loginBox->setEchoMode(QLineEdit::Password);
    }
    findControl<QLineEdit>(m_s.window, u"数据库编辑框"_s)->setText(settings.databaseDisplayText);
    // Without a database there is nothing to log in to: the doctor must choose one.
    if (settings.databasePath.isEmpty())
        m_pages->setDatabaseControlsVisible(true);
}

void LoginController::waitForChecks()
{
    m_verifier->waitForDone();
}

QString LoginController::storedPassword() const
{
    return m_s.settings->read(SettingKeys::LoginPassword);
}

QString LoginController::storePassword(const QString &password) const
{
    // The empty text means no password; anything else is kept only as a hash.
    // A hash that could not be made must not be stored as "no password".
    const QString stored = password.isEmpty() ? QString() : Password::hash(password);
    if (!password.isEmpty() && stored.isEmpty())
        return u"密码未能保存，请稍后再试。"_s;
    if (!m_s.settings->write(SettingKeys::LoginPassword, stored))
        return m_s.settings->writeFailureText();
    return {};
}

bool LoginController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_loginBox) {
        if (isLeftPress(event)) {
            m_loginBox->setEchoMode(QLineEdit::Password);
            if (m_loginBox->text() == NoPasswordText)
                m_loginBox->clear();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Before the first login Enter does nothing; the button must be used.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_s.values->LoggedIn) {
                unlock();
                return true;
            }
        }
    } else if (m_firstWindow && isLeftPress(event)) {
        findControl<QRadioButton>(m_firstWindow, u"单选框2"_s)->setChecked(true);
        findControl<QRadioButton>(m_firstWindow, u"单选框1"_s)->setChecked(false);
    }
    return QObject::eventFilter(watched, event);
}

void LoginController::onLoginTextChanged(const QString &text)
{
    // While a click is checked the verifier answers that click only; the text
    // typed meanwhile is checked after it.
    if (m_s.values->LoggedIn || m_loginCheck)
        return;
    const QString stored = storedPassword();
    const QString typed = Password::normalise(text);
    // Only a hash takes long to check; anything else is answered at once.
    if (Password::isHash(stored))
        m_verifier->request(stored, typed);
    else
        onTypedVerified(typed, Password::matches(stored, typed));
}

void LoginController::onVerified(const QString &typed, bool matches)
{
    if (!m_loginCheck) {
        onTypedVerified(typed, matches);
        return;
    }
    const QString stored = *std::exchange(m_loginCheck, std::nullopt);
    finishLogin(stored, typed, matches);
    if (!m_s.values->LoggedIn && Password::normalise(m_loginBox->text()) != typed)
        onLoginTextChanged(m_loginBox->text());
}

void LoginController::onTypedVerified(const QString &typed, bool matches)
{
    // The box may have moved on (or the user logged in) while the check ran.
    if (!matches || m_s.values->LoggedIn || Password::normalise(m_loginBox->text()) != typed)
        return;
    m_s.values->LoginPassword = typed;
    const QString path = m_s.settings->read(SettingKeys::DatabasePath);
    if (!path.isEmpty())
        findControl<QLineEdit>(m_s.window, u"数据库编辑框"_s)->setText(path);
    m_pages->setDatabaseControlsVisible(true);
}

void LoginController::unlock()
{
    if (Password::normalise(m_loginBox->text()) == m_s.values->LoginPassword) {
        m_loginBox->clear();
        m_pages->unlock();
        return;
    }
    m_s.messages->notify(m_s.window, u"提示"_s, u"您输入的密码不正确。"_s, MessageBoxes::Icon::None);
    m_loginBox->clear();
    m_loginBox->setFocus();
}

void LoginController::onLoginClicked()
{
    if (m_s.values->LoggedIn) {
        unlock();
        return;
    }
    // A click while one is being checked is ignored, so that a double click
    // neither logs in twice nor shows the message twice.
    if (m_loginCheck)
        return;
    const QString typed = Password::normalise(m_loginBox->text());
    const QString stored = storedPassword();
    // A hash is checked off this thread like a keystroke, even one refused at
    // once, so that no stored value can hold the window.
    if (Password::isHash(stored)) {
        m_loginCheck = stored;
        m_verifier->request(stored, typed);
        return;
    }
    finishLogin(stored, typed,
                Password::matches(stored, typed) || (stored.isEmpty() && m_loginBox->text() == NoPasswordText));
}

void LoginController::finishLogin(const QString &stored, const QString &typed, bool accepted)
{
    if (!accepted) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"密码有误，请重新填写。"_s, MessageBoxes::Icon::Information);
        return;
    }
    m_s.values->LoginPassword = stored.isEmpty() ? QString() : typed;
    // A password an older system kept in the clear is replaced by its hash now;
    // if that cannot be stored, the next login tries again.
    if (Password::needsRehash(stored))
        storePassword(typed);

    const QString path = trimmedPath(findControl<QLineEdit>(m_s.window, u"数据库编辑框"_s)->text());
    if (path.isEmpty() || path == NoDatabaseText) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"数据库未创建，请新建一个数据库或指定一个已有的数据库。"_s,
                             MessageBoxes::Icon::Information);
        return;
    }
    if (!m_databases->OpenRecordDatabase(path))
        m_s.messages->notify(m_s.window, u"提示"_s, u"数据库不正确，请新建一个数据库或指定一个已有的数据库。"_s,
                             MessageBoxes::Icon::Information);
}

void LoginController::onPageChanged(int index)
{
    if (index != 0 || !m_s.values->LoggedIn)
        return;
    m_pages->lock();
    m_loginBox->setFocus();
}

void LoginController::onChangePassword()
{
    auto *oldBox = findControl<QLineEdit>(m_s.window, u"原密码编辑框"_s);
    auto *newBox = findControl<QLineEdit>(m_s.window, u"新密码编辑框"_s);
    auto *confirmBox = findControl<QLineEdit>(m_s.window, u"新确认编辑框"_s);
    const QString oldPassword = Password::normalise(oldBox->text());
    const QString newPassword = Password::normalise(newBox->text());
    if (oldPassword != m_s.values->LoginPassword) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"原密码不正确，请重新输入。"_s, MessageBoxes::Icon::Information);
        oldBox->clear();
        oldBox->setFocus();
        return;
    }
    if (newPassword != Password::normalise(confirmBox->text())) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"新密码与确认码不一致，请重新填写。"_s,
                             MessageBoxes::Icon::Information);
        newBox->clear();
        confirmBox->clear();
        newBox->setFocus();
        return;
    }
    if (const QString problem = storePassword(newPassword); !problem.isEmpty()) {
        m_s.messages->notify(m_s.window, u"提示"_s, problem + u"原密码仍然有效。"_s, MessageBoxes::Icon::Warning);
        return;
    }
    m_s.values->LoginPassword = newPassword;
    m_s.messages->notify(m_s.window, u"提示"_s, u"修改密码成功"_s, MessageBoxes::Icon::None);
    oldBox->clear();
    newBox->clear();
    confirmBox->clear();
}

void LoginController::openFirstPasswordWindow()
{
    FirstPasswordWindow window(m_s.window);
    m_firstWindow = &window;
    auto *newBox = findControl<QLineEdit>(&window, u"新密码编辑框"_s);
    auto *confirmBox = findControl<QLineEdit>(&window, u"新密码确认编辑框"_s);
    newBox->installEventFilter(this);
    confirmBox->installEventFilter(this);
    connect(findControl<QRadioButton>(&window, u"单选框2"_s), &QRadioButton::clicked, newBox,
            [newBox] { newBox->setFocus(); });
    connect(findControl<QPushButton>(&window, u"确认登录密码按钮"_s), &QPushButton::clicked, this,
            &LoginController::onFirstPasswordConfirmed);
    findControl<QPushButton>(&window, u"确认登录密码按钮"_s)->setFocus();
    window.exec();
    m_firstWindow = nullptr;
    // However it closed, the next login reads the password from the store again.
    m_s.values->LoginPassword.clear();
}

void LoginController::onFirstPasswordConfirmed()
{
    FirstPasswordWindow *window = m_firstWindow;
    if (!window)
        return;
    if (findControl<QRadioButton>(window, u"单选框1"_s)->isChecked()) {
        m_s.values->LoginPassword.clear();
        window->accept();
        return;
    }
    auto *newBox = findControl<QLineEdit>(window, u"新密码编辑框"_s);
    auto *confirmBox = findControl<QLineEdit>(window, u"新密码确认编辑框"_s);
    const QString password = Password::normalise(newBox->text());
    if (password != Password::normalise(confirmBox->text())) {
        newBox->clear();
        confirmBox->clear();
        newBox->setFocus();
        return;
    }
    if (const QString problem = storePassword(password); !problem.isEmpty()) {
        m_s.messages->notify(window, u"提示"_s, problem, MessageBoxes::Icon::Warning);
        return;
    }
    m_s.values->LoginPassword = password;
    m_loginBox->setEchoMode(QLineEdit::Password);
    {
        // The box shows the new password so that the user can log in at once;
        // that typing needs no check.
        const QSignalBlocker quiet(m_loginBox);
        m_loginBox->setText(password);
    }
    window->accept();
}
