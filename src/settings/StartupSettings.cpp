/*
 * Builds the start-up snapshot of the settings file, applying a default wherever the file is
 * empty, and copies the shared part into ProcessValues.
 */
#include "StartupSettings.h"

#include "ProcessValues.h"

using namespace Qt::StringLiterals;

StartupSettings StartupSettings::read(const SettingsStore &store)
{
    StartupSettings s;
    s.departments = store.departments();

    // The raw text is kept beside the filtered list because the examining-doctor button appends to
    // and removes from that text, not the list.
    s.examiningDoctorText = store.read(SettingKeys::ExaminingDoctors);
    for (const QString &name : SettingsStore::splitList(s.examiningDoctorText)) {
        if (!name.isEmpty())
            s.examiningDoctors.append(name);
    }

    // Only whether a password exists is kept here; the hash itself is not read into the snapshot.
    s.passwordStored = !store.read(SettingKeys::LoginPassword).isEmpty();

    s.databasePath = store.read(SettingKeys::DatabasePath);
    s.databaseDisplayText = databaseDisplay(s.databasePath);

    s.inputFontSize = store.readNumber(SettingKeys::InputFontSize);

    s.reportTitle = store.read(SettingKeys::ReportTitle);
    if (s.reportTitle.isEmpty())
        s.reportTitle = QString::fromUtf16(DefaultReportTitle);

    s.paperA4 = store.read(SettingKeys::PaperA4) == u"1"_s;

    const QString title = store.read(SettingKeys::SoftwareTitle);
    if (title.isEmpty()) {
        s.softwareTitle = QString::fromUtf16(DefaultSoftwareTitle);
        // Only the built-in title carries the version: an empty setting shows the default title
        // followed by " V1.82", while a custom title shows as typed.
        s.windowCaption = s.softwareTitle + QString::fromUtf16(Version);
    } else {
        s.softwareTitle = title;
        s.windowCaption = title;
    }

    s.captureRegion = store.readCaptureRegion();
    s.captureFromVideoFrame = !store.read(SettingKeys::CaptureFromVideoFrame).isEmpty();
    return s;
}

void StartupSettings::fillProcessValues(ProcessValues &values) const
{
    values.DepartmentList = departments;
    values.ExaminingDoctorText = examiningDoctorText;
    values.ExaminingDoctorList = examiningDoctors;
    values.InputFontSize = inputFontSize;
    values.ReportTitle = reportTitle;
    values.PaperA4 = paperA4;
    values.SoftwareTitle = softwareTitle;
}

QString StartupSettings::databaseDisplay(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return QString::fromUtf16(NoDatabaseText);
    // The extension test looks anywhere in the text: "records" shows as "records.edb", while
    // "records.edb.bak" shows unchanged.
    if (storedPath.contains(u".edb"_s))
        return storedPath;
    return storedPath + u".edb"_s;
}

int StartupSettings::fontSizeEntry(int points)
{
    // Entries 0 to 4 mirror the sizes array in SettingsPage::onFontSizeButton; 13, or any size
    // from a hand-edited file, gives -1.
    switch (points) {
    case 9:
        return 0;
    case 10:
        return 1;
    case 11:
        return 2;
    case 12:
        return 3;
    case 14:
        return 4;
    default:
        return -1;
    }
}
