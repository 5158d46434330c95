#pragma once

#include <QObject>
#include <QPointer>

class ArchiveSender;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The examinations waiting to be sent and those the archive refused, shown
// where they stay visible: a small button at the right end of the hint line's
// row ("待发送2份", "1份发送失败"), beside the hint text rather than in it, so
// the hover hints never overwrite it. It is hidden while nothing waits. A
// click lists the examinations and offers to send the failed ones again.
class SendStatus final : public QObject {
    Q_OBJECT
public:
    SendStatus(QLabel *hintLabel, ArchiveSender *sender, QObject *parent = nullptr);

    QPushButton *button() const { return m_button; }
    QDialog *listWindow() const { return m_list; }

    void refresh();

private:
    void showList();
    void place();

    QLabel *m_hint;
    ArchiveSender *m_sender;
    QPushButton *m_button;
    QPointer<QDialog> m_list;
    int m_hintWidth;
};
