/*
 * Shows the worklist answers, driven by the controller through showQuerying, showEntries and
 * showFailure. The refresh button stays disabled from the start of a query until its answer or
 * failure arrives. The sorted entries are kept in m_entries in the same order as the table rows,
 * so a double-clicked row index picks its entry directly.
 */
#include "WorklistWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QStringList Columns = {u"时间"_s, u"姓名"_s,   u"性别"_s,   u"年龄"_s,
                             u"科室"_s, u"送检医师"_s, u"检查号"_s, u"检查项目"_s};

} // namespace

WorklistWindow::WorklistWindow(QWidget *parent)
    : QDialog(parent), m_table(new QTableWidget(this)), m_status(new QLabel(this)),
      m_refresh(new QPushButton(u"刷新"_s, this))
{
    setObjectName(u"工作列表窗口"_s);
    setWindowTitle(u"工作列表 - 今日超声检查"_s);
    m_table->setObjectName(u"工作列表表格"_s);
    m_status->setObjectName(u"工作列表状态标签"_s);
    m_refresh->setObjectName(u"工作列表刷新按钮"_s);
    m_table->setColumnCount(int(Columns.size()));
    m_table->setHorizontalHeaderLabels(Columns);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Seven widths for eight columns: the last column, 检查项目, stretches to fill the rest.
    const QList<int> widths = {50, 90, 40, 50, 90, 80, 100};
    for (int i = 0; i < widths.size(); ++i)
        m_table->setColumnWidth(i, widths.at(i));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_refresh);
    layout->addLayout(bottom);
    resize(720, 360);

    // Only the row matters; the column of the double click is ignored.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { onDoubleClicked(row); });
    connect(m_refresh, &QPushButton::clicked, this, &WorklistWindow::refreshRequested);
}

void WorklistWindow::showQuerying()
{
    // The entries are cleared with the rows, so a double click during a query chooses nothing.
    m_entries.clear();
    m_table->setRowCount(0);
    m_refresh->setEnabled(false);
    m_status->setText(u"正在查询工作列表……"_s);
    // Removes the red left by an earlier incomplete list.
    m_status->setStyleSheet({});
}

void WorklistWindow::showEntries(const QList<WorklistEntry> &answered, bool truncated, const QString &cutShort)
{
    // In the order of the day; entries without a time last.
    QList<WorklistEntry> entries = answered;
    std::stable_sort(entries.begin(), entries.end(), [](const WorklistEntry &a, const WorklistEntry &b) {
        // An entry with a time comes before one without. Two times compare as text, and two
        // entries without a time count as equal, so the stable sort keeps the server's order.
        // "08:30", "", "07:45" become "07:45", "08:30", "".
        return !a.time.isEmpty() && (b.time.isEmpty() || a.time < b.time);
    });
    m_entries = entries;
    m_refresh->setEnabled(true);
    m_table->setRowCount(int(entries.size()));
    int incomplete = 0;
    for (int row = 0; row < entries.size(); ++row) {
        const WorklistEntry &e = entries.at(row);
        const QStringList cells = {e.time,       e.name,           e.sex,           e.ageText(),
                                   e.department, e.referringDoctor, e.accessionNumber, e.procedure};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells.at(col));
            if (!e.skipped.isEmpty())
                item->setToolTip(u"未能读取："_s + e.skipped.join(u"、"_s));
            m_table->setItem(row, col, item);
        }
        if (!e.skipped.isEmpty())
            ++incomplete;
    }
    // With 12 entries, two of them incomplete, in a truncated list, this reads
    // "共12人，双击一行填入表单。其中2人有内容未能读取（已留空）。只列出前12人。".
    QString status = entries.isEmpty() ? u"今日没有待检查的超声病人。"_s
                                       : u"共%1人，双击一行填入表单。"_s.arg(entries.size());
    if (incomplete > 0)
        status += u"其中%1人有内容未能读取（已留空）。"_s.arg(incomplete);
    if (truncated)
        status += u"只列出前%1人。"_s.arg(entries.size());
    // A list cut short replaces the whole text, including the incomplete and truncated notes, with
    // the count received and the reason.
    if (!cutShort.isEmpty())
        status = u"列表不完整，只收到%1人（%2）。"_s.arg(entries.size()).arg(cutShort) +
                 (entries.isEmpty() ? QString() : u"双击一行填入表单。"_s);
    m_status->setText(status);
    // A list that is not all the server has stands out.
    m_status->setStyleSheet(cutShort.isEmpty() ? QString() : u"color: #c00000;"_s);
}

void WorklistWindow::showFailure(const QString &message)
{
    m_refresh->setEnabled(true);
    // The table and the status colour stay as they are; showQuerying has already emptied the
    // table.
    m_status->setText(message);
}

void WorklistWindow::onDoubleClicked(int row)
{
    // Rows outside the kept entries are ignored.
    if (row < 0 || row >= m_entries.size())
        return;
    emit chosen(m_entries.at(row));
}
