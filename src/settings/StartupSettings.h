#pragma once

#include "SettingsStore.h"

struct ProcessValues;

#include <QString>
#include <QStringList>

// What start-up reads from the settings file, with every default applied.
struct StartupSettings {
    static constexpr char16_t DefaultSoftwareTitle[] = u"澄影超声工作站";
    static constexpr char16_t Version[] = u" V1.82";
    static constexpr char16_t DefaultReportTitle[] = u"超声影像报告单";
    static constexpr char16_t NoDatabaseText[] = u"数据库未指定";
    static constexpr char16_t NoPasswordText[] = u"未设置密码";

    QStringList departments;
    QString examiningDoctorText;
    QStringList examiningDoctors; // empty names skipped
    bool passwordStored = false;
    QString databasePath;        // as stored
    QString databaseDisplayText; // for the database box: ".edb" added, or "数据库未指定"
    int inputFontSize = 10;
    QString reportTitle;
    bool paperA4 = false;
    QString softwareTitle; // the product text
    QString windowCaption; // the product text, with the version when it is the default
    CaptureRegion captureRegion;
    bool captureFromVideoFrame = false;

    // Reads everything; the capture-region limits write corrected values back.
    static StartupSettings read(const SettingsStore &store);
    // The part the pages share.
    void fillProcessValues(ProcessValues &values) const;
    // The database box's text for a stored path.
    static QString databaseDisplay(const QString &storedPath);
    // Entry of the font-size list for a size, or -1 when the size is not offered.
    static int fontSizeEntry(int points);
};
