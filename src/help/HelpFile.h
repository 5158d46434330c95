#pragma once

#include <QString>

// The help file the program carries, written to the run directory at start-up
// when it is missing. The help pages are not bundled yet, so nothing is written.
namespace HelpFile {

inline constexpr char16_t FileName[] = u"澄影超声工作站使用帮助.chm";

// Returns whether the run directory now holds the help file.
bool writeIfMissing(const QString &runDirectory);

} // namespace HelpFile
