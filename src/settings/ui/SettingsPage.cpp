/*
 * Wires the settings page's controls, found by object name, to handlers that change the settings
 * file, the shared ProcessValues and the choice lists. The name-list handlers check the name,
 * write the file first, and change in-memory lists and combo boxes only once the write succeeds. A
 * refused write therefore leaves the page as it was, and the user is shown writeFailureText(). The
 * title handlers, by contrast, change the session's value whatever the write gives. The
 * constructor only connects signals; applyStartupSettings fills the lists and check marks. Paper
 * goes through SetPaper and font size through the routine the owner passes in.
 */
#include "SettingsPage.h"

#include "ChoiceLists.h"
#include "DesktopLauncher.h"
#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "SetPaper.h"
#include "SettingKeys.h"
#include "SettingsStore.h"
#include "StartupSettings.h"
#include "TabControl.h"
#include "TextSpaces.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

// Position of the settings page in the tab control.
constexpr int SettingsPageIndex = 3;

// The items of "备案检查菜单" and the switches they keep.
struct CheckSwitch {
    const char16_t *item;
    // Refers to one of the SettingKeys constants, which last for the whole program; the lambdas
    // below keep this reference.
    const SettingKey &key;
};
// Each item is looked up by its text in the menu, so the order of rows carries no meaning.
const CheckSwitch checkSwitches[] = {
    {u"测量值未填写", SettingKeys::CheckBlanks},
    {u"所见与提示不对应", SettingKeys::CheckPairing},
    {u"器官与性别不符", SettingKeys::CheckSex},
    {u"姓名为空", SettingKeys::CheckName},
};

} // namespace

SettingsPage::SettingsPage(const PageContext &context, FontSizeRoutine chooseFontSize, QObject *parent)
    : QObject(parent), m_context(context), m_chooseFontSize(std::move(chooseFontSize))
{
    // The clicked signal's checked flag is dropped on connection, since the handlers take no
    // arguments.
    const std::pair<const char16_t *, void (SettingsPage::*)()> buttons[] = {
        {u"检查医师增删按钮", &SettingsPage::onExaminingDoctorButton},
        {u"送检科室操作按钮", &SettingsPage::onDepartmentButton},
        {u"送检医师操作按钮", &SettingsPage::onReferringDoctorButton},
        {u"软件标题按钮", &SettingsPage::onSoftwareTitleButton},
        {u"字体大小按钮", &SettingsPage::onFontSizeButton},
        {u"报告单标题按钮", &SettingsPage::onReportTitleButton},
        {u"报告单纸张按钮", &SettingsPage::onPaperButton},
    };
    for (const auto &[name, handler] : buttons)
        connect(findControl<QPushButton>(context.window, QString::fromUtf16(name)), &QPushButton::clicked, this,
                handler);
    // activated fires only on a user's pick, not when the list is filled or its index set in code.
    connect(combo(u"送检医师所在科组合框"_s), &QComboBox::activated, this, &SettingsPage::onDoctorDepartmentPicked);
    auto *checks = findControl<QMenu>(context.window, u"备案检查菜单"_s);
    findControl<QPushButton>(context.window, u"备案检查按钮"_s)->setMenu(checks);
    for (const CheckSwitch &check : checkSwitches) {
        QAction *action = findControl<QAction>(checks, QString::fromUtf16(check.item));
        const SettingKey &key = check.key;
        // Capturing the action lets a refused write restore the mark on the very item that fired.
        connect(action, &QAction::toggled, this, [this, action, &key](bool on) { onCheckSwitched(action, key, on); });
    }
    connect(findControl<TabControl>(context.window, u"高级选择夹1"_s), &TabControl::currentChanged, this,
            &SettingsPage::onPageChanged);
}

void SettingsPage::applyStartupSettings(const StartupSettings &settings)
{
    appendChoices(combo(u"送检科室设置组合框"_s), settings.departments);
    appendChoices(combo(u"送检医师所在科组合框"_s), settings.departments);
    appendChoices(combo(u"检查医师设置组合框"_s), settings.examiningDoctors);
    // A size the list does not offer leaves the list at its default entry.
    if (const int entry = StartupSettings::fontSizeEntry(settings.inputFontSize); entry >= 0)
        combo(u"字体大小组合框"_s)->setCurrentIndex(entry);
    findControl<QLineEdit>(m_context.window, u"报告单标题编辑框"_s)->setText(settings.reportTitle);
    combo(u"报告单纸张组合框"_s)->setCurrentIndex(settings.paperA4 ? 1 : 0);
    // The edit shows the caption, so with the default title it includes the version text; pressing
    // the title button with that text unchanged stores it as a custom title.
    findControl<QLineEdit>(m_context.window, u"软件标题编辑框"_s)->setText(settings.windowCaption);
    auto *checks = findControl<QMenu>(m_context.window, u"备案检查菜单"_s);
    for (const CheckSwitch &check : checkSwitches) {
        QAction *action = findControl<QAction>(checks, QString::fromUtf16(check.item));
        // Blocked so setting the mark does not emit toggled and write the same value back through
        // onCheckSwitched.
        const QSignalBlocker blocker(action);
        // Read from the file here because StartupSettings holds no check switches.
        action->setChecked(checkIsOn(*m_context.settings, check.key));
    }
}

