#include "SettingsPage.h"

#include "ChoiceLists.h"
#include "FindControl.h"
#include "StartupSettings.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

SettingsPage::SettingsPage(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{}

void SettingsPage::applyStartupSettings(const StartupSettings &settings)
{
    appendChoices(findControl<QComboBox>(m_window, u"送检科室设置组合框"_s), settings.departments);
    appendChoices(findControl<QComboBox>(m_window, u"送检医师所在科组合框"_s), settings.departments);
    appendChoices(findControl<QComboBox>(m_window, u"检查医师设置组合框"_s), settings.examiningDoctors);
    // A size the list does not offer leaves the list at its default entry.
    if (const int entry = StartupSettings::fontSizeEntry(settings.inputFontSize); entry >= 0)
        findControl<QComboBox>(m_window, u"字体大小组合框"_s)->setCurrentIndex(entry);
    findControl<QLineEdit>(m_window, u"报告单标题编辑框"_s)->setText(settings.reportTitle);
    findControl<QComboBox>(m_window, u"报告单纸张组合框"_s)->setCurrentIndex(settings.paperA4 ? 1 : 0);
    findControl<QLineEdit>(m_window, u"软件标题编辑框"_s)->setText(settings.windowCaption);
}
