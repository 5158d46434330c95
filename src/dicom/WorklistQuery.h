#pragma once

#include "DicomChild.h"
#include "DicomSetup.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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
    QString referringDoctor;     // for the form: see DicomText::displayName
    QString referringPersonName; // as sent, decoded: "Li^Ming=李^明"
    QString accessionNumber;
    QString procedure;
    QString studyInstanceUid;
    QString requestedProcedureId; // (0040,1001)
    QString stepId;               // Scheduled Procedure Step ID (0040,0009)
    QStringList skipped;

    QString ageText() const { return age < 0 ? QString() : QString::number(age) + ageUnit; }

    // As the child process hands it over.
    QJsonObject toJson() const;
    static WorklistEntry fromJson(const QJsonObject &o);
};

struct WorklistAnswer {
    QString error; // empty: the server answered
    QList<WorklistEntry> entries;
    bool truncated = false; // more entries were offered than are kept
    // Why the list is not all the server has (it failed, stopped answering
    // or took too long after some entries); empty when it is complete.
    QString incomplete;
};

namespace Worklist {

// At most this many entries are kept from one answer.
inline constexpr int MaxEntries = 500;

// Reads one C-FIND answer; the age is taken at `examinationDate`.
WorklistEntry entryFrom(DcmItem &answer, const QDate &examinationDate);

// Seconds a whole query may take; then it is aborted and what came is
// shown as incomplete.
inline constexpr int DeadlineSeconds = 20;

// Today's scheduled ultrasound steps (modality US), asked in a child process
// (DicomChild). Blocks for at most DeadlineSeconds and a little; `stop` ends
// it at once. Run it off the window's thread.
WorklistAnswer query(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today, int timeoutSeconds,
                     const std::atomic<bool> *stop = nullptr);

// In the child process: the query itself; each entry is said as it is read
// (a crash later keeps it), then the outcome and "done".
void queryHere(const DicomPeer &peer, const QString &ownAeTitle, const QDate &today, int timeoutSeconds,
               qint64 deadlineMs, const DicomChild::Say &say);

// What a C-FIND failure status means, in Chinese ("资源不足" for A7xx, ...).
QString statusText(quint16 status);

} // namespace Worklist
