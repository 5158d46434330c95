#pragma once

#include "SettingsStore.h"

#include <QString>
#include <QStringList>

// The values the whole process shares, prepared at start-up and owned by the
// main window; every subsystem that needs one is handed this struct.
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

    ::CaptureRegion CaptureRegion;
    // True: grab from the video frame; false: through the capture card.
    bool CaptureFromVideoFrame = false;
    int CaptureHotkeyId = 0;
};
