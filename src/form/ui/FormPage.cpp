#include "FormPage.h"

#include "ChoiceLists.h"
#include "FindControl.h"
#include "StartupSettings.h"

#include <QComboBox>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

FormPage::FormPage(QWidget *window, QObject *parent) : QObject(parent), m_window(window)
{}

void FormPage::applyStartupSettings(const StartupSettings &settings)
{
    appendChoices(findControl<QComboBox>(m_window, u"送检科室组合框"_s), settings.departments);
    appendChoices(findControl<QComboBox>(m_window, u"检查医师组合框"_s), settings.examiningDoctors);
    setInputFontSize(settings.inputFontSize);
}

void FormPage::setInputFontSize(int points)
{
    for (const auto &name : {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s}) {
        auto *box = findControl<QPlainTextEdit>(m_window, name);
        QFont f = box->font();
        f.setPointSize(points);
        box->setFont(f);
    }
}
