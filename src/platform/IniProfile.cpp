#include "IniProfile.h"

#include "AtomicFile.h"
#include "Gbk.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// File systems stamp times from a coarse clock (FAT shares only every 2 s), so
// a second change soon after the first can leave size and times as they were.
// Until the file's times are this old, its bytes are compared as well.
constexpr qint64 SettleNs = 2'000'000'000;

// Names given by callers lose their leading control characters and spaces.
QString normaliseName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && name.at(i).unicode() <= 32)
        ++i;
    return name.mid(i).trimmed();
}

// A section or key name that would read back as another line: a key that
// holds "=" or starts a section or comment, a section name holding "]", or
// either with a character that ends a line.
bool breaksLine(QStringView name, bool section)
{
    if (name.startsWith(u'[') || name.startsWith(u';') || name.startsWith(u'#'))
        return true;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'\x7f' || c == (section ? u']' : u'='))
            return true;
    }
    return false;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNs()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

// Which file a path named when it was read: replaced, rewritten or touched
// files differ in at least one of these.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static FileStamp of(const struct stat &st)
    {
        return {true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    }
    bool operator==(const FileStamp &) const = default;
};

struct Line {
    QByteArray bytes; // as in the file, without the line end
    QByteArray end;   // as in the file; empty for a last line without one
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;  // section name or key name
    QString value; // entry value
};

Line parseLine(const QByteArray &bytes)
{
    Line line;
    line.bytes = bytes;
    const QString t = Gbk::decodeGb18030(bytes).trimmed();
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

// A line the program writes, parsed from its GB18030 form so that it reads back
// exactly as it will from the file.
Line newLine(const QString &text)
{
    Line line = parseLine(Gbk::encodeGb18030(text));
    line.end = "\r\n"_ba;
    return line;
}

// Line ends share static storage: a large file has hundreds of thousands.
QByteArray lineEnd(QByteArrayView end)
{
    static const QByteArray ends[] = {"\r\n"_ba, "\n"_ba, QByteArray("\0", 1), QByteArray("\r\0", 2), "\r"_ba};
    for (const QByteArray &e : ends) {
        if (end == e)
            return e;
    }
    return end.toByteArray();
}

// No byte of a GB18030 (or GBK) character is '\n' or NUL, so the bytes can be
// split into lines before they are decoded.
QList<Line> splitLines(const QByteArray &bytes)
{
    QList<Line> lines;
    lines.reserve(bytes.count('\n') + 1);
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype stop = start;
        // A NUL byte in a damaged file ends a name early everywhere else it is
        // read; treating it as a line end keeps the lines around it.
        while (stop < size && data[stop] != '\n' && data[stop] != '\0')
            ++stop;
        const qsizetype textEnd = (stop > start && data[stop - 1] == '\r') ? stop - 1 : stop;
        Line line = parseLine(bytes.sliced(start, textEnd - start));
        line.end = lineEnd(QByteArrayView(data + textEnd, std::min(stop + 1, size) - textEnd));
        lines.append(std::move(line));
        start = stop + 1;
    }
    return lines;
}

