#include "HelpFile.h"

#include <QDir>
#include <QFileInfo>

namespace HelpFile {

bool writeIfMissing(const QString &runDirectory)
{
    return QFileInfo(QDir(runDirectory).filePath(QString::fromUtf16(FileName))).isFile();
}

} // namespace HelpFile
