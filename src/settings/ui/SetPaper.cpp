#include "SetPaper.h"

#include "FindControl.h"
#include "FormRules.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "SettingKeys.h"
#include "SettingsStore.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

bool SetPaper(const PageContext &context, bool a4)
{
    context.values->PaperA4 = a4;
    const bool stored = context.settings->write(SettingKeys::PaperA4, a4 ? u"1"_s : QString());
    if (!stored)
        context.messages->notify(context.window, u"提示"_s, context.settings->writeFailureText(),
                                 MessageBoxes::Icon::Warning);
    findControl<QComboBox>(context.window, u"报告单纸张组合框"_s)->setCurrentIndex(a4 ? 1 : 0);
    context.hint->show(FormRules::paperHint(a4));
    return stored;
}
