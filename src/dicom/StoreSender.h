#pragma once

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

// In the child process: sends the DICOM files `paths`; each object's fate
// goes to `onStored` (index) or `onRefused` (index, why) as it is known.
QString sendHere(const DicomPeer &archive, const QString &ownAeTitle, const QStringList &paths, int timeoutSeconds,
                 int deadlineSeconds, const std::function<void(int)> &onStored,
                 const std::function<void(int, const QString &)> &onRefused);

} // namespace StoreSender
