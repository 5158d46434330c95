#pragma once

#include "PageContext.h"
#include "WorklistQuery.h"
#include "WorklistWindow.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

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
    // How long the window waits for the server before it says so.
    static constexpr int AnswerTimeoutMs = 5000;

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
    void fill(const WorklistEntry &entry);

    PageContext m_s;
    FormPage *m_form;
    QPointer<WorklistWindow> m_window;
    QTimer m_deadline;
    int m_generation = 0;
    std::optional<WorklistEntry> m_chosen;
    // Last: waited for before anything above goes.
    QThreadPool m_pool;
};
