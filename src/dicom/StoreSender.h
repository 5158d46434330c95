#pragma once

#include "DicomSetup.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Sends DICOM objects (files in memory, as StudyObjects makes them) to the
// picture archive over one association.
namespace StoreSender {

struct Outcome {
    QString error;       // why the archive could not be reached or stopped answering
    QList<int> stored;   // indexes of the objects the archive took
    QStringList refused; // what the archive refused, for the hint
};

// Blocks for at most a few timeouts per object; run it off the window's thread.
Outcome send(const DicomPeer &archive, const QString &ownAeTitle, const QList<QByteArray> &objects,
             int timeoutSeconds);

} // namespace StoreSender
