/*
 * Wires the examination form's widgets to the form rules. The constructor looks up each control by
 * object name on the window and makes this object the event filter for the labels, the sex, age
 * and name boxes, and the department pop-up. It also connects the caption menus, the department
 * box and the three report boxes. Mouse presses reach eventFilter, which toggles the sex, opens
 * caption menus, switches NumLock on or shows the paper hint. Picking or typing a department
 * refills the referring doctors' list through fillReferringDoctors.
 */
#include "FormPage.h"

#include "ChoiceLists.h"
#include "Clock.h"
#include "FindControl.h"
#include "FormRules.h"
#include "HintLine.h"
#include "NumLock.h"
#include "ProcessValues.h"
#include "ReportBoxes.h"
#include "SetPaper.h"
#include "SettingKeys.h"
#include "SettingsStore.h"
#include "StartupSettings.h"
#include "TextSpaces.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// The cast to QMouseEvent happens only after the type check has matched, so other event kinds are
// never cast.
bool isPress(const QEvent *event, Qt::MouseButton button)
{
    return event->type() == QEvent::MouseButtonPress && static_cast<const QMouseEvent *>(event)->button() == button;
}

bool isDoubleClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonDblClick &&
           static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// This assumes a mouse event; it is called only after isPress has matched.
QPoint globalPos(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->globalPosition().toPoint();
}

} // namespace

FormPage::FormPage(const PageContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_sexLabel(findControl<QLabel>(context.window, u"性别标签"_s)),
      m_sexBox(findControl<QLineEdit>(context.window, u"性别编辑框"_s)),
      m_ageLabel(findControl<QLabel>(context.window, u"年龄标签"_s)),
      m_ageUnitLabel(findControl<QLabel>(context.window, u"岁标签"_s)),
      m_ageBox(findControl<QLineEdit>(context.window, u"年龄编辑框"_s)),
      m_addressLabel(findControl<QLabel>(context.window, u"地址标签"_s)),
      m_addressBox(findControl<QLineEdit>(context.window, u"地址编辑框"_s)),
      m_departmentLabel(findControl<QLabel>(context.window, u"科室标签"_s)),
      m_nameBox(findControl<QLineEdit>(context.window, u"姓名编辑框"_s)),
      m_departmentBox(findControl<QComboBox>(context.window, u"送检科室组合框"_s)),
      m_referringDoctorBox(findControl<QComboBox>(context.window, u"送检医师组合框"_s)),
      m_dateBox(findControl<QDateEdit>(context.window, u"检查日期框"_s)),
      m_ageUnitMenu(findControl<QMenu>(context.window, u"年龄单位右键"_s)),
      m_addressKindMenu(findControl<QMenu>(context.window, u"地址标识右键"_s)),
      m_reportBoxes(new ReportBoxes(context, this))
{
    // eventFilter always returns false for these controls, so each widget still receives every
    // press and click itself.
    for (QObject *control :
         {static_cast<QObject *>(m_sexLabel), static_cast<QObject *>(m_sexBox), static_cast<QObject *>(m_ageLabel),
          static_cast<QObject *>(m_ageUnitLabel), static_cast<QObject *>(m_ageBox),
          static_cast<QObject *>(m_addressLabel), static_cast<QObject *>(m_nameBox)})
        control->installEventFilter(this);

    // Input methods offer digits first; any text can still be typed.
    m_ageBox->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhDigitsOnly);

    // The chosen action's text becomes the age unit caption as it stands.
    for (QAction *unit : m_ageUnitMenu->actions())
        connect(unit, &QAction::triggered, this, [this, unit] { m_ageUnitLabel->setText(unit->text()); });
    for (QAction *kind : m_addressKindMenu->actions())
        connect(kind, &QAction::triggered, this, [this, kind] { setAddressKind(kind->text()); });

    // Typed names are learned only when an examination is filed, never by
    // pressing Enter in the box.
    for (QComboBox *box :
         {m_departmentBox, m_referringDoctorBox, findControl<QComboBox>(context.window, u"检查医师组合框"_s)})
        box->setInsertPolicy(QComboBox::NoInsert);
    // The list's pop-up is shown however the list is opened (arrow, keys).
    m_departmentPopup = m_departmentBox->view()->window();
    // The filter records the department shown when the pop-up opens, so onDepartmentPicked can
    // tell whether a different department was picked.
    m_departmentPopup->installEventFilter(this);
    // Qt emits activated only for user picks, so the setCurrentIndex in showDepartment does not
    // come back here.
    connect(m_departmentBox, &QComboBox::activated, this, &FormPage::onDepartmentPicked);
    // textEdited fires only on typing, not on setEditText, so filling the form from code does not
    // refill the list here.
    connect(m_departmentBox->lineEdit(), &QLineEdit::textEdited, this, &FormPage::onDepartmentEdited);

    for (const auto &name : {u"超声所见编辑框"_s, u"超声提示编辑框"_s, u"备注编辑框"_s}) {
        auto *box = findControl<QPlainTextEdit>(context.window, name);
        connect(box, &QPlainTextEdit::textChanged, this, [this, box] {
            // The hint is shown only while the box holds text, so clearing a box does not trigger
            // it.
            if (!box->document()->isEmpty())
                showPaperHint();
        });
    }
}

