#include "DeletionLogWindow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DeletionLogWindow::DeletionLogWindow(QWidget *parent) : QDialog(parent), m_list(new QTreeWidget(this))
{
    setObjectName(u"删除记录日志窗口"_s);
    setWindowTitle(u"删除记录日志"_s);
    resize(760, 480);
    m_list->setObjectName(u"删除记录日志列表"_s);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({u"时间"_s, u"位置"_s, u"人数"_s, u"姓名"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 170);
    m_list->setColumnWidth(2, 50);
    auto *close = new QPushButton(u"关闭"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void DeletionLogWindow::showEntries(const QList<DeletionLogEntry> &entries)
{
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const DeletionLogEntry &e : entries) {
        auto *item = new QTreeWidgetItem(
            {e.time.toString(u"yyyy-MM-dd HH:mm:ss"_s), e.path, QString::number(e.count), e.names.join(u"、"_s)});
        item->setToolTip(3, e.names.join(u"、"_s));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    open();
}
