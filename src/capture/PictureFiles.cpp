#include "PictureFiles.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace PictureFiles {

QString imageFolder(const QString &desktopFolder)
{
    return QDir(desktopFolder).filePath(u"超声检查图片"_s);
}

QByteArray noteBytes()
{
    const QString indent(10, u' ');
    const QString text = u"说明：\r\n\r\n"_s + indent +
                         u"软件每次截图都会保存到当前文件夹中，并显示到图片列表框中。"
                         u"文件夹中的图片发完报告完毕均可删除，有价值的图片也可保留。\r\n"_s +
                         indent + u"\r\n"_s + indent + u"本文件夹中图片可以直接拖放到诊断图片框。"_s;
    return Gbk::encode(text);
}

bool ensureImageFolder(const QString &folder)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile note(dir.filePath(u"说明.txt"_s));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        note.write(noteBytes());
    return true;
}

QString pictureFilePath(const QString &folder, const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const QString name = u"%1-%2-%3 %4-%5-%6.bmp"_s.arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(t.hour())
                             .arg(t.minute())
                             .arg(t.second());
    return QDir(folder).filePath(name);
}

QString listItemText(const QString &path)
{
    const qsizetype space = path.lastIndexOf(u' ');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (space < 0)
        return path.left(dot < 0 ? path.size() : dot);
    if (dot <= space)
        return path.mid(space);
    return path.mid(space, dot - space);
}

} // namespace PictureFiles
