/*
 * Reads and writes freedesktop launcher files. create builds an entry with escaped Name= and Path=
 * and a quoted Exec=, writes it through AtomicFile and makes it executable. readTarget takes the
 * first argument of the Exec= line in the [Desktop Entry] group. findFor, ensure and follow use
 * readTarget and pathFor to find the program's launcher, make one, or rename it to match a title.
 * renameEntry rewrites only the entry's first Name= line.
 */
#include "DesktopLauncher.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Escapes a value for a launcher file so that it stays on its line.
QString escapeValue(QString v)
{
    // Backslashes are doubled first, so the backslash added for a line break is not doubled again;
    // "a", line break, "b" becomes "a\nb" as four characters.
    v.replace(u'\\', u"\\\\"_s).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);
    return v;
}

// Quotes an Exec= argument as the desktop entry format requires.
QString quoteArgument(const QString &arg)
{
    QString q;
    for (QChar c : arg) {
        // For /opt/my app/run$ the result is "/opt/my app/run\$" in quotes: the space stays inside
        // one argument and the dollar sign is escaped.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    // A percent sign starts a field code in Exec=, so it is doubled after escaping; "50%" becomes
    // "50%%".
    q.replace(u'%', u"%%"_s);
    return u'"' + q + u'"';
}

// First argument of an Exec= value.
QString firstArgument(const QString &exec)
{
    QString arg;
    qsizetype i = 0;
    while (i < exec.size() && exec.at(i).isSpace())
        ++i;
    // A quoted argument ends at the next unescaped quote or at the end of the text, and a
    // backslash takes the next character as it is. An unquoted argument ends at the first space.
    if (i < exec.size() && exec.at(i) == u'"') {
        for (++i; i < exec.size() && exec.at(i) != u'"'; ++i) {
            if (exec.at(i) == u'\\' && i + 1 < exec.size())
                ++i;
            arg += exec.at(i);
        }
    } else {
        for (; i < exec.size() && !exec.at(i).isSpace(); ++i)
            arg += exec.at(i);
    }
    // Undoes quoteArgument's doubling, so create's target reads back unchanged: "a%b" is written
    // as "a%%b" inside quotes and read back as a%b.
    arg.replace(u"%%"_s, u"%"_s);
    return arg;
}

} // namespace

namespace DesktopLauncher {

QString pathFor(const QString &folder, const QString &title)
{
    // A title is a file name here: keep it inside the folder.
    QString fileName = title;
    // Replacing slashes keeps the file inside the folder: "a/b" becomes "a_b.desktop", and an
    // empty title, "." or ".." becomes "_.desktop".
    fileName.replace(u'/', u'_');
    if (fileName.isEmpty() || fileName == u"."_s || fileName == u".."_s)
        fileName = u"_"_s;
    return QDir(folder).filePath(fileName + u".desktop"_s);
}

bool renameEntry(const QString &launcherPath, const QString &name)
{
    QFile file(launcherPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 256 KiB are read; splitting and joining on line breaks keeps the lines that
    // are not changed as they were.
    QList<QByteArray> lines = file.read(256 * 1024).split('\n');
    file.close();
    // Only the entry's own Name=; translated names (Name[zh_CN]=) and other
    // groups keep what their author wrote.
    bool inEntry = false;
    for (QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            // A group header decides whether the following lines belong to the entry; the break
            // means at most one line changes. Without a Name= line, the file is written back as it
            // was.
            inEntry = trimmed == "[Desktop Entry]";
            continue;
        }
        if (inEntry && trimmed.startsWith("Name=")) {
            line = "Name=" + escapeValue(name).toUtf8();
            break;
        }
    }
    // The permissions are read before the write and set again after it; their result is this
    // function's result.
    const QFile::Permissions permissions = QFile::permissions(launcherPath);
    if (!AtomicFile::write(launcherPath, lines.join('\n')))
        return false;
    return QFile::setPermissions(launcherPath, permissions);
}

QString readTarget(const QString &launcherPath)
{
    QFile file(launcherPath);
    if (!QFileInfo(launcherPath).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    // Launchers are small; a stray large file named *.desktop is not read whole.
    const QList<QByteArray> lines = file.read(256 * 1024).split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]"_s;
            continue;
        }
        // Lines are trimmed, so indented keys are found; "Exec=" is five characters, so mid(5) is
        // its value, and only the entry's first Exec= counts.
        if (inEntry && line.startsWith(u"Exec="_s))
            return firstArgument(line.mid(5));
    }
    return {};
}

bool create(const QString &launcherPath, const QString &name, const QString &target, const QString &workingDirectory)
{
    const QString text = u"[Desktop Entry]\n"
                         u"Type=Application\n"
                         u"Name="_s +
                         escapeValue(name) +
                         u"\n"
                         u"Exec="_s +
                         quoteArgument(target) +
                         u"\n"
                         u"Path="_s +
                         escapeValue(workingDirectory) +
                         u"\n"
                         u"Terminal=false\n"_s;
    if (!AtomicFile::write(launcherPath, text.toUtf8()))
        return false;
    // Mode 0755: the owner may read, write and run the file; group and others may read and run it.
    return QFile::setPermissions(launcherPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::ExeOther);
}

QString findFor(const QString &folder, const QString &target)
{
    // Files are sorted by name, so "first" means alphabetically first; targets are compared as
    // exact text, not as resolved paths.
    const QFileInfoList files = QDir(folder).entryInfoList({u"*.desktop"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files) {
        if (readTarget(f.filePath()) == target)
            return f.filePath();
    }
    return {};
}

QString ensure(const QString &folder, const QString &title, const QString &target, const QString &workingDirectory)
{
    // An empty or missing folder yields an empty result and nothing is written.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    if (QString existing = findFor(folder, target); !existing.isEmpty())
        return existing;
    const QString path = pathFor(folder, title);
    // create replaces any file already at pathFor's name.
    return create(path, title, target, workingDirectory) ? path : QString();
}

QString follow(const QString &folder, const QString &title, const QString &target, const QString &workingDirectory)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    const QString existing = findFor(folder, target);
    if (existing.isEmpty())
        return ensure(folder, title, target, workingDirectory);
    const QString path = pathFor(folder, title);
    // QFileInfo equality compares the resolved paths, so the launcher already has the title's file
    // name and is left as it is.
    if (QFileInfo(path) == QFileInfo(existing))
        return existing;
    // Another file already has the name: it is not ours to replace.
    if (QFileInfo::exists(path) || !QFile::rename(existing, path))
        return existing;
    // The file has already moved, so the new path is returned whatever renameEntry reports.
    renameEntry(path, title);
    return path;
}

} // namespace DesktopLauncher
