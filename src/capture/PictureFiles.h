#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Where grabbed pictures go and how they are named, and reading picture files.
namespace PictureFiles {

// A picture file as read, or why it was not.
struct ReadFile {
    enum Problem { None, NotAFile, TooLarge, Unreadable } problem = Unreadable;
    QByteArray bytes;
};

// The most a picture file may hold: what Qt decodes at most (its allocation
// limit), so nothing larger is ever read into memory.
qint64 maxFileBytes();
// Reads a picture file only when it is a regular file of at most
// maxFileBytes(): a FIFO, a device (/dev/zero, /dev/urandom) or a folder is
// never read, and the open never waits. Slow on a large file or a slow disk:
// call it off the user-interface thread.
ReadFile readFile(const QString &path);
// Why a file was not read, in words for the hint line; empty for None.
QString problemText(const QString &path, ReadFile::Problem problem);

// The picture folder inside the given desktop folder.
QString imageFolder(const QString &desktopFolder);

// The exact bytes of "说明.txt" (GBK, 200 bytes, no terminator).
QByteArray noteBytes();

// Creates the folder when it is missing and only then writes "说明.txt" into
// it, so a note the user edited or deleted is left alone. Returns whether the
// folder exists afterwards.
bool ensureImageFolder(const QString &folder);

// folder/"2010-3-7 9-5-2.bmp": the local time of the grab, no leading zeros.
QString pictureFilePath(const QString &folder, const QDateTime &when);

// The list item's text: from the last space of the path up to, not including,
// its last ".", e.g. " 9-5-2".
QString listItemText(const QString &path);

} // namespace PictureFiles
