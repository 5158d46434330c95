#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct IniFileSnapshot;

// Reads and writes one INI-syntax file key by key, the way the settings file
// "set.dll" has always been handled: GBK text on disk, sections and keys
// matched without regard to ASCII case, keys kept in file order, an empty
// value stored rather than deleted. The text is read and written as GB18030,
// GBK's superset: every GBK character has the same bytes in both, and names
// GBK cannot hold (钱𠮷, Zoë) are kept rather than turned into "?". A write rewrites the file through a
// temporary file, so a failed write leaves the old file.
//
// The parsed file is kept between calls; every call checks with one stat()
// that the file is still the one parsed, so a change by another program is
// seen by the next call. Lines a write does not change keep their bytes,
// whatever they hold.
class IniProfile {
public:
    // Values come back through a buffer of this many bytes, terminator included.
    static constexpr int ValueBufferBytes = 10240;
    // A settings file is a handful of short lines; anything far larger is not
    // ours and is read only up to this size so a stray huge file cannot stall
    // start-up. Such a file is never written: that would cut off its end.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    explicit IniProfile(QString path);
    ~IniProfile();
    IniProfile(const IniProfile &) = delete;
    IniProfile &operator=(const IniProfile &) = delete;

    const QString &path() const { return m_path; }

    // The stored value, or defaultValue when the section or key is missing.
    // A value longer than ValueBufferBytes - 1 GB18030 bytes comes back cut.
    QString readValue(const QString &section, const QString &key, const QString &defaultValue) const;
    // Creates the file, section or key as needed. Returns false when the file
    // could not be written, and without writing when it is larger than
    // MaxFileBytes or exists but cannot be read, or when the section or key
    // name would not read back as one (a key holding "=", a section name
    // holding "]", either starting with "[", ";" or "#" or holding a control
    // character). Line breaks and NULs in the value become spaces.
    bool writeValue(const QString &section, const QString &key, const QString &value) const;
    bool deleteKey(const QString &section, const QString &key) const;
    // Every non-empty key name of the section, in file order.
    QStringList listKeys(const QString &section) const;

private:
    // The file as it is now, parsed; the kept parse while the file is unchanged.
    // Both are called with m_mutex held.
    std::shared_ptr<const IniFileSnapshot> current() const;
    bool replace(const IniFileSnapshot &before, IniFileSnapshot after) const;

    QString m_path;
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<const IniFileSnapshot> m_kept;
};
