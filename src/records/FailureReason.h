#pragma once

#include "DatabaseFailure.h"

#include <QString>

// Failures in words a doctor can act on: a full disk, a file too large, a file
// or folder that takes no writes, a damaged file, a database that another
// program holds. Every message that gives a reason ("原因：") takes it from
// here; what SQLite or the system said goes to the error output only. A cause
// that is none of these gets a general reason.
namespace FailureReason {

// The reason for a failed read or change of the record database.
QString of(const DatabaseFailure &failure);
// The reason for a failed operation on an ordinary file, from its errno; a
// number that says nothing a doctor could act on (or 0) gets the general one.
QString ofFile(int systemErrno);
// True when ofFile() has words of its own for the number.
bool isKnownFileError(int systemErrno);

// The reason to show, after writing the engine's words to the error output.
QString reported(const DatabaseFailure &failure);

} // namespace FailureReason
