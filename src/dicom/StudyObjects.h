#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class DcmFileFormat;

// What the picture archive is told about one filed examination. Texts are as
// the form filed them; the person name, patient ID, accession number and
// study instance UID come from the worklist when the examination was taken
// from it.
struct StudyDescription {
    QString personName; // DICOM person name ("张三" or "Zhang^San=张^三")
    QString patientId;
    QString sex;     // "男", "女", anything else unknown
    QString age;     // digits as filed
    QString ageUnit; // "岁", "月", "天"
    QDate examinationDate;
    QDateTime filedAt;
    QString examiningDoctor;
    QString referringDoctor;
    QString department;
    QString reportTitle;
    QString accessionNumber;
    QString studyInstanceUid; // empty: a new one is made
};

// The DICOM objects of one examination, all in one study: the report as an
// Encapsulated PDF and each grabbed picture as a Secondary Capture image.
// Encoded in explicit VR little endian, UTF-8 (ISO_IR 192).
namespace StudyObjects {

// Pictures larger than this (either side) are not sent.
inline constexpr int MaxPictureSide = 8192;

QString newUid(const char *root);

// The objects in sending order (the report first); an empty list with
// `error` set when the report is missing or an object cannot be made. A
// picture that cannot be read is left out and named in `skipped`.
QList<QByteArray> build(StudyDescription study, const QByteArray &reportPdf, const QList<QImage> &pictures,
                        QString *error, QStringList *skipped = nullptr);

// A DICOM file in memory and back.
QByteArray encode(DcmFileFormat &file, QString *error);
std::unique_ptr<DcmFileFormat> decode(const QByteArray &bytes, QString *error);

// "034Y", "011M", "005D"; empty when the age is not a number of 0 to 999.
QString ageString(const QString &age, const QString &unit);

} // namespace StudyObjects
