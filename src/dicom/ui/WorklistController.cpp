/*
 * Runs worklist queries on its own thread pool and keeps track of which answer still counts. Each
 * query gets a new generation number and its own stop flag, and a single-shot deadline timer gives
 * up on it. Answers come back through onAnswer, which drops any whose generation is stale or whose
 * deadline has already fired. The entry the doctor double-clicks fills the form and stays in
 * m_chosen until forget(). At filing, entryFor hands it over only if the filed name matches.
 */
#include "WorklistController.h"

#include "Background.h"
#include "Button.h"
#include "Clock.h"
#include "DicomNetwork.h"
#include "DicomText.h"
#include "FindControl.h"
#include "FormPage.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "SettingsStore.h"
#include "TextSpaces.h"
#include "WorklistWindow.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

WorklistController::WorklistController(const PageContext &context, FormPage *form, QObject *parent)
    : QObject(parent), m_s(context), m_form(form)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(AnswerTimeoutMs);
    connect(&m_deadline, &QTimer::timeout, this, &WorklistController::onDeadline);
    connect(findControl<Button>(m_s.window, u"工作列表按钮"_s), &QPushButton::clicked, this,
            &WorklistController::OpenWorklist);
    // The button's visibility is set from the settings as they stand at construction.
    applySettings();
}

WorklistController::~WorklistController()
{
    // The running query is told to stop first, so waiting for the pool does not have to sit
    // through a whole query.
    stopQuery();
    m_pool.waitForDone();
}

void WorklistController::stopQuery()
{
    // Storing true reaches the query through the flag it shares; the reset drops only this
    // controller's share of it.
    if (m_stopQuery)
        m_stopQuery->store(true);
    m_stopQuery.reset();
}

void WorklistController::applySettings()
{
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    findControl<Button>(m_s.window, u"工作列表按钮"_s)->setVisible(setup.worklist.on);
}

void WorklistController::OpenWorklist()
{
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    // When switched off nothing happens at all; when the setup is incomplete the message names
    // what is missing.
    if (!setup.worklist.on)
        return;
    if (const QString problem = setup.worklist.problem(); !problem.isEmpty()) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"工作列表服务器的设置不完整：%1。请到设置页修改。"_s.arg(problem),
                             MessageBoxes::Icon::Information);
        return;
    }
    // While the window is open it is reused. After a close, WA_DeleteOnClose deletes it, the
    // QPointer becomes null, and a new window is made and connected here.
    if (!m_window) {
        m_window = new WorklistWindow(m_s.window);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setFont(m_s.window->font());
        connect(m_window, &WorklistWindow::chosen, this, &WorklistController::fill);
        connect(m_window, &WorklistWindow::refreshRequested, this, &WorklistController::startQuery);
    }
    m_window->show();
    m_window->raise();
    // Every open starts a fresh query, even when the window was already showing.
    startQuery();
}

void WorklistController::startQuery()
{
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    const int generation = ++m_generation;
    const QDate today = m_s.clock->now().date();
    if (m_window)
        m_window->showQuerying();
    // Starting the single-shot timer again restarts the full timeout for this query.
    m_deadline.start();
    // One query at a time: the one before is given up.
    stopQuery();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stopQuery = stop;
    runInBackground(
        m_pool, this,
        [setup, today, stop] {
            return Worklist::query(setup.worklist, setup.ownAeTitle, today, DicomNetwork::DefaultTimeoutSeconds,
                                   stop.get());
        },
        [this, generation](const WorklistAnswer &answer) { onAnswer(generation, answer); });
}

void WorklistController::onAnswer(int generation, const WorklistAnswer &answer)
{
    // A late answer to a query the window gave up on is dropped.
    if (generation != m_generation || !m_deadline.isActive())
        return;
    m_deadline.stop();
    // The query has ended, so its flag is only let go, not set.
    m_stopQuery.reset();
    if (!answer.error.isEmpty()) {
        fail(answer.error);
        return;
    }
    if (m_window)
        m_window->showEntries(answer.entries, answer.truncated, answer.incomplete);
}

void WorklistController::onDeadline()
{
    // Raising the generation makes any answer that still arrives stale.
    ++m_generation;
    stopQuery();
    // The seconds shown are AnswerTimeoutMs / 1000, that is Worklist::DeadlineSeconds + 5.
    fail(u"%1秒内没有应答"_s.arg(AnswerTimeoutMs / 1000));
}

void WorklistController::fail(const QString &reason)
{
    const QString message = u"无法连接工作列表服务器："_s + reason;
    if (m_window)
        m_window->showFailure(message);
    // The warning is parented to the worklist window when it is open, otherwise to the main
    // window.
    m_s.messages->notify(m_window ? static_cast<QWidget *>(m_window) : m_s.window, u"提示"_s, message,
                         MessageBoxes::Icon::Warning);
}

void WorklistController::fill(const WorklistEntry &entry)
{
    auto line = [this](const QString &name) { return findControl<QLineEdit>(m_s.window, name); };
    line(u"姓名编辑框"_s)->setText(entry.name);
    line(u"性别编辑框"_s)->setText(entry.sex);
    const QDate examination = findControl<QDateEdit>(m_s.window, u"检查日期框"_s)->date();
    // The age is worked out against the date in the form, not today. A negative value means no
    // age: the field is emptied and the unit label keeps its text.
    const DicomText::Age age = DicomText::ageAt(entry.birthDate, examination);
    line(u"年龄编辑框"_s)->setText(age.value < 0 ? QString() : QString::number(age.value));
    if (age.value >= 0)
        findControl<QLabel>(m_s.window, u"岁标签"_s)->setText(age.unit);
    // The lists learn these names at filing: what the hospital sent is made fit for the settings file.
    m_form->showDepartment(SettingsStore::storableName(entry.department),
                           SettingsStore::storableName(entry.referringDoctor));
    // Kept so that entryFor can hand it to the sender at filing.
    m_chosen = entry;
    if (!entry.skipped.isEmpty())
        m_s.hint->show(u"工作列表中以下内容未能读取，请手工填写："_s + entry.skipped.join(u"、"_s));
    if (m_window)
        m_window->close();
    line(u"姓名编辑框"_s)->setFocus();
}

void WorklistController::forget()
{
    m_chosen.reset();
}

std::optional<WorklistEntry> WorklistController::entryFor(const QString &filedName) const
{
    // No entry chosen, or a name that no longer matches once its spaces are removed, gives
    // nothing.
    if (!m_chosen || withoutSpaces(m_chosen->name) != filedName)
        return std::nullopt;
    return m_chosen;
}
