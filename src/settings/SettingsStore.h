#pragma once

#include "CaptureRegion.h"
#include "IniProfile.h"
#include "SettingKeys.h"

#include <QString>
#include <QStringList>

#include <optional>

// Keyed access to the settings file "set.dll" in the run directory. Every read
// sees the file as it is now and every write happens at once. A write that
// returns false left the file as it was (a file too large to read whole is
// never written); writeFailureText() says why to the user.
class SettingsStore {
public:
    // Separator that ends every name of a stored name list.
    static constexpr char16_t ListSeparator = u'§';

    explicit SettingsStore(const QString &runDirectory);

    // Names stored as keys or list entries (departments, doctors) must read
    // back as themselves and never make a line of the file that starts a
    // section, a key or a comment.
    static constexpr char16_t NameRuleText[] =
        u"名称开头不能是“[”“;”“#”，首尾不能有空白，名称中不能有“=”“§”、换行或其他控制字符。";
    static bool isStorableName(const QString &name);
    // A name from outside (the hospital's worklist) made storable: control
    // characters and "§" dropped, "=" and a leading "[", ";" or "#" made
    // full-width, the ends trimmed.
    static QString storableName(const QString &name);

    QString filePath() const { return m_profile.path(); }

    QString ReadValue(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool WriteValue(const QString &section, const QString &key, const QString &value) const;
    bool DeleteKey(const QString &section, const QString &key) const;
    QStringList ListKeys(const QString &section) const;

    // Typed access through the table of keys.
    QString read(const SettingKey &key) const;
    bool write(const SettingKey &key, const QString &value) const;
    // The message for a write that returned false.
    QString writeFailureText() const;
    // A whole number within the key's limits; unreadable text or a number
    // outside them gives the key's default.
    int readNumber(const SettingKey &key) const;
    // A number read leniently (leading digits count, anything else is 0) and
    // moved into the key's limits; a corrected value is written back at once
    // when the file can be written, and is used either way.
    int readLimitedNumber(const SettingKey &key) const;

    // Name lists: every name followed by "§".
    static QStringList splitList(const QString &stored);
    static QString joinList(const QStringList &names);
    QStringList ReadList(const QString &section, const QString &key) const;
    QStringList ReadList(const SettingKey &key) const;
    // The list writers return the new stored text, or nothing when the file
    // could not be written (it then holds the list as before).
    // Appends to the list as it stands in the file now.
    std::optional<QString> AppendToList(const QString &section, const QString &key, const QString &name) const;
    // Appends to a list the caller holds (the examining doctors).
    std::optional<QString> AppendToList(const QString &section, const QString &key, const QString &current,
                                        const QString &name) const;
    std::optional<QString> AppendToList(const SettingKey &key, const QString &current, const QString &name) const;
    // Removes the last occurrence of the name.
    std::optional<QString> RemoveFromList(const QString &section, const QString &key, const QString &current,
                                          const QString &name) const;
    std::optional<QString> RemoveFromList(const SettingKey &key, const QString &current, const QString &name) const;

    // The capture region with its defaults and limits; a value the limits
    // corrected is written back at once.
    CaptureRegion readCaptureRegion() const;

    // The referring departments: the key names of section "sjks", in file order.
    QStringList departments() const;
    // The referring doctors stored for a department, as the file holds them now
    // (empty names included: they keep their places).
    QStringList referringDoctors(const QString &department) const;
    // Gives a newly listed department its key; a department stored but not
    // listed (written since start-up) keeps the doctors it has.
    bool ensureDepartmentKey(const QString &department) const;

private:
    IniProfile m_profile;
};