QByteArray joinLines(const QList<Line> &lines)
{
    qsizetype size = 0;
    for (const Line &l : lines)
        size += l.bytes.size() + std::max<qsizetype>(l.end.size(), 2);
    QByteArray out;
    out.reserve(size);
    for (const Line &l : lines) {
        out += l.bytes;
        // A last line without a line end gets one when lines follow it.
        out += l.end.isEmpty() ? "\r\n"_ba : l.end;
    }
    return out;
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

struct IniFileSnapshot {
    enum State {
        Missing,
        Whole,
        Cut,       // larger than MaxFileBytes: only the start is known
        Unreadable // there, but not a file that could be read
    } state = Missing;
    FileStamp stamp;
    // The stamp alone tells whether the file changed since it was read.
    bool settled = false;
    QByteArray bytes; // as read, to tell an unsettled file's versions apart
    QList<Line> lines;
};

namespace {

bool isSettled(const IniFileSnapshot &s, qint64 checkedAt)
{
    if (s.state == IniFileSnapshot::Missing)
        return true;
    if (s.state == IniFileSnapshot::Unreadable)
        return false;
    return checkedAt - std::max(s.stamp.modifiedNs, s.stamp.changedNs) >= SettleNs;
}

// The file's bytes and stamp, not yet parsed.
IniFileSnapshot readFile(const QString &path, qint64 checkedAt)
{
    IniFileSnapshot s;
    QFile file(path);
    struct stat st {};
    if (!file.open(QIODevice::ReadOnly)) {
        const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
        s.state = exists ? IniFileSnapshot::Unreadable : IniFileSnapshot::Missing;
        s.stamp = exists ? FileStamp::of(st) : FileStamp{};
    } else if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        s.state = IniFileSnapshot::Unreadable;
    } else {
        s.stamp = FileStamp::of(st);
        s.bytes = file.read(IniProfile::MaxFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            s.state = IniFileSnapshot::Unreadable;
        else
            s.state = s.bytes.size() > IniProfile::MaxFileBytes ? IniFileSnapshot::Cut : IniFileSnapshot::Whole;
    }
    s.settled = isSettled(s, checkedAt);
    return s;
}

} // namespace

IniProfile::IniProfile(QString path) : m_path(std::move(path))
{}

IniProfile::~IniProfile() = default;

std::shared_ptr<const IniFileSnapshot> IniProfile::current() const
{
    const qint64 checkedAt = nowNs();
    if (m_kept && m_kept->settled) {
        struct stat st {};
        const FileStamp now = ::stat(QFile::encodeName(m_path).constData(), &st) == 0 ? FileStamp::of(st) : FileStamp{};
        if (now == m_kept->stamp)
            return m_kept;
    }
    auto next = std::make_shared<IniFileSnapshot>(readFile(m_path, checkedAt));
    if (m_kept && next->state == m_kept->state && next->bytes == m_kept->bytes)
        next->lines = m_kept->lines; // touched or copied, not changed: no new parse
    else
        next->lines = splitLines(next->bytes.first(std::min<qsizetype>(next->bytes.size(), MaxFileBytes)));
    m_kept = std::move(next);
    return m_kept;
}

bool IniProfile::replace(const IniFileSnapshot &before, IniFileSnapshot after) const
{
    // Writing back what was read of a file too large to read whole, or of one
    // that could not be read at all, would destroy the rest of it.
    if (before.state == IniFileSnapshot::Cut || before.state == IniFileSnapshot::Unreadable)
        return false;
    after.bytes = joinLines(after.lines);
    if (after.bytes.size() > MaxFileBytes)
        return false;
    const qint64 writtenAt = nowNs();
    if (!AtomicFile::write(m_path, after.bytes))
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) {
        m_kept.reset();
        return true;
    }
    after.state = IniFileSnapshot::Whole;
    after.stamp = FileStamp::of(st);
    // Another program may have written in the moment since; until the times
    // settle the bytes are compared, which tells.
    after.settled = isSettled(after, writtenAt);
    m_kept = std::make_shared<const IniFileSnapshot>(std::move(after));
    return true;
}

QString IniProfile::readValue(const QString &section, const QString &key, const QString &defaultValue) const
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<const IniFileSnapshot> file = current();
    lock.unlock();
    const QList<Line> &lines = file->lines;
    const qsizetype header = findSection(lines, normaliseName(section));
    const qsizetype at = header < 0 ? -1 : findKey(lines, header, normaliseName(key));
    if (at < 0)
        return Gbk::truncateToGb18030Bytes(defaultValue, ValueBufferBytes - 1);
    return Gbk::truncateToGb18030Bytes(lines[at].value, ValueBufferBytes - 1);
}

bool IniProfile::writeValue(const QString &section, const QString &key, const QString &value) const
{
    const QString s = normaliseName(section);
    const QString k = normaliseName(key);
    if (s.isEmpty() || k.isEmpty() || breaksLine(s, true) || breaksLine(k, false))
        return false;
    // A line break or NUL in a value would split it into two lines of the file.
    QString v = value;
    for (QChar &c : v) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    }
    v = v.trimmed();

    const std::scoped_lock lock(m_mutex);
    const std::shared_ptr<const IniFileSnapshot> before = current();
    IniFileSnapshot after;
    QList<Line> &lines = after.lines;
    lines = before->lines;

    const qsizetype header = findSection(lines, s);
    if (header < 0) {
        lines.append(newLine(u'[' + s + u']'));
        lines.append(newLine(k + u'=' + v));
    } else if (const qsizetype at = findKey(lines, header, k); at >= 0) {
        // The line keeps its own line end and the key its spelling.
        Line entry = newLine(lines[at].name + u'=' + v);
        entry.end = lines[at].end;
        lines[at] = std::move(entry);
    } else {
        // After the last entry of the section, before any blank lines that end it.
        qsizetype insertAt = header + 1;
        for (qsizetype i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind == Line::Entry)
                insertAt = i + 1;
        }
        lines.insert(insertAt, newLine(k + u'=' + v));
    }
    return replace(*before, std::move(after));
}

bool IniProfile::deleteKey(const QString &section, const QString &key) const
{
    const std::scoped_lock lock(m_mutex);
    const std::shared_ptr<const IniFileSnapshot> before = current();
    const qsizetype header = findSection(before->lines, normaliseName(section));
    const qsizetype at = header < 0 ? -1 : findKey(before->lines, header, normaliseName(key));
    if (at < 0)
        return true;
    IniFileSnapshot after;
    after.lines = before->lines;
    after.lines.removeAt(at);
    return replace(*before, std::move(after));
}

QStringList IniProfile::listKeys(const QString &section) const
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<const IniFileSnapshot> file = current();
    lock.unlock();
    QStringList keys;
    const QList<Line> &lines = file->lines;
    const qsizetype header = findSection(lines, normaliseName(section));
    if (header < 0)
        return keys;
    for (qsizetype i = header + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (lines[i].kind == Line::Entry && !lines[i].name.isEmpty())
            keys.append(lines[i].name);
    }
    return keys;
}
