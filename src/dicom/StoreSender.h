#pragma once

#include "DicomChild.h"
#include "DicomSetup.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Sends DICOM objects (files in memory, as StudyObjects makes them) to the
// picture archive over one association, in a child process (DicomChild).
namespace StoreSender {

struct Outcome {
    QString error;          // why the archive could not be reached or stopped answering
    QList<int> stored;      // indexes of the objects the archive took
    QList<int> refusedIds;  // indexes of the objects the archive refused (a status, or the class not taken)
    QStringList refused;    // what the archive refused, for the hint
};

// Seconds one send may take: a base and more for each megabyte.
int deadlineSeconds(qint64 bytes);

// Blocks for at most deadlineSeconds and a little; `stop` ends it at once.
// Run it off the window's thread.
Outcome send(const DicomPeer &archive, const QString &ownAeTitle, const QList<QByteArray> &objects,
             int timeoutSeconds, const std::atomic<bool> *stop = nullptr);

// In the child process: sends the DICOM files `paths`; says each object's
// fate as it is known, then the outcome and "done".
void sendHere(const DicomPeer &archive, const QString &ownAeTitle, const QStringList &paths, int timeoutSeconds,
              qint64 deadlineMs, const DicomChild::Say &say);

} // namespace StoreSender
