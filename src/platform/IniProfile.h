#pragma once

#include <QString>
#include <QStringList>

// Reads and writes one INI-syntax file key by key, the way the settings file
// "set.dll" has always been handled: GBK text on disk, sections and keys
// matched without regard to ASCII case, keys kept in file order, an empty
// value stored rather than deleted. Each call reads the file anew; a write
// rewrites it through a temporary file, so a failed write leaves the old file.
class IniProfile {
public:
    // Values come back through a buffer of this many bytes, terminator included.
    static constexpr int ValueBufferBytes = 10240;

    explicit IniProfile(QString path);

    const QString &path() const { return m_path; }

    // The stored value, or defaultValue when the section or key is missing.
    // A value longer than ValueBufferBytes - 1 GBK bytes comes back cut.
    QString readValue(const QString &section, const QString &key, const QString &defaultValue) const;
    // Creates the file, section or key as needed. Returns false when the file
    // could not be written (callers of the settings store do not check it).
    bool writeValue(const QString &section, const QString &key, const QString &value) const;
    bool deleteKey(const QString &section, const QString &key) const;
    // Every non-empty key name of the section, in file order.
    QStringList listKeys(const QString &section) const;

private:
    QString m_path;
};
