#pragma once

#include "DicomChild.h"
#include "DicomSetup.h"

#include <QString>
#include <QStringList>

#include <atomic>

// Talking to a DICOM peer: every wait is bounded, and every failure comes
// back as a sentence for the user. Calls block; run them off the window's
// thread.
namespace DicomNetwork {

// Seconds to connect, to wait for the association's answer and for each
// message.
inline constexpr int DefaultTimeoutSeconds = 5;
// Seconds a whole C-ECHO may take; then the association is aborted.
inline constexpr int EchoDeadlineSeconds = 10;
// The child process is killed this long after its own deadline.
inline constexpr int ChildGraceMs = 3000;

// Loads the DICOM dictionary and quiets the toolkit's own logging; false
// when the dictionary is missing. Called by every request below.
bool prepare();

// C-ECHO in a child process (DicomChild); empty when the peer answered, else
// why not. `stop` ends it at once.
QString echo(const DicomPeer &peer, const QString &ownAeTitle, const std::atomic<bool> *stop = nullptr,
             int timeoutSeconds = DefaultTimeoutSeconds);

// In the child process: the C-ECHO itself.
void echoHere(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds, qint64 deadlineMs,
              const DicomChild::Say &say);

// The helper's arguments naming the peer and the waits; the child's own
// deadline is `deadlineSeconds` from now, by the clock (however long the
// child takes to start).
QStringList childArguments(const char *request, const DicomPeer &peer, const QString &ownAeTitle,
                           int timeoutSeconds, int deadlineSeconds);

} // namespace DicomNetwork
