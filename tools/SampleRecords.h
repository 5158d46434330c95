#pragma once

#include <QString>

// Writes a record database of `examinations` filed examinations, spread over
// years and months in date order the way filing appends them (year and month
// folders included), with Chinese names, sexes, ages, departments, doctors,
// texts and a small JPEG picture each. The same seed gives the same file.
struct SampleRecords {
    static bool write(const QString &path, int examinations, quint32 seed = 1, QString *error = nullptr);
};
