#pragma once

#include <QObject>
#include <QString>

class QLabel;

// The hint line at the top of the window ("提示透明标签"): one short sentence
// that tells the doctor what the control in hand does or what to do next.
// Every page writes it through this owner, so that what shows there is decided
// in one place.
class HintLine final : public QObject {
    Q_OBJECT
public:
    explicit HintLine(QLabel *label, QObject *parent = nullptr);

    void show(const QString &text);
    void clear();
    QString text() const;

private:
    QLabel *m_label;
};
