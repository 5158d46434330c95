#pragma once

#include <limits>

// One stored setting of "set.dll": its section and key, the text it has when
// absent, and the limits a number must keep. Every key the workstation reads
// or writes is a row below; no other file names a key.
struct SettingKey {
    const char16_t *section;
    const char16_t *key;
    const char16_t *defaultText = u"";
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
};

namespace SettingKeys {

// clang-format off
// The record database chosen at login.
inline constexpr SettingKey DatabasePath           {u"sjk",  u"sjkdz"};
// The folder of the record database's backups; empty: "超声备份" beside the
// database. A relative path starts at the database's folder.
inline constexpr SettingKey BackupFolder           {u"sjk",  u"bfdz"};
// The examining doctors, every name followed by "§".
inline constexpr SettingKey ExaminingDoctors       {u"jcys", u"jcysxm"};
// The shared login password, as a salted hash; empty for none.
inline constexpr SettingKey LoginPassword          {u"jcys", u"dlmm"};
// Points of the findings, impression and remarks boxes; sizes a box cannot show are unreadable.
inline constexpr SettingKey InputFontSize          {u"set",  u"ztdx",  u"10", 1, 200};
inline constexpr SettingKey ReportTitle            {u"set",  u"bgdbt"};
// "1": A4; anything else: 16K.
inline constexpr SettingKey PaperA4                {u"set",  u"bgdzz"};
inline constexpr SettingKey SoftwareTitle          {u"set",  u"rjbt"};
// Any text: grab from the video frame; empty: through the capture card.
inline constexpr SettingKey CaptureFromVideoFrame  {u"set",  u"cjfs"};
// The capture region: left and top may not start before the picture, width
// and height may not reach past it.
inline constexpr SettingKey CaptureLeft            {u"set",  u"jtqzb", u"8",   8};
inline constexpr SettingKey CaptureWidth           {u"set",  u"jtqkd", u"444", std::numeric_limits<int>::min(), 444};
inline constexpr SettingKey CaptureTop             {u"set",  u"jtqdb", u"14",  14};
inline constexpr SettingKey CaptureHeight          {u"set",  u"jtqgd", u"343", std::numeric_limits<int>::min(), 343};
// A GStreamer source description that replaces the device (demonstrations, tests).
inline constexpr SettingKey VideoSourceDescription {u"set",  u"spy"};
// The chosen video device path and its mode, e.g. "MJPG 1280x720 30/1".
inline constexpr SettingKey VideoDevice            {u"set",  u"spsb"};
inline constexpr SettingKey VideoMode              {u"set",  u"spgs"};
// clang-format on

// Each key of this section is a referring department, in file order.
inline constexpr char16_t DepartmentsSection[] = u"sjks";

} // namespace SettingKeys
