#pragma once

#include <QObject>

class QWidget;
struct StartupSettings;

// The examination form on the diagnosis page: the particulars, the report
// boxes and the doctors' lists.
class FormPage final : public QObject {
    Q_OBJECT
public:
    explicit FormPage(QWidget *window, QObject *parent = nullptr);

    // The department and doctor lists and the size of the report text.
    void applyStartupSettings(const StartupSettings &settings);
    // Points of the findings, impression and remarks boxes.
    void setInputFontSize(int points);

private:
    QWidget *m_window;
};