bool SettingsPage::checkIsOn(const SettingsStore &settings, const SettingKey &key)
{
    // Anything but "0" counts as on, including an absent key, whose default text is "1"; " 0 " is
    // off after trimming.
    return settings.read(key).trimmed() != u"0";
}

void SettingsPage::onCheckSwitched(QAction *action, const SettingKey &key, bool on)
{
    if (m_context.settings->write(key, on ? u"1"_s : u"0"_s))
        return;
    // Blocked so the reverting setChecked does not emit toggled and try the write again.
    const QSignalBlocker blocker(action);
    action->setChecked(!on);
    refuseWrite();
}

QComboBox *SettingsPage::combo(const QString &name) const
{
    // Controls are looked up on every call; the page keeps no control pointers.
    return findControl<QComboBox>(m_context.window, name);
}

void SettingsPage::notify(const QString &text)
{
    m_context.messages->notify(m_context.window, u"提示"_s, text, MessageBoxes::Icon::None);
}

void SettingsPage::succeed(const QString &text)
{
    m_context.messages->notify(m_context.window, u"操作成功"_s, text, MessageBoxes::Icon::Information);
}

void SettingsPage::refuseWrite()
{
    m_context.messages->notify(m_context.window, u"提示"_s, m_context.settings->writeFailureText(),
                               MessageBoxes::Icon::Warning);
}

void SettingsPage::refuseName()
{
    notify(u"此名称无法保存："_s + QString::fromUtf16(SettingsStore::NameRuleText));
}

void SettingsPage::onExaminingDoctorButton()
{
    const QString name = withoutSpaces(combo(u"检查医师设置组合框"_s)->currentText());
    if (name.isEmpty()) {
        notify(u"请指定具体名单再操作。"_s);
        return;
    }
    ProcessValues &values = *m_context.values;
    QComboBox *const boxes[] = {combo(u"检查医师组合框"_s), combo(u"检查医师设置组合框"_s)};
    // Entry 0 of this box adds and entry 1 removes; any other index does nothing.
    if (combo(u"名单增删组合框"_s)->currentIndex() == 0) {
        if (!SettingsStore::isStorableName(name)) {
            refuseName();
            return;
        }
        // Duplicates are checked against the in-memory list, not the file.
        if (values.ExaminingDoctorList.contains(name)) {
            notify(u"此名单于已存在于列表中，无需添加。"_s);
            return;
        }
        // Appends to the text held since start-up, so the file gets that text plus the name even
        // if the file changed meanwhile; the returned text becomes the new held copy.
        const std::optional<QString> stored =
            m_context.settings->AppendToList(SettingKeys::ExaminingDoctors, values.ExaminingDoctorText, name);
        if (!stored) {
            refuseWrite();
            return;
        }
        values.ExaminingDoctorText = *stored;
        values.ExaminingDoctorList.append(name);
        // Both boxes gain the name, keeping them in step with ExaminingDoctorList.
        for (QComboBox *box : boxes)
            addChoice(box, name);
        succeed(u"此名单已加入检查医师列表中。"_s);
    } else if (combo(u"名单增删组合框"_s)->currentIndex() == 1) {
        // lastIndexOf matches RemoveFromList, which also drops the last occurrence, so the list
        // and the stored text lose the same entry.
        const qsizetype at = values.ExaminingDoctorList.lastIndexOf(name);
        if (at < 0) {
            notify(u"此名单并不在列表中，无需删除。"_s);
            return;
        }
        const std::optional<QString> stored =
            m_context.settings->RemoveFromList(SettingKeys::ExaminingDoctors, values.ExaminingDoctorText, name);
        if (!stored) {
            refuseWrite();
            return;
        }
        values.ExaminingDoctorText = *stored;
        values.ExaminingDoctorList.removeAt(at);
        for (QComboBox *box : boxes)
            removeChoice(box, name);
        succeed(u"此名单已从列表中删除。"_s);
    }
}

