#pragma once

#include <QString>

// The patient's name as part of a report's file name: no folder separators,
// no characters other systems refuse, no invisible characters (controls,
// DEL, bidirectional and zero-width marks) that would make the name show as
// another, never hidden, never empty, and at most MaxUnits UTF-16 units, cut
// between characters.
namespace ReportFileName {

inline constexpr int MaxUnits = 32;

QString fromPatientName(const QString &name);

} // namespace ReportFileName
