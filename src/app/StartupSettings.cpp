/*
 * Reads the start-up values from a SettingsStore into one StartupSettings value, putting a default
 * in place of a missing or unusable entry, and maps stored values to what the window shows.
 */
#include "StartupSettings.h"

using namespace Qt::StringLiterals;

StartupSettings StartupSettings::read(const SettingsStore &store)
{
    StartupSettings s;
    s.departments = store.departments();

    s.examiningDoctorText = store.ReadValue(u"jcys"_s, u"jcysxm"_s);
    // Empty names from the split are dropped, so stray separators add no blank doctor.
    for (const QString &name : SettingsStore::splitList(s.examiningDoctorText)) {
        if (!name.isEmpty())
            s.examiningDoctors.append(name);
    }

    // Only whether a password is stored is kept, not the password itself.
    s.passwordStored = !store.ReadValue(u"jcys"_s, u"dlmm"_s).isEmpty();

    s.databasePath = store.ReadValue(u"sjk"_s, u"sjkdz"_s);
    s.databaseDisplayText = databaseDisplay(s.databasePath);

    bool ok = false;
    const int size = store.ReadValue(u"set"_s, u"ztdx"_s).trimmed().toInt(&ok);
    // Sizes outside what a text box can show are as unreadable as text.
    s.inputFontSize = (ok && size > 0 && size <= 200) ? size : 10;

    s.reportTitle = store.ReadValue(u"set"_s, u"bgdbt"_s);
    if (s.reportTitle.isEmpty())
        s.reportTitle = QString::fromUtf16(DefaultReportTitle);

    s.paperA4 = store.ReadValue(u"set"_s, u"bgdzz"_s) == u"1"_s;

    const QString title = store.ReadValue(u"set"_s, u"rjbt"_s);
    if (title.isEmpty()) {
        s.softwareTitle = QString::fromUtf16(DefaultSoftwareTitle);
        // Only the default title gets the version appended; a stored title is the caption as it
        // stands.
        s.windowCaption = s.softwareTitle + QString::fromUtf16(Version);
    } else {
        s.softwareTitle = title;
        s.windowCaption = title;
    }

    s.captureRegion = store.readCaptureRegion();
    // Any non-empty value chooses the video frame.
    s.captureFromVideoFrame = !store.ReadValue(u"set"_s, u"cjfs"_s).isEmpty();
    return s;
}

QString StartupSettings::databaseDisplay(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return QString::fromUtf16(NoDatabaseText);
    // The suffix may stand anywhere: "data" becomes "data.edb", while "a.edb.bak" is kept as it
    // is.
    if (storedPath.contains(u".edb"_s))
        return storedPath;
    return storedPath + u".edb"_s;
}

int StartupSettings::fontSizeEntry(int points)
{
    // Gives the list position of a point size, or -1 for any other size such as 13.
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
