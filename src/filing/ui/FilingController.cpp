/*
 * Turns the diagnosis form into a filed examination and clears it for the next patient.
 * FileExamination goes in a fixed order: report checks the doctor may override, the name rule for
 * department and doctors, the report picture encoded as JPEG in memory, then
 * Filing::FileExamination. Any failure stops it before the record tree changes. After success the
 * new nodes are added to the tree and shown, new names are written to the settings file and the
 * combo boxes, and filed() is emitted. Both 新建 paths clear the form and emit
 * newExaminationStarted; the right-click path also grabs a video frame as the new report picture.
 */
#include "FilingController.h"

#include "Button.h"
#include "Canvas.h"
#include "CaptureController.h"
#include "ChoiceLists.h"
#include "Clock.h"
#include "FailureReason.h"
#include "Filing.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "OrganPanel.h"
#include "PictureListController.h"
#include "ProcessValues.h"
#include "RecordDatabaseSession.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "ReportCheck.h"
#include "SettingKeys.h"
#include "SettingsPage.h"
#include "SettingsStore.h"
#include "TextSpaces.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// QImageWriter quality, on its 0 to 100 scale.
constexpr int JpegQuality = 75;

// Only these controls are emptied by clearForm; the combo boxes and captions keep their values for
// the next patient.
const QStringList EmptiedEdits = {u"姓名编辑框"_s, u"性别编辑框"_s, u"年龄编辑框"_s, u"地址编辑框"_s};
const QStringList EmptiedTexts = {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s};

} // namespace

FilingController::FilingController(const PageContext &context, OrganPanel *organs, RecordsPage *records,
                                   CaptureController *capture, PictureListController *pictures, QObject *parent)
    : QObject(parent), m_s(context), m_organs(organs), m_records(records), m_capture(capture), m_pictures(pictures)
{
    auto *file = control<Button>(u"记录备案按钮"_s);
    connect(file, &QPushButton::clicked, this, &FilingController::FileExamination);
    // A right press puts the button's caption back.
    connect(file, &Button::rightPressed, this, [this] { setCaption(u"记录备案"_s); });
    auto *next = control<Button>(u"新建按钮"_s);
    connect(next, &QPushButton::clicked, this, &FilingController::StartNewExamination);
    connect(next, &Button::rightPressed, this, &FilingController::StartNewExaminationWithGrab);
}

void FilingController::setCaption(const QString &caption)
{
    control<Button>(u"记录备案按钮"_s)->setText(caption);
}

ExaminationEntry FilingController::readForm() const
{
    ExaminationEntry e;
    e.name = control<QLineEdit>(u"姓名编辑框"_s)->text();
    e.sexText = control<QLineEdit>(u"性别编辑框"_s)->text();
    e.age = control<QLineEdit>(u"年龄编辑框"_s)->text();
    // The age unit and address captions are read from their labels and filed with the entry.
    e.ageUnitCaption = control<QLabel>(u"岁标签"_s)->text();
    e.addressCaption = control<QLabel>(u"地址标签"_s)->text();
    e.address = control<QLineEdit>(u"地址编辑框"_s)->text();
    e.findings = control<QPlainTextEdit>(u"超声所见编辑框"_s)->toPlainText();
    e.impression = control<QPlainTextEdit>(u"超声提示编辑框"_s)->toPlainText();
    e.remarks = control<QPlainTextEdit>(u"备注编辑框"_s)->toPlainText();
    e.time = control<QDateEdit>(u"检查日期框"_s)->dateTime();
    e.referringDoctor = control<QComboBox>(u"送检医师组合框"_s)->currentText();
    e.examiningDoctor = control<QComboBox>(u"检查医师组合框"_s)->currentText();
    e.department = control<QComboBox>(u"送检科室组合框"_s)->currentText();
    return e;
}

bool FilingController::reportPicture(QByteArray *jpeg) const
{
    const QImage &board = control<Canvas>(u"模拟诊断画板"_s)->image();
    jpeg->clear();
    // With no board image the JPEG stays empty and filing goes on without a picture.
    if (board.isNull())
        return true;
    // Encoded in memory: a scratch file left by an earlier filing can never
    // end up in this patient's record.
    QBuffer buffer(jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JpegQuality);
    // False when encoding fails; FileExamination then reports it.
    return writer.write(board);
}

