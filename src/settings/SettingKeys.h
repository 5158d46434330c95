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
// The checks before filing, each "0" for off, anything else for on:
// measurement blanks left in the findings, the findings and the impression
// answering each other, organs matching the sex, a name given.
inline constexpr SettingKey CheckBlanks            {u"set",  u"jccl",  u"1"};
inline constexpr SettingKey CheckPairing           {u"set",  u"jcdy",  u"1"};
inline constexpr SettingKey CheckSex               {u"set",  u"jcxb",  u"1"};
inline constexpr SettingKey CheckName              {u"set",  u"jcxm",  u"1"};
// The hospital connection (DICOM); everything stays off until a peer is switched on.
// This workstation's AE title, as the worklist and the archive know it.
inline constexpr SettingKey DicomOwnAeTitle        {u"dicom", u"bjae", u"CHENGYING"};
// The modality worklist server: AE title, host, port and "1" for on.
inline constexpr SettingKey WorklistAeTitle        {u"dicom", u"gzlbae"};
inline constexpr SettingKey WorklistHost           {u"dicom", u"gzlbzj"};
inline constexpr SettingKey WorklistPort           {u"dicom", u"gzlbdk", u"104", 1, 65535};
inline constexpr SettingKey WorklistOn             {u"dicom", u"gzlbqy"};
// The picture archive that filed examinations are sent to.
inline constexpr SettingKey ArchiveAeTitle         {u"dicom", u"gdae"};
inline constexpr SettingKey ArchiveHost            {u"dicom", u"gdzj"};
inline constexpr SettingKey ArchivePort            {u"dicom", u"gddk",  u"104", 1, 65535};
inline constexpr SettingKey ArchiveOn              {u"dicom", u"gdqy"};
// What the archive is told of this workstation: Station Name (empty: the own
// AE title) and Institution Name of every object sent.
inline constexpr SettingKey DicomStationName       {u"dicom", u"zdmc"};
inline constexpr SettingKey DicomInstitutionName   {u"dicom", u"yymc"};
// The start of the Patient ID of an examination not taken from the worklist.
inline constexpr SettingKey DicomPatientIdPrefix   {u"dicom", u"brhqz", u"CY"};
// This installation's UID root ("2.25." and a random number), made at the
// first sending and kept.
inline constexpr SettingKey DicomUidRoot           {u"dicom", u"uidgg"};
// clang-format on

// Each key of this section is a referring department, in file order.
inline constexpr char16_t DepartmentsSection[] = u"sjks";

} // namespace SettingKeys
