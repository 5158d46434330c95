#pragma once

#include <QByteArray>
#include <QString>

// The help file the program carries: a compiled HTML help file built from the
// pages of this folder, held as a resource together with its MD5 digest. It is
// written to the run directory whenever the copy there is missing or differs.
namespace HelpFile {

inline constexpr char16_t FileName[] = u"澄影超声工作站使用帮助.chm";

// HelpFilePath: the help file in the run directory.
QString pathIn(const QString &runDirectory);

// The carried bytes (no copy is made) and their digest, 32 lower-case hex digits.
QByteArray carriedBytes();
QString expectedDigest();

// The MD5 digest of the file at path as 32 lower-case hex digits; empty when
// it cannot be read or is not a regular file.
QString digestOf(const QString &path);

enum class Ensured { Untouched, Written, WriteFailed };

// Writes the carried bytes to helpFilePath when no file is there or when the
// file's digest differs from the expected one; a matching regular file stays
// untouched. Anything else under the name (a link, a FIFO, a folder) makes
// way: removed, a folder moved aside with its files. The write replaces the
// file whole or not at all.
Ensured EnsureHelpFile(const QString &helpFilePath);

// At start-up: writes the carried file when none is in the run directory; the
// digest is checked when a help page is first visited. Returns whether the
// file is there now.
bool writeIfMissing(const QString &runDirectory);

} // namespace HelpFile
