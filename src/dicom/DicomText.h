#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class DcmSpecificCharacterSet;

// Text as the DICOM peers send it: the character sets the workstation reads,
// person names, the patient's age and sex.
namespace DicomText {

// The values of Specific Character Set (0008,0005) the workstation decodes;
// any other makes the entry's non-ASCII texts unreadable (they are skipped).
const QStringList &supportedCharacterSets();

// Decodes the texts of one dataset from the character set it declares.
class Decoder {
public:
    // `declared` is the raw value of Specific Character Set, backslashes and all.
    explicit Decoder(const QByteArray &declared);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // False when the declared set is not one of supportedCharacterSets().
    bool supported() const { return m_supported; }
    const QString &declared() const { return m_declared; }
    // The text, or a null string when it cannot be decoded. `delimiters` are
    // the bytes that reset the character set in this kind of value ("^=" for
    // person names).
    QString decode(const QByteArray &raw, const char *delimiters = "") const;

private:
    QString m_declared;
    bool m_supported = false;
    std::unique_ptr<DcmSpecificCharacterSet> m_converter;
};

// The name to show and file from a decoded person name: the ideographic
// group when there is one, else the alphabetic one; family and given names
// joined without a space when they are Chinese, with one otherwise.
QString displayName(const QString &personName);

// "男", "女" or "" from Patient's Sex.
QString sexText(const QString &code);

struct Age {
    int value = -1; // -1: unknown
    QString unit;   // "岁", "月" or "天"
};
// Whole years from one year on, whole months from one month on, else days;
// unknown for a birth date after the examination date or an invalid one.
Age ageAt(const QDate &birth, const QDate &examination);

// DICOM DA and TM texts.
QDate parseDate(const QString &da);
QString timeText(const QString &tm); // "HH:MM", or "" when unreadable

} // namespace DicomText
