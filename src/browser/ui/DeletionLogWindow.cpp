/*
 * A dialog listing one page of deletion log entries, with a page label and previous and next
 * buttons that only emit signals; reading the pages is left to whoever listens. showPage replaces
 * the whole list each time and opens the dialog only when it is not yet visible.
 */
#include "DeletionLogWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DeletionLogWindow::DeletionLogWindow(QWidget *parent)
    : QDialog(parent), m_list(new QTreeWidget(this)), m_pageLabel(new QLabel(this)),
      m_previous(new QPushButton(u"上一页"_s, this)), m_next(new QPushButton(u"下一页"_s, this))
{
    setObjectName(u"删除记录日志窗口"_s);
    setWindowTitle(u"删除记录日志"_s);
    resize(760, 480);
    m_list->setObjectName(u"删除记录日志列表"_s);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({u"时间"_s, u"位置"_s, u"人数"_s, u"姓名"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // The list only shows the log; no cell can be changed.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 170);
    m_list->setColumnWidth(2, 50);
    m_pageLabel->setObjectName(u"删除记录日志页码标签"_s);
    m_previous->setObjectName(u"删除记录日志上一页按钮"_s);
    m_next->setObjectName(u"删除记录日志下一页按钮"_s);
    connect(m_previous, &QPushButton::clicked, this, &DeletionLogWindow::previousPageRequested);
    connect(m_next, &QPushButton::clicked, this, &DeletionLogWindow::nextPageRequested);
    auto *close = new QPushButton(u"关闭"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pageLabel, 1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
}

void DeletionLogWindow::showPage(const QList<DeletionLogEntry> &entries, int number, qint64 pages, qint64 total)
{
    // clear() deletes the previous page's items; the new ones are built first and added in one
    // call.
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const DeletionLogEntry &e : entries) {
        const QString names = e.names.join(u"、"_s);
        auto *item =
            new QTreeWidgetItem({e.time.toString(u"yyyy-MM-dd HH:mm:ss"_s), e.path, QString::number(e.count), names});
        // The path and the names can be longer than their columns, so the tooltip carries the full
        // text.
        item->setToolTip(1, e.path);
        item->setToolTip(3, names);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // With no entries, pages is 0; the label then reads page 1 of 1 instead of 1 of 0.
    m_pageLabel->setText(u"第 %1 页，共 %2 页（%3 条）"_s.arg(number).arg(std::max<qint64>(pages, 1)).arg(total));
    m_previous->setEnabled(number > 1);
    // With 0 pages both buttons are disabled, since number is at least 1.
    m_next->setEnabled(number < pages);
    // open() shows the dialog window-modal and returns at once; a later page only refills the
    // dialog that is already shown.
    if (!isVisible())
        open();
}
