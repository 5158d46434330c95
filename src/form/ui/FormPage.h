#pragma once

#include "PageContext.h"

#include <QObject>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class ReportBoxes;
struct StartupSettings;

// The examination form on the diagnosis page: the particulars with their
// editing aids (sex toggle, age-unit and address-kind menus, the department's
// referring doctors), the date, the doctors' lists and the paper hint. The
// report text boxes' conveniences live in ReportBoxes, which the page owns.
class FormPage final : public QObject {
    Q_OBJECT
public:
    explicit FormPage(const PageContext &context, QObject *parent = nullptr);

    // The department and doctor lists, the size of the report text and the date.
    void applyStartupSettings(const StartupSettings &settings);
    // Points of the findings, impression and remarks boxes.
    void setInputFontSize(int points);
    // The text boxes' menu routine: the size kept, stored and shown everywhere.
    bool chooseInputFontSize(int points);

    // Shows a department and its referring doctor as if picked (the worklist):
    // the doctor list becomes the department's stored doctors.
    void showDepartment(const QString &department, const QString &doctor);

    // The report boxes' conveniences, whose menu the phrases join.
    ReportBoxes *reportBoxes() const { return m_reportBoxes; }

    // The department text, spaces removed, when its list last dropped down.
    const QString &departmentBeforeDropDown() const { return m_departmentBeforeDropDown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleSex();
    void setAddressKind(const QString &caption);
    void onDepartmentPicked(int index);
    void onDepartmentEdited(const QString &text);
    void fillReferringDoctors(const QString &department);
    void showPaperHint();
    void prepareAgeEntry();

    PageContext m_context;
    QLabel *m_sexLabel;
    QLineEdit *m_sexBox;
    QLabel *m_ageLabel;
    QLabel *m_ageUnitLabel;
    QLineEdit *m_ageBox;
    QLabel *m_addressLabel;
    QLineEdit *m_addressBox;
    QLabel *m_departmentLabel;
    QLineEdit *m_nameBox;
    QComboBox *m_departmentBox;
    QComboBox *m_referringDoctorBox;
    QDateEdit *m_dateBox;
    QMenu *m_ageUnitMenu;
    QMenu *m_addressKindMenu;
    QObject *m_departmentPopup = nullptr;
    ReportBoxes *m_reportBoxes;
    QString m_departmentBeforeDropDown;
};
