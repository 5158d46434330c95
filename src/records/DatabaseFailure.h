#pragma once

#include <QString>

// Why an operation on a record database failed: SQLite's extended result code
// and the system's error number as they stood at the failure, and the
// engine's own words. The words are for the error output; what the doctor
// reads comes from FailureReason. A code of 0 is a refusal of the engine
// itself (a missing field, a value that does not fit), not of SQLite.
struct DatabaseFailure {
    int code = 0;
    int systemErrno = 0;
    QString detail;
};
