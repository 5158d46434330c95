#pragma once

#include "DicomSetup.h"

#include <QString>

// Talking to a DICOM peer: every wait is bounded, and every failure comes
// back as a sentence for the user. Calls block; run them off the window's
// thread.
namespace DicomNetwork {

// Seconds to connect, to wait for the association's answer and for each
// message.
inline constexpr int DefaultTimeoutSeconds = 5;

// Loads the DICOM dictionary and quiets the toolkit's own logging; false
// when the dictionary is missing. Called by every request below.
bool prepare();

// C-ECHO; empty when the peer answered, else why not.
QString echo(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds = DefaultTimeoutSeconds);

} // namespace DicomNetwork
