#include "DeletionLogController.h"

#include "DeletionLogWindow.h"
#include "FindControl.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

DeletionLogController::DeletionLogController(const PageContext &context, QObject *parent)
    : QObject(parent), m_s(context)
{
    connect(findControl<QPushButton>(m_s.window, u"删除记录日志按钮"_s), &QPushButton::clicked, this,
            &DeletionLogController::showLog);
}

void DeletionLogController::showLog()
{
    RecordEngine &engine = m_s.database->engine();
    QList<DeletionLogEntry> entries;
    if (!engine.SetCurrent(RecordSchema::DatabaseAlias) || !engine.ReadDeletionLog(&entries)) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"删除记录日志无法读取：数据库没有打开或已损坏。"_s,
                             MessageBoxes::Icon::None);
        return;
    }
    if (!m_window) {
        m_window = new DeletionLogWindow(m_s.window);
        m_window->setFont(m_s.window->font());
    }
    m_window->showEntries(entries);
}
