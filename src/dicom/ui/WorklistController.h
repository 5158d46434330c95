#pragma once

#include "PageContext.h"
#include "WorklistQuery.h"
#include "WorklistWindow.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

class FormPage;

// The 工作列表 button of the diagnosis page: asks the worklist server for
// today's ultrasound examinations off the window's thread, lists them, and
// fills the form from the one the doctor double-clicks. The chosen entry is
// kept for sending until the next examination starts, and only while the
// form still holds its name.
class WorklistController final : public QObject {
    Q_OBJECT
public:
    // How long the window waits for the query before it gives up on it (the
    // query ends itself before: Worklist::DeadlineSeconds).
    static constexpr int AnswerTimeoutMs = (Worklist::DeadlineSeconds + 5) * 1000;

    WorklistController(const PageContext &context, FormPage *form, QObject *parent = nullptr);
    ~WorklistController() override;

    void OpenWorklist();
    // Shows the button when the worklist is switched on.
    void applySettings();
    // The next examination starts: the chosen entry no longer applies.
    void forget();
    // The entry the form was filled from, when `filedName` (spaces removed)
    // is still its name.
    std::optional<WorklistEntry> entryFor(const QString &filedName) const;

    WorklistWindow *window() const { return m_window; }

private:
    void startQuery();
    void onAnswer(int generation, const WorklistAnswer &answer);
    void onDeadline();
    void fail(const QString &reason);
    void stopQuery();
    void fill(const WorklistEntry &entry);

    PageContext m_s;
    FormPage *m_form;
    QPointer<WorklistWindow> m_window;
    QTimer m_deadline;
    int m_generation = 0;
    // The query running; set to stop it (a new query, the window gave up, closing).
    std::shared_ptr<std::atomic<bool>> m_stopQuery;
    std::optional<WorklistEntry> m_chosen;
    // Last: waited for before anything above goes.
    QThreadPool m_pool;
};
