#include "IniProfile.h"

#include "AtomicFile.h"
#include "Gbk.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A settings file is a handful of short lines; anything far larger is not ours
// and is read only up to this size so a stray huge file cannot stall start-up.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// Names given by callers lose their leading control characters and spaces.
QString normaliseName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && name.at(i).unicode() <= 32)
        ++i;
    return name.mid(i).trimmed();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Line {
    QString text;
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;  // section name or key name
    QString value; // entry value
};

Line parseLine(const QString &raw)
{
    Line line;
    line.text = raw;
    const QString t = raw.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = Line::Section;
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return line;
    line.kind = Line::Entry;
    line.name = t.left(eq).trimmed();
    line.value = t.mid(eq + 1).trimmed();
    return line;
}

QList<Line> readLines(const QString &path)
{
    QList<Line> lines;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = file.read(MaxFileBytes);
    QString text = Gbk::decode(bytes);
    // A NUL byte in a damaged file ends a name early everywhere else it is
    // read; treating it as a line end keeps the lines around it.
    text.replace(QChar(u'\0'), u'\n');
    const QStringList raw = text.split(u'\n');
    lines.reserve(raw.size());
    for (QString r : raw) {
        if (r.endsWith(u'\r'))
            r.chop(1);
        lines.append(parseLine(r));
    }
    // A file ending in a line break gives one empty last piece: not a line.
    if (!lines.isEmpty() && lines.constLast().text.isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &l : lines) {
        out += Gbk::encode(l.text);
        out += "\r\n";
    }
    return AtomicFile::write(path, out);
}

// Index of the section header line, or -1.
qsizetype findSection(const QList<Line> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i;
    }
    return -1;
}

// Index of the key's line inside the section starting at header, or -1.
qsizetype findKey(const QList<Line> &lines, qsizetype header, const QString &key)
{
    for (qsizetype i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && sameName(lines[i].name, key))
            return i;
    }
    return -1;
}

} // namespace

IniProfile::IniProfile(QString path) : m_path(std::move(path))
{}

QString IniProfile::readValue(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QList<Line> lines = readLines(m_path);
    const qsizetype header = findSection(lines, normaliseName(section));
    const qsizetype at = header < 0 ? -1 : findKey(lines, header, normaliseName(key));
    if (at < 0)
        return Gbk::truncateToBytes(defaultValue, ValueBufferBytes - 1);
    return Gbk::truncateToBytes(lines[at].value, ValueBufferBytes - 1);
}

bool IniProfile::writeValue(const QString &section, const QString &key, const QString &value) const
{
    const QString s = normaliseName(section);
    const QString k = normaliseName(key);
    if (s.isEmpty() || k.isEmpty())
        return false;
    // A line break in a value would split it into two lines of the file.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');

    QList<Line> lines = readLines(m_path);
    Line entry;
    entry.kind = Line::Entry;
    entry.name = k;
    entry.value = v.trimmed();
    entry.text = k + u'=' + entry.value;

    const qsizetype header = findSection(lines, s);
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = s;
        head.text = u'[' + s + u']';
        lines.append(head);
        lines.append(entry);
    } else if (const qsizetype at = findKey(lines, header, k); at >= 0) {
        entry.name = lines[at].name;
        entry.text = entry.name + u'=' + entry.value;
        lines[at] = entry;
    } else {
        // After the last entry of the section, before any blank lines that end it.
        qsizetype insertAt = header + 1;
        for (qsizetype i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind == Line::Entry)
                insertAt = i + 1;
        }
        lines.insert(insertAt, entry);
    }
    return writeLines(m_path, lines);
}

bool IniProfile::deleteKey(const QString &section, const QString &key) const
{
    QList<Line> lines = readLines(m_path);
    const qsizetype header = findSection(lines, normaliseName(section));
    const qsizetype at = header < 0 ? -1 : findKey(lines, header, normaliseName(key));
    if (at < 0)
        return true;
    lines.removeAt(at);
    return writeLines(m_path, lines);
}

QStringList IniProfile::listKeys(const QString &section) const
{
    QStringList keys;
    const QList<Line> lines = readLines(m_path);
    const qsizetype header = findSection(lines, normaliseName(section));
    if (header < 0)
        return keys;
    for (qsizetype i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && !lines[i].name.isEmpty())
            keys.append(lines[i].name);
    }
    return keys;
}
