#pragma once

#include <QString>
#include <QStringList>

// The values the pages share, prepared at start-up and owned by the main
// window; every page that needs one is handed this struct. What one page alone
// uses (the capture region and mode, the hot key) stays with that page.
struct ProcessValues {
    QString RunDirectory;
    QString TempImageBmpPath;
    QString TempImageJpgPath;
    QString SortDatabasePath;

    QStringList DepartmentList;
    QString ExaminingDoctorText;
    QStringList ExaminingDoctorList;

    QString LoginPassword;
    bool LoggedIn = false;

    int InputFontSize = 10;
    QString ReportTitle;
    bool PaperA4 = false;
    QString SoftwareTitle;
};
