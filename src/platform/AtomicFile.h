#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content all at once: the bytes go to a temporary file
// beside it, which is synced and renamed over the old one. A write that fails
// part-way (full disk, file-size limit) leaves the old file as it was and
// returns false. QSaveFile is not used: it reports a short write as success.
namespace AtomicFile {

bool write(const QString &path, const QByteArray &bytes);

// fsync of a file or folder (after a rename, its folder); false when it could not be done.
bool syncToDisk(const QString &path);

} // namespace AtomicFile
