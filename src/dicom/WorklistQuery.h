#pragma once

#include "DicomSetup.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class DcmItem;

// One scheduled examination of the modality worklist, as the form takes it.
// A text that could not be read (missing, too long, in a character set the
// workstation does not decode) is left empty and named in `skipped`.
struct WorklistEntry {
    QString time; // "HH:MM" of the scheduled step
    QString personName; // as sent, decoded: "Family^Given=表意^名"
    QString name;       // for the form: see DicomText::displayName
    QString patientId;
    QString sex; // "男", "女" or ""
    QDate birthDate;
    int age = -1;
    QString ageUnit; // "岁", "月", "天"
    QString department;
    QString referringDoctor;
    QString accessionNumber;
    QString procedure;
    QString studyInstanceUid;
    QStringList skipped;

    QString ageText() const { return age < 0 ? QString() : QString::number(age) + ageUnit; }
};

struct WorklistAnswer {
    QString error; // empty: the server answered
    QList<WorklistEntry> entries;
    bool truncated = false; // more entries were offered than are kept
};

namespace Worklist {

// At most this many entries are kept from one answer.
inline constexpr int MaxEntries = 500;

// Reads one C-FIND answer; the age is taken at `examinationDate`.
WorklistEntry entryFrom(DcmItem &answer, const QDate &examinationDate);

// Today's scheduled ultrasound steps (modality US). Blocks for at most a few
// timeouts; run it off the window's thread.
WorklistAnswer query(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today,
                     int timeoutSeconds);

} // namespace Worklist
