#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Where grabbed pictures go and how they are named.
namespace PictureFiles {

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