QString FilingController::unstorableName(const ExaminationEntry &entry)
{
    // Checked in this order, each with its spaces removed; the first name that breaks the rule is
    // named, e.g. "送检科室的" followed by the rule text. All passing gives an empty string.
    const std::pair<const QString &, const char16_t *> names[] = {
        {entry.department, u"送检科室"},
        {entry.referringDoctor, u"送检医师"},
        {entry.examiningDoctor, u"检查医师"},
    };
    for (const auto &[name, field] : names) {
        if (!SettingsStore::isStorableName(withoutSpaces(name)))
            return QString::fromUtf16(field) + u"的"_s + QString::fromUtf16(SettingsStore::NameRuleText);
    }
    return {};
}

bool FilingController::confirmReport() const
{
    const SettingsStore &settings = *m_s.settings;
    ReportCheck::Rules rules;
    // Each check is switched on or off on its own in the settings.
    rules.blanks = SettingsPage::checkIsOn(settings, SettingKeys::CheckBlanks);
    rules.pairing = SettingsPage::checkIsOn(settings, SettingKeys::CheckPairing);
    rules.sex = SettingsPage::checkIsOn(settings, SettingKeys::CheckSex);
    rules.name = SettingsPage::checkIsOn(settings, SettingKeys::CheckName);
    const ReportCheck::Form form{control<QLineEdit>(u"姓名编辑框"_s)->text(),
                                 control<QLineEdit>(u"性别编辑框"_s)->text(),
                                 control<QPlainTextEdit>(u"超声所见编辑框"_s)->toPlainText(),
                                 control<QPlainTextEdit>(u"超声提示编辑框"_s)->toPlainText()};
    const QStringList problems = ReportCheck::problems(form, rules);
    if (problems.isEmpty())
        return true;
    QString text = u"记录备案前的检查发现：\n"_s;
    // The problems are numbered "1、", "2、" and so on, one per line.
    for (qsizetype i = 0; i < problems.size(); ++i)
        text += QString::number(i + 1) + u"、"_s + problems.at(i) + u"\n"_s;
    text += u"\n是否仍然备案？（这些检查可在设置页的“备案前检查”中关闭）"_s;
    return m_s.messages->ask(m_s.window, u"询问"_s, text);
}

void FilingController::FileExamination()
{
    // The doctor decides; the check never stops a filing by itself.
    if (!confirmReport())
        return;
    // The caption is set to the failure text before any work, so every early return below leaves
    // "记录失败！" showing; only success replaces it.
    QCoreApplication::processEvents();
    setCaption(u"记录失败！"_s);

    ExaminationEntry entry = readForm();
    QString reason = unstorableName(entry);
    FilingResult result;
    if (!reason.isEmpty()) {
        // Said before filing: the lists learn every name filed.
    } else if (!reportPicture(&entry.picture)) {
        reason = u"报告图片无法转换为JPEG图片。"_s;
    } else {
        result = Filing::FileExamination(m_s.database->engine(), entry);
        if (!result.ok)
            reason = FailureReason::reported(result.failure);
    }
    // All three failure kinds end the same way: the database is unchanged and the form keeps its
    // contents.
    if (!reason.isEmpty()) {
        m_s.messages->notify(m_s.window, u"提示"_s,
                             u"本次检查未能备案，记录数据库未作任何改动，表单内容仍在。\n原因："_s + reason,
                             MessageBoxes::Icon::Warning);
        return;
    }

    RecordTreeModel *tree = m_records->tree();
    // Nodes are appended in the order the filing returned them, each under its given parent.
    for (const FiledNode &node : std::as_const(result.nodes))
        tree->appendNode(node.parent, node.text, node.icon, node.selectedIcon);

    QCoreApplication::processEvents();
    const int examination = result.examinationIndex();
    m_records->selectNode(examination);
    m_records->ShowRecordNode(examination);

    QCoreApplication::processEvents();
    // Both are called before either result is checked, so a failure with the department does not
    // keep the examining doctor from being learned.
    const bool departmentKept = learnDepartment(result.department, result.referringDoctor);
    const bool doctorKept = learnExaminingDoctor(result.examiningDoctor);
    setCaption(u"记录成功！"_s);
    // The examination is filed; only a new name could not be kept for the lists.
    if (!departmentKept || !doctorKept)
        m_s.messages->notify(m_s.window, u"提示"_s, m_s.settings->writeFailureText(), MessageBoxes::Icon::Warning);
    // Emitted only after success; the entry carries the JPEG picture.
    emit filed(entry);
}

