/*
 * Applies one paper choice everywhere it is kept, storing A4 as "1" and 16K as empty text to match
 * start-up's "1" test.
 */
#include "SetPaper.h"

#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "SettingKeys.h"
#include "SettingsStore.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

bool SetPaper(const PageContext &context, bool a4)
{
    // Set before the write so the session prints on the chosen paper even when the file refuses
    // it.
    context.values->PaperA4 = a4;
    const bool stored = context.settings->write(SettingKeys::PaperA4, a4 ? u"1"_s : QString());
    if (!stored)
        context.messages->notify(context.window, u"提示"_s, context.settings->writeFailureText(),
                                 MessageBoxes::Icon::Warning);
    // Entry 1 is A4 and entry 0 is 16K, as in SettingsPage.
    findControl<QComboBox>(context.window, u"报告单纸张组合框"_s)->setCurrentIndex(a4 ? 1 : 0);
    context.hint->show(paperHint(a4));
    return stored;
}

QString paperHint(bool a4)
{
    return a4 ? u"当前用A4纸打印报告，若需16开纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s
              : u"当前用16开纸打印报告，若需A4纸打印请右击<打印报告>按钮或到设置标签页进行设置。"_s;
}