void FormPage::applyStartupSettings(const StartupSettings &settings)
{
    appendChoices(m_departmentBox, settings.departments);
    appendChoices(findControl<QComboBox>(m_context.window, u"检查医师组合框"_s), settings.examiningDoctors);
    setInputFontSize(settings.inputFontSize);
    // The day the program started; 新建 moves it on to its own day.
    m_dateBox->setDate(m_context.clock->now().date());
}

void FormPage::setInputFontSize(int points)
{
    m_reportBoxes->applyFontSize(points);
}

bool FormPage::chooseInputFontSize(int points)
{
    return m_reportBoxes->chooseFontSize(points);
}

bool FormPage::eventFilter(QObject *watched, QEvent *event)
{
    // Returning false lets the pop-up show normally; the filter only observes.
    if (watched == m_departmentPopup) {
        if (event->type() == QEvent::Show)
            m_departmentBeforeDropDown = withoutSpaces(m_departmentBox->currentText());
        return false;
    }
    if (watched == m_sexLabel || watched == m_sexBox) {
        // A double click's first press toggles; the double click then says 女.
        if (isPress(event, Qt::LeftButton))
            toggleSex();
        else if (isDoubleClick(event))
            m_sexBox->setText(QString::fromUtf16(FormRules::Female));
    } else if (watched == m_ageLabel || watched == m_ageUnitLabel) {
        // The same menu opens from both the age label and the unit label.
        if (isPress(event, Qt::RightButton))
            m_ageUnitMenu->popup(globalPos(event));
    } else if (watched == m_addressLabel) {
        if (isPress(event, Qt::RightButton))
            m_addressKindMenu->popup(globalPos(event));
    } else if (watched == m_ageBox) {
        if (isPress(event, Qt::LeftButton))
            prepareAgeEntry();
    } else if (watched == m_nameBox) {
        if (isPress(event, Qt::LeftButton))
            showPaperHint();
    }
    return false;
}

void FormPage::toggleSex()
{
    m_sexBox->setText(FormRules::nextSex(m_sexBox->text()));
}

void FormPage::setAddressKind(const QString &caption)
{
    const FormRules::AddressKindLayout *layout = FormRules::addressKindLayout(caption);
    // An unknown caption changes nothing: the label text and the geometry stay as they were.
    if (!layout)
        return;
    m_addressLabel->setText(caption);
    // Only the x positions and widths come from the layout; each control keeps its own y and
    // height.
    m_addressLabel->resize(layout->labelWidth, m_addressLabel->height());
    m_addressBox->move(layout->editX, m_addressBox->y());
    m_departmentLabel->move(layout->departmentLabelX, m_departmentLabel->y());
    m_departmentBox->setGeometry(layout->departmentBoxX, m_departmentBox->y(), layout->departmentBoxWidth,
                                 m_departmentBox->height());
}

void FormPage::onDepartmentPicked(int index)
{
    // The stripped text is used both to look up the doctors and to compare with the department
    // recorded before the drop-down.
    const QString picked = withoutSpaces(m_departmentBox->itemText(index));
    fillReferringDoctors(picked);
    if (FormRules::pickClearsDoctor(m_departmentBeforeDropDown, picked))
        m_referringDoctorBox->setEditText(QString());
    showPaperHint();
}

void FormPage::onDepartmentEdited(const QString &text)
{
    // The decision is made against the stored department list in the process values. A department
    // that is not stored empties the doctors' list but keeps any doctor already typed.
    switch (FormRules::typedDepartment(m_context.values->DepartmentList, text)) {
    case FormRules::TypedDepartment::Nothing:
        break;
    case FormRules::TypedDepartment::ClearList:
        fillReferringDoctors(QString());
        break;
    case FormRules::TypedDepartment::FillFromList:
        fillReferringDoctors(withoutSpaces(text));
        break;
    }
    showPaperHint();
}

void FormPage::showDepartment(const QString &department, const QString &doctor)
{
    // findText gives -1 for an unlisted department, which leaves no item selected; setEditText
    // then still shows the text.
    m_departmentBox->setCurrentIndex(m_departmentBox->findText(department));
    m_departmentBox->setEditText(department);
    // The list is filled before the doctor is set, so the final setEditText decides what the box
    // shows.
    fillReferringDoctors(department);
    m_referringDoctorBox->setEditText(doctor);
}

void FormPage::fillReferringDoctors(const QString &department)
{
    QStringList doctors;
    if (!department.isEmpty()) {
        // Empty stored entries are dropped, so the list never offers a blank doctor.
        const QStringList stored = m_context.settings->referringDoctors(department);
        for (const QString &doctor : stored)
            if (!doctor.isEmpty())
                doctors.append(doctor);
    }
    // Clearing a list the doctor can type into would also clear what was typed.
    const QString typed = m_referringDoctorBox->currentText();
    // clear() on an editable box also wipes its edit text, which is why the text is saved first.
    m_referringDoctorBox->clear();
    m_referringDoctorBox->addItems(doctors);
    // addItems on an empty box makes the first item current. Resetting the index to -1 keeps any
    // stored doctor from being selected silently before the typed text is restored.
    m_referringDoctorBox->setCurrentIndex(-1);
    m_referringDoctorBox->setEditText(typed);
}

void FormPage::showPaperHint()
{
    // The hint depends only on the PaperA4 value in the process values.
    m_context.hint->show(paperHint(m_context.values->PaperA4));
}

void FormPage::prepareAgeEntry()
{
    // Ages are typed as digits: the keypad must give digits, not arrows.
    NumLock::switchOn();
}
