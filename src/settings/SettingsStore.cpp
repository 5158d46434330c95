/*
 * Reads and writes the settings file through an IniProfile opened on the run directory's
 * "set.dll". On top of that it adds typed access through SettingKey rows, lenient and strict
 * number parsing, and "§"-terminated name lists. The list writers take stored text, change it and
 * write it back whole, then return the new text so callers can keep their copy in step. Names
 * bound for keys or list entries are checked or rewritten by the character rules here so that they
 * never break the file's lines. The store caches nothing itself: each read or write is one call on
 * the profile.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Decimal text to integer, leniently, as settings files in use hold them:
// leading digits count ("300px" is 300), anything unreadable is 0.
int toInt(const QString &text)
{
    // Only an optional sign and a run of ASCII digits are taken; isDigit also accepts other
    // scripts' digits, which the unicode test cuts off. "  300px" gives the slice "300" and so
    // 300, while "-" or "px" gives a slice toLongLong rejects, so 0.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t.at(end) == u'-' || t.at(end) == u'+'))
        ++end;
    while (end < t.size() && t.at(end).isDigit() && t.at(end).unicode() < 128)
        ++end;
    bool ok = false;
    const qlonglong v = t.left(end).toLongLong(&ok);
    if (!ok)
        return 0;
    // A value past the int range is pinned to it: "3000000000" gives 2147483647. A digit run too
    // long even for qlonglong fails toLongLong and comes back as 0.
    return static_cast<int>(std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Characters that end or break a line of the file, or that no text encoding
// can hold (a lone surrogate).
bool breaksLine(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 || (c >= 0xd800 && c < 0xe000);
}

// The characters that open a section line or a comment line when they stand first.
bool startsLine(QChar c)
{
    return c == u'[' || c == u';' || c == u'#';
}

// Calls f(code point, UTF-16 units) for every character; a lone surrogate
// comes as itself.
template <typename F> void forEachCharacter(const QString &text, F f)
{
    // A high surrogate is paired only with a directly following low surrogate; any other surrogate
    // is handed on alone as its own code point, which breaksLine then rejects.
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), QStringView(text).sliced(i, 2));
            i += 2;
        } else {
            f(char32_t(c.unicode()), QStringView(text).sliced(i, 1));
            ++i;
        }
    }
}

} // namespace

bool SettingsStore::isStorableName(const QString &name)
{
    // An empty name passes here; the page's buttons refuse empty names before asking.
    if (name.isEmpty())
        return true;
    // Checked on the first and last UTF-16 unit, so "[CT]" or " CT" fails before any character is
    // scanned.
    if (startsLine(name.front()) || name.front().isSpace() || name.back().isSpace())
        return false;
    bool storable = true;
    forEachCharacter(name, [&](char32_t c, QStringView) {
        if (breaksLine(c) || c == u'=' || c == ListSeparator)
            storable = false;
    });
    return storable;
}

QString SettingsStore::storableName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    // Works per code point, so a valid surrogate pair is copied whole while a lone surrogate is
    // dropped with the other line breakers.
    forEachCharacter(name, [&](char32_t c, QStringView units) {
        if (breaksLine(c) || c == ListSeparator)
            return;
        if (c == u'=')
            out += u'＝';
        else
            out += units;
    });
    // Trimming comes after the drops so the leading-sign check sees the real first character.
    // Example: " [CT]=A§" becomes "[CT]＝A" here and then "［CT]＝A".
    out = out.trimmed();
    // The full-width form of the same sign.
    if (!out.isEmpty() && startsLine(out.front()))
        out[0] = QChar(out.front().unicode() + 0xfee0);
    return out;
}

// The file path is fixed here; everything else reaches the profile through filePath() and the
// forwarding methods below.
SettingsStore::SettingsStore(const QString &runDirectory) : m_profile(QDir(runDirectory).filePath(u"set.dll"_s))
{}

QString SettingsStore::ReadValue(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_profile.readValue(section, key, defaultValue);
}

bool SettingsStore::WriteValue(const QString &section, const QString &key, const QString &value) const
{
    return m_profile.writeValue(section, key, value);
}

bool SettingsStore::DeleteKey(const QString &section, const QString &key) const
{
    return m_profile.deleteKey(section, key);
}

QStringList SettingsStore::ListKeys(const QString &section) const
{
    return m_profile.listKeys(section);
}

QStringList SettingsStore::splitList(const QString &stored)
{
    // Example: "A§§B§" splits into "A", "", "B", "", and only the final piece is dropped, so the
    // empty name keeps its place. Empty text gives an empty list, and text without a final "§"
    // keeps its last name.
    QStringList names = stored.split(QChar(ListSeparator));
    // The separator ends each name, so the piece after the last one is no name.
    if (!names.isEmpty() && names.constLast().isEmpty())
        names.removeLast();
    return names;
}

QString SettingsStore::joinList(const QStringList &names)
{
    QString text;
    // The inverse of splitList: an empty list becomes empty text, and an empty name still gets its
    // separator.
    for (const QString &n : names)
        text += n + QChar(ListSeparator);
    return text;
}

QStringList SettingsStore::ReadList(const QString &section, const QString &key) const
{
    return splitList(ReadValue(section, key));
}

std::optional<QString> SettingsStore::AppendToList(const QString &section, const QString &key,
                                                   const QString &name) const
{
    // Re-reads the key so the name lands after whatever the file holds now, not after a copy the
    // caller keeps.
    return AppendToList(section, key, ReadValue(section, key), name);
}

std::optional<QString> SettingsStore::AppendToList(const QString &section, const QString &key, const QString &current,
                                                   const QString &name) const
{
    // The caller's text is the base, so any change made to the file since that text was read is
    // overwritten by this write.
    const QString text = current + name + QChar(ListSeparator);
    if (!WriteValue(section, key, text))
        return std::nullopt;
    return text;
}

std::optional<QString> SettingsStore::RemoveFromList(const QString &section, const QString &key, const QString &current,
                                                     const QString &name) const
{
    QStringList names = splitList(current);
    // Matching is by whole name, from the last occurrence. An absent name still leads to a write
    // of the rejoined list, e.g. "A§B" is stored back as "A§B§".
    const qsizetype at = names.lastIndexOf(name);
    if (at >= 0)
        names.removeAt(at);
    const QString text = joinList(names);
    if (!WriteValue(section, key, text))
        return std::nullopt;
    return text;
}

QString SettingsStore::read(const SettingKey &key) const
{
    return ReadValue(QString::fromUtf16(key.section), QString::fromUtf16(key.key), QString::fromUtf16(key.defaultText));
}

bool SettingsStore::write(const SettingKey &key, const QString &value) const
{
    return WriteValue(QString::fromUtf16(key.section), QString::fromUtf16(key.key), value);
}

QString SettingsStore::writeFailureText() const
{
    // A file larger than IniProfile::MaxFileBytes gets its own message; any other failure gets the
    // general one.
    if (QFileInfo(filePath()).size() > IniProfile::MaxFileBytes)
        return u"设置文件过大，无法保存设置。"_s;
    return u"设置文件无法写入，设置未能保存。"_s;
}

int SettingsStore::readNumber(const SettingKey &key) const
{
    bool ok = false;
    // Strict parse: "12pt" fails toInt. For InputFontSize, "300" lies outside 1..200 and "12pt" is
    // unreadable, and both give the default text "10" as 10.
    const int v = read(key).trimmed().toInt(&ok);
    if (ok && v >= key.minimum && v <= key.maximum)
        return v;
    return QString::fromUtf16(key.defaultText).toInt();
}

int SettingsStore::readLimitedNumber(const SettingKey &key) const
{
    // Example with CaptureLeft, limited to 8 upward: stored "3" clamps to 8 and "8" is written
    // back. Stored "20px" reads as 20, is within the limits and is left in the file as it is.
    const int v = toInt(read(key));
    const int limited = std::clamp(v, key.minimum, key.maximum);
    // The write's result is ignored; a refused write leaves the old text, which is corrected again
    // on the next read.
    if (limited != v)
        write(key, QString::number(limited));
    return limited;
}

QStringList SettingsStore::ReadList(const SettingKey &key) const
{
    return splitList(read(key));
}

std::optional<QString> SettingsStore::AppendToList(const SettingKey &key, const QString &current,
                                                   const QString &name) const
{
    return AppendToList(QString::fromUtf16(key.section), QString::fromUtf16(key.key), current, name);
}

std::optional<QString> SettingsStore::RemoveFromList(const SettingKey &key, const QString &current,
                                                     const QString &name) const
{
    return RemoveFromList(QString::fromUtf16(key.section), QString::fromUtf16(key.key), current, name);
}

CaptureRegion SettingsStore::readCaptureRegion() const
{
    CaptureRegion region;
    // Each of the four values is limited and written back on its own, so one call can write the
    // file up to four times.
    region.left = readLimitedNumber(SettingKeys::CaptureLeft);
    region.width = readLimitedNumber(SettingKeys::CaptureWidth);
    region.top = readLimitedNumber(SettingKeys::CaptureTop);
    region.height = readLimitedNumber(SettingKeys::CaptureHeight);
    return region;
}

QStringList SettingsStore::departments() const
{
    return ListKeys(QString::fromUtf16(SettingKeys::DepartmentsSection));
}

QStringList SettingsStore::referringDoctors(const QString &department) const
{
    return ReadList(QString::fromUtf16(SettingKeys::DepartmentsSection), department);
}

bool SettingsStore::ensureDepartmentKey(const QString &department) const
{
    // Checks the key names in the file, not the page's list, so an existing key and its doctors
    // are never replaced by the empty value below.
    if (departments().contains(department))
        return true;
    // An empty value creates the key with no doctors.
    return WriteValue(QString::fromUtf16(SettingKeys::DepartmentsSection), department, QString());
}
