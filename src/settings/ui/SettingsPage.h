#pragma once

#include <QObject>

class QWidget;
struct StartupSettings;

// The settings page: the doctors' and departments' lists, the software and
// report titles, the font size and the paper.
class SettingsPage final : public QObject {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *window, QObject *parent = nullptr);

    // Every box shows what the settings file holds now.
    void applyStartupSettings(const StartupSettings &settings);

private:
    QWidget *m_window;
};
