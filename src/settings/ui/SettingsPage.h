#pragma once

#include "PageContext.h"

#include <QObject>

#include <functional>

class QAction;
class QComboBox;
class QString;
class SettingsStore;
struct SettingKey;
struct StartupSettings;

// The department lists of the diagnosis, settings and records pages, which
// learn and lose departments together. The export list starts with "所有科",
// so its entries stand one lower.
inline constexpr const char16_t *DepartmentBoxes[] = {u"送检科室组合框", u"送检科室设置组合框", u"送检医师所在科组合框",
                                                      u"导出科组合框"};

// The settings page: the doctors' and departments' lists, the software and
// report titles, the font size and the paper. Every change is stored at once
// and shown at once wherever the diagnosis and records pages offer it.
class SettingsPage final : public QObject {
    Q_OBJECT
public:
    // Sets the input font size and stores it; false when the store refused
    // (the routine has told the user). The text boxes' menu uses the same one.
    using FontSizeRoutine = std::function<bool(int points)>;

    SettingsPage(const PageContext &context, FontSizeRoutine chooseFontSize, QObject *parent = nullptr);

    // Every box shows what the settings file holds now.
    void applyStartupSettings(const StartupSettings &settings);

    // Whether a check before filing is switched on (the items of "备案检查菜单").
    static bool checkIsOn(const SettingsStore &settings, const SettingKey &key);

private:
    QComboBox *combo(const QString &name) const;
    void notify(const QString &text);
    void succeed(const QString &text);
    void refuseWrite();
    // A typed name the settings file cannot hold as it is.
    void refuseName();

    void onExaminingDoctorButton();
    void onDepartmentButton();
    void onDoctorDepartmentPicked();
    void onReferringDoctorButton();
    void onSoftwareTitleButton();
    void onFontSizeButton();
    void onReportTitleButton();
    void onPaperButton();
    void onPageChanged(int index);
    void onCheckSwitched(QAction *action, const SettingKey &key, bool on);

    void addDepartment(const QString &name);
    void deleteDepartment(const QString &name);

    PageContext m_context;
    FontSizeRoutine m_chooseFontSize;
};