void SettingsPage::onDepartmentButton()
{
    const QString name = withoutSpaces(combo(u"送检科室设置组合框"_s)->currentText());
    if (name.isEmpty())
        return;
    // Dispatched on the operation box's text: a text matching neither operation does nothing, and
    // a blank name has already returned without a message.
    const QString operation = combo(u"送检科室操作组合框"_s)->currentText();
    if (operation == u"增加"_s)
        addDepartment(name);
    else if (operation == u"删除"_s)
        deleteDepartment(name);
}

void SettingsPage::addDepartment(const QString &name)
{
    QStringList &departments = m_context.values->DepartmentList;
    // The name rule comes before the duplicate check, so an unstorable name is refused even when
    // it is already listed.
    if (!SettingsStore::isStorableName(name)) {
        refuseName();
        return;
    }
    if (departments.contains(name)) {
        notify(u"此科室已存在于送检科室列表中，无需添加。"_s);
        return;
    }
    // The file is written before the list and boxes change, so a refused write leaves both as they
    // were.
    if (!m_context.settings->ensureDepartmentKey(name)) {
        refuseWrite();
        return;
    }
    departments.append(name);
    for (const char16_t *box : DepartmentBoxes)
        addChoice(combo(QString::fromUtf16(box)), name);
    succeed(u"此科室已加入送检科室列表中。"_s);
}

void SettingsPage::deleteDepartment(const QString &name)
{
    QStringList &departments = m_context.values->DepartmentList;
    // Looked up in the in-memory list; a department present only in the file cannot be deleted
    // from here.
    const qsizetype at = departments.lastIndexOf(name);
    if (at < 0) {
        notify(u"此科室不在送检科室列表中，无需删除。"_s);
        return;
    }
    // Deleting the key removes the department's referring doctors with it.
    if (!m_context.settings->DeleteKey(QString::fromUtf16(SettingKeys::DepartmentsSection), name)) {
        refuseWrite();
        return;
    }
    departments.removeAt(at);
    // By name, which also finds the export list's entry one lower.
    for (const char16_t *box : DepartmentBoxes)
        removeChoice(combo(QString::fromUtf16(box)), name);
    // The page's doctor list showed the department's doctors, which are gone
    // with its key.
    if (combo(u"送检医师所在科组合框"_s)->currentText() == name)
        onDoctorDepartmentPicked();
    succeed(u"此科室已从送检科室列表中删除。"_s);
}

void SettingsPage::onDoctorDepartmentPicked()
{
    // Uses the box's current text, whether the user picked it or deleteDepartment has just removed
    // the shown department.
    const QString department = combo(u"送检医师所在科组合框"_s)->currentText();
    QComboBox *doctors = combo(u"送检医师设置组合框"_s);
    doctors->clear();
    // The edit text is cleared too, so a name typed for the previous department does not remain.
    doctors->setCurrentIndex(-1);
    doctors->setEditText(QString());
    const QStringList names = m_context.settings->referringDoctors(department);
    for (const QString &name : names) {
        // Empty names kept in the file are skipped for display only; the stored list is not
        // changed.
        if (!name.isEmpty())
            doctors->addItem(name);
    }
    // Adding the first item to an empty QComboBox makes it current, so the index is cleared again
    // to leave the box showing nothing.
    doctors->setCurrentIndex(-1);
}

void SettingsPage::onReferringDoctorButton()
{
    const QString department = combo(u"送检医师所在科组合框"_s)->currentText();
    const QString doctor = withoutSpaces(combo(u"送检医师设置组合框"_s)->currentText());
    if (department.isEmpty()) {
        notify(u"请选择一个科室。"_s);
        return;
    }
    if (doctor.isEmpty()) {
        notify(u"请选择或填写医师姓名。"_s);
        return;
    }
    const QString section = QString::fromUtf16(SettingKeys::DepartmentsSection);
    const SettingsStore &settings = *m_context.settings;
    // Read from the file now: a department stored but not listed keeps the
    // doctors it already has.
    const QString stored = settings.ReadValue(section, department);
    // Parsed from the text just read, so add and remove both check the file's current list.
    const QStringList names = SettingsStore::splitList(stored);
    const QString operation = combo(u"送检医师操作组合框"_s)->currentText();
    // When the form's department box shows this department, the form's doctor box shows the same
    // list and is changed as well.
    const bool shownOnForm = combo(u"送检科室组合框"_s)->currentText() == department;
    QComboBox *formDoctors = combo(u"送检医师组合框"_s);
    // Adding a name already stored, or removing one not stored, falls through both branches with
    // no message.
    if (operation == u"增加"_s && !names.contains(doctor)) {
        // The department is checked too because it is the key this write goes to.
        if (!SettingsStore::isStorableName(department) || !SettingsStore::isStorableName(doctor)) {
            refuseName();
            return;
        }
        // The optional tests false only when the write failed; the new text is not kept, because
        // the next click rereads the file.
        if (!settings.AppendToList(section, department, stored, doctor)) {
            refuseWrite();
            return;
        }
        addChoice(combo(u"送检医师设置组合框"_s), doctor);
        if (shownOnForm)
            addChoice(formDoctors, doctor);
        succeed(u"此名单已添加到当前科室中。"_s);
    } else if (operation == u"删除"_s && names.contains(doctor)) {
        // Removal needs no name check, since the name already reads back from the file.
        if (!settings.RemoveFromList(section, department, stored, doctor)) {
            refuseWrite();
            return;
        }
        removeChoice(combo(u"送检医师设置组合框"_s), doctor);
        if (shownOnForm)
            removeChoice(formDoctors, doctor);
        succeed(u"此名单已从当前科室中删除。"_s);
    }
}

