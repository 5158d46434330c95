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
    QDate birthDate;          // from the worklist; invalid: not known
    QString requestedProcedureId; // from the worklist, for the Request Attributes Sequence
    QString stepId;               // Scheduled Procedure Step ID, likewise
    // The workstation's settings ("dicom" section of set.dll).
    QString studyId;         // Study ID (0020,0010)
    QString stationName;     // Station Name (0008,1010)
    QString institutionName; // Institution Name (0008,0080)
    QString uidRoot;         // this installation's UID root; empty: the toolkit's
    // The UIDs of an earlier sending of this examination (filed again without
    // 新建): the report goes as a new instance of the same study, and pictures
    // already sent keep theirs. Empty: all new.
    QString seriesUid;          // the pictures' series
    QString reportSeriesUid;    // the reports' series
    int reportVersion = 1;      // the instance number of this report
    QTime studyTime;            // of the first sending; invalid: the filing time
    int firstPictureNumber = 1; // the instance number of the first picture given
};

// The DICOM objects of one examination, all in one study: the report as an
// Encapsulated PDF and each grabbed picture as a Secondary Capture image.
// Encoded in explicit VR little endian, UTF-8 (ISO_IR 192).
namespace StudyObjects {

// Pictures larger than this (either side) are not sent.
inline constexpr int MaxPictureSide = 8192;

// A new UID under `root` ("" or null: the toolkit's own root).
QString newUid(const char *root);
QString newUid(const QString &root, int kind);

// The workstation's Implementation Class UID (one for the program, under a
// UUID-derived 2.25 root, not per installation) and version name, in the
// file meta header of every object and in every association.
inline constexpr const char *ImplementationClassUid = "2.25.302766541848937209398434787101848474113.182";
inline constexpr const char *ImplementationVersionName = "CHENGYING_182";

// The objects in sending order (the report first); an empty list with
// `error` set when the report is missing or an object cannot be made. A
// picture that cannot be read is left out and named in `skipped`.
// `made` receives the study as sent: its study and series UIDs filled in,
// and the next picture number.
QList<QByteArray> build(StudyDescription study, const QByteArray &reportPdf, const QList<QImage> &pictures,
                        QString *error, QStringList *skipped = nullptr, StudyDescription *made = nullptr);

// A new UID root for an installation: "2.25." and 96 random bits.
QString newUidRoot();

// A DICOM file in memory and back.
QByteArray encode(DcmFileFormat &file, QString *error);
std::unique_ptr<DcmFileFormat> decode(const QByteArray &bytes, QString *error);

// "034Y", "011M", "005D"; empty when the age is not a number of 0 to 999.
QString ageString(const QString &age, const QString &unit);

} // namespace StudyObjects
