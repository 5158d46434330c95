#include "RecordsPage.h"

#include "ChoiceLists.h"
#include "FindControl.h"
#include "RecordTreeModel.h"
#include "StartupSettings.h"

#include <QComboBox>
#include <QTreeView>

using namespace Qt::StringLiterals;

RecordsPage::RecordsPage(QWidget *window, QObject *parent)
    : QObject(parent), m_window(window), m_tree(new RecordTreeModel(this))
{
    findControl<QTreeView>(window, u"树型框1"_s)->setModel(m_tree);
}

void RecordsPage::applyStartupSettings(const StartupSettings &settings)
{
    appendChoices(findControl<QComboBox>(m_window, u"导出科组合框"_s), settings.departments);
}
