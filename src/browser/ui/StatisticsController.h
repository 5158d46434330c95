#pragma once

#include "PageContext.h"

#include <QObject>

class RecordsPage;

// The counting and deleting items of the record tree's menu "树形框右键":
// examinations per day, month and year of the selected node, and deleting an
// examination (at once) or a whole month or year (after asking). A deletion
// renumbers the records after it, logs itself and selects the node that
// moved into the freed place, all or nothing.
class StatisticsController final : public QObject {
    Q_OBJECT
public:
    StatisticsController(const PageContext &context, RecordsPage *page, QObject *parent = nullptr);

    void countDay();
    void countMonth();
    void countYear();
    // Asks `question` first unless it is empty.
    void deleteSelected(const QString &question);

private:
    void tell(const QString &text);

    PageContext m_s;
    RecordsPage *m_page;
};
