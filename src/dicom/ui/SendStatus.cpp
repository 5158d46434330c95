/*
 * Keeps a flat red button beside the hint label, counting the examinations waiting to be sent and
 * those that failed, and a dialog listing the queue that is built on first use. Each queueChanged
 * from the sender resets the button's text and visibility, and place() then splits the hint
 * label's first width between the hint and the button. While the dialog exists, the same signal
 * also refills its table, decoding each job's first object to show the patient name and study
 * date.
 */
#include "SendStatus.h"

#include "ArchiveSender.h"
#include "StudyObjects.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int ButtonWidth = 150;

// A null file or a missing element leaves the value empty; the text is cut to 64 characters.
QString text(DcmFileFormat *file, const DcmTagKey &key)
{
    OFString value;
    if (file)
        file->getDataset()->findAndGetOFStringArray(key, value);
    return QString::fromUtf8(value.c_str()).left(64);
}

} // namespace

SendStatus::SendStatus(QLabel *hintLabel, ArchiveSender *sender, QObject *parent)
    : QObject(parent), m_hint(hintLabel), m_sender(sender),
      m_button(new QPushButton(hintLabel->parentWidget())), m_hintWidth(hintLabel->width())
{
    m_button->setObjectName(u"发送状态按钮"_s);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setStyleSheet(u"QPushButton { color: #c00000; text-align: right; border: none; }"_s);
    m_button->setToolTip(u"查看等待发送和发送失败的检查"_s);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &SendStatus::showList);
    connect(sender, &ArchiveSender::queueChanged, this, &SendStatus::refresh);
}

void SendStatus::place()
{
    const QRect hint = m_hint->geometry();
    // The button is 150 px wide, or half the hint width when that is smaller. For a 400 px hint it
    // sits 250 px in and the hint keeps 246 px; for a 200 px hint the button is 100 px wide.
    const int width = std::min(ButtonWidth, m_hintWidth / 2);
    m_button->setGeometry(hint.x() + m_hintWidth - width, hint.y(), width, hint.height());
    // The hint text keeps the rest of the row.
    m_hint->resize(m_button->isHidden() ? m_hintWidth : m_hintWidth - width - 4, hint.height());
    m_button->raise();
}

void SendStatus::refresh()
{
    const int waiting = m_sender->waitingCount();
    const int failed = m_sender->failedCount();
    QStringList parts;
    if (waiting > 0)
        parts << u"待发送%1份"_s.arg(waiting);
    if (failed > 0)
        parts << u"%1份发送失败"_s.arg(failed);
    // With both counts the text reads like "待发送2份，1份发送失败"; with neither it is empty and the button
    // hides.
    m_button->setText(parts.join(u"，"_s));
    m_button->setVisible(!parts.isEmpty());
    place();
}

void SendStatus::showList()
{
    // The dialog deletes itself on close and m_list is a QPointer, so m_list is null again after a
    // close and the next click builds a new dialog.
    if (!m_list) {
        m_list = new QDialog(m_hint->window());
        m_list->setObjectName(u"发送队列窗口"_s);
        m_list->setWindowTitle(u"发送到影像归档服务器"_s);
        m_list->setAttribute(Qt::WA_DeleteOnClose);
        m_list->setFont(m_hint->window()->font());
        auto *table = new QTableWidget(m_list);
        table->setObjectName(u"发送队列表格"_s);
        table->setColumnCount(4);
        table->setHorizontalHeaderLabels({u"姓名"_s, u"检查日期"_s, u"对象数"_s, u"状态"_s});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setStretchLastSection(true);
        auto *retry = new QPushButton(u"重新发送失败的检查"_s, m_list);
        retry->setObjectName(u"发送队列重试按钮"_s);
        auto *close = new QPushButton(u"关闭"_s, m_list);
        auto *layout = new QVBoxLayout(m_list);
        layout->addWidget(table);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(retry);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        m_list->resize(520, 300);
        connect(close, &QPushButton::clicked, m_list, &QDialog::close);
        connect(retry, &QPushButton::clicked, this, [this] { m_sender->retryFailed(); });
        // With the dialog as context, this connection ends when the dialog is deleted, so the
        // captured table is never used after it goes.
        connect(m_sender, &ArchiveSender::queueChanged, m_list, [this, table] {
            const QList<SendQueue::JobSummary> jobs = m_sender->queueSummary();
            table->setRowCount(int(jobs.size()));
            for (int row = 0; row < jobs.size(); ++row) {
                const SendQueue::JobSummary &j = jobs.at(row);
                QString error;
                // If decoding fails the file is null, and the name and date cells come out empty.
                const std::unique_ptr<DcmFileFormat> file = StudyObjects::decode(j.firstObject, &error);
                const QString date = text(file.get(), DCM_StudyDate);
                const QStringList cells = {
                    text(file.get(), DCM_PatientName).replace(u'^', QString()).section(u'=', -1),
                    date.size() == 8 ? date.left(4) + u"-"_s + date.mid(4, 2) + u"-"_s + date.right(2) : date,
                    QString::number(j.objects), j.failed ? u"多次被拒收，已停止重试"_s : u"等待发送"_s};
                for (int col = 0; col < cells.size(); ++col)
                    table->setItem(row, col, new QTableWidgetItem(cells.at(col)));
            }
        });
    }
    // Emitting the sender's own signal fills the table at once and also refreshes the button
    // through refresh().
    emit m_sender->queueChanged();
    m_list->show();
    m_list->raise();
}