void SettingsPage::onSoftwareTitleButton()
{
    auto *edit = findControl<QLineEdit>(m_context.window, u"软件标题编辑框"_s);
    ProcessValues &values = *m_context.values;
    const QString text = edit->text();
    QString caption;
    bool stored = false;
    // A title that withoutSpaces reduces to nothing is taken as a request for the default.
    if (!withoutSpaces(text).isEmpty()) {
        // The stored title keeps its inner spaces; only the ends are trimmed.
        values.SoftwareTitle = text.trimmed();
        caption = values.SoftwareTitle;
        stored = m_context.settings->write(SettingKeys::SoftwareTitle, values.SoftwareTitle);
        if (stored)
            notify(u"软件名称设置成功"_s);
    } else {
        values.SoftwareTitle = QString::fromUtf16(StartupSettings::DefaultSoftwareTitle);
        caption = values.SoftwareTitle + QString::fromUtf16(StartupSettings::Version);
        edit->setText(caption);
        // Empty text is stored rather than the default title, so start-up keeps treating the title
        // as default and adds the version.
        stored = m_context.settings->write(SettingKeys::SoftwareTitle, QString());
        if (stored)
            notify(u"软件名称："_s + caption);
    }
    // The caption changes even when the file refused the write, so it then holds for this session
    // only.
    m_context.window->setWindowTitle(caption);
    if (!stored)
        refuseWrite();
    const QDir run(values.RunDirectory);
    // Called whatever the write's result, with the title now in use for the session.
    DesktopLauncher::follow(m_context.desktopFolder, values.SoftwareTitle, run.filePath(m_context.programFileName),
                            values.RunDirectory);
}

void SettingsPage::onFontSizeButton()
{
    const int entry = combo(u"字体大小组合框"_s)->currentIndex();
    // The same sizes in the same order as StartupSettings::fontSizeEntry; entry 3, for example,
    // gives 12 points.
    constexpr int sizes[] = {9, 10, 11, 12, 14};
    if (entry < 0 || entry >= int(std::size(sizes)))
        return;
    // Only a true return from the owner's routine brings the success notice.
    if (m_chooseFontSize(sizes[entry]))
        notify(u"输入字体大小设置成功。"_s);
}

void SettingsPage::onReportTitleButton()
{
    const QString text = withoutSpaces(findControl<QLineEdit>(m_context.window, u"报告单标题编辑框"_s)->text());
    // For a blank title the empty text itself is stored while the session uses the default, just
    // as start-up does for an empty key.
    m_context.values->ReportTitle = text.isEmpty() ? QString::fromUtf16(StartupSettings::DefaultReportTitle) : text;
    if (!m_context.settings->write(SettingKeys::ReportTitle, text))
        refuseWrite();
    else if (text.isEmpty())
        notify(u"报告单标题："_s + m_context.values->ReportTitle + u" "_s);
    else
        notify(u"报告单标题设置成功"_s);
}

void SettingsPage::onPaperButton()
{
    // Entry 1 of the paper box is A4; a choice in the box takes effect only through this button.
    SetPaper(m_context, combo(u"报告单纸张组合框"_s)->currentIndex() == 1);
}

void SettingsPage::onPageChanged(int index)
{
    if (index != SettingsPageIndex)
        return;
    // A paper picked in the box without pressing its button is replaced by the paper in use each
    // time the page is entered.
    combo(u"报告单纸张组合框"_s)->setCurrentIndex(m_context.values->PaperA4 ? 1 : 0);
    findControl<TabControl>(m_context.window, u"高级选择夹1"_s)->setFocus();
}