bool FilingController::learnDepartment(const QString &department, const QString &doctor)
{
    // With no department there is nothing to learn.
    if (department.isEmpty())
        return true;
    const QString section = QString::fromUtf16(SettingKeys::DepartmentsSection);
    const SettingsStore &settings = *m_s.settings;
    QStringList &departments = m_s.values->DepartmentList;
    // A department may have a key (with doctors) without being listed, when
    // the list was read before someone added it: its stored doctors count.
    const QStringList stored = settings.referringDoctors(department);
    // Known means no doctor was given, or the doctor is already stored under this department.
    const bool knownDoctor = doctor.isEmpty() || stored.contains(doctor);
    // The lists learn only what the settings file took: what they show is
    // what the next start reads.
    if (!knownDoctor && !settings.AppendToList(section, department, doctor))
        return false;
    if (!departments.contains(department)) {
        // With a doctor, AppendToList has already written the department's key; without one,
        // ensureDepartmentKey has to make it.
        if (doctor.isEmpty() && !settings.ensureDepartmentKey(department))
            return false;
        departments.append(department);
        // The new department is added to every box named in DepartmentBoxes.
        for (const char16_t *box : DepartmentBoxes)
            addChoice(control<QComboBox>(QString::fromUtf16(box)), department);
    }
    if (knownDoctor)
        return true;
    auto *doctors = control<QComboBox>(u"送检医师组合框"_s);
    // The referring doctor box may already hold the name, so it is only added when missing.
    if (doctors->findText(doctor) < 0)
        addChoice(doctors, doctor);
    // The settings page box lists only the doctors of the department chosen beside it, so the
    // doctor is added there only when that department is showing.
    if (control<QComboBox>(u"送检医师所在科组合框"_s)->currentText() == department)
        addChoice(control<QComboBox>(u"送检医师设置组合框"_s), doctor);
    return true;
}

bool FilingController::learnExaminingDoctor(const QString &doctor)
{
    ProcessValues &values = *m_s.values;
    // An empty name or one already listed needs no write, and counts as success.
    if (doctor.isEmpty() || values.ExaminingDoctorList.contains(doctor))
        return true;
    const std::optional<QString> stored =
        m_s.settings->AppendToList(SettingKeys::ExaminingDoctors, values.ExaminingDoctorText, doctor);
    if (!stored)
        return false;
    // AppendToList returns the list's new stored text, which is kept so the next append builds on
    // it.
    values.ExaminingDoctorText = *stored;
    values.ExaminingDoctorList.append(doctor);
    addChoice(control<QComboBox>(u"检查医师组合框"_s), doctor);
    addChoice(control<QComboBox>(u"检查医师设置组合框"_s), doctor);
    return true;
}

void FilingController::clearForm()
{
    setCaption(u"记录备案"_s);
    m_organs->ResetOrganSelection();
    for (const QString &name : EmptiedEdits)
        control<QLineEdit>(name)->clear();
    for (const QString &name : EmptiedTexts)
        control<QPlainTextEdit>(name)->clear();
    // The next patient is examined today: a workstation left running over
    // midnight would otherwise file the new day under the day it started.
    // A date chosen by hand holds until here.
    control<QDateEdit>(u"检查日期框"_s)->setDate(m_s.clock->now().date());
}

void FilingController::StartNewExamination()
{
    // Pictures are cleared first, and the signal is sent last, after the form is empty.
    m_pictures->ClearPictures();
    clearForm();
    control<QLineEdit>(u"姓名编辑框"_s)->setFocus();
    emit newExaminationStarted();
}

void FilingController::StartNewExaminationWithGrab()
{
    // This path does not call ClearPictures; ForgetEarlierPicture is called instead, after the
    // signal.
    clearForm();
    // Said before the grab: the picture it takes belongs to the new examination.
    emit newExaminationStarted();
    m_pictures->ForgetEarlierPicture();
    if (m_capture->VideoRunning()) {
        const QImage picture = m_capture->GrabImage();
        // The grab becomes the new examination's only report picture; it is
        // handed over as a file's content, like a picture dropped on the board.
        QByteArray content;
        QBuffer buffer(&content);
        buffer.open(QIODevice::WriteOnly);
        // The frame goes over as BMP bytes. If the frame is null or the save fails, no picture is
        // set, but the hint below still shows.
        if (!picture.isNull() && picture.save(&buffer, "BMP"))
            m_pictures->SetSinglePicture(content);
        // The hint only shows when video is running, since only then is a frame grabbed.
        m_s.hint->show(u"如果对所采集的图像位置不满意，可点击<采集区域>按钮重新设置。"_s);
    }
    control<QLineEdit>(u"姓名编辑框"_s)->setFocus();
}
