/*
 * Turns one filed examination into in-memory DICOM files. build checks the report PDF and fills in
 * any missing study and series UIDs. It then makes an Encapsulated PDF object for the report,
 * followed by one Secondary Capture object for each usable picture. Both object makers use a
 * Writer that remembers any failed insert, putCommon for the shared patient, study and series
 * attributes, putMeta for the implementation identity, and encode to produce the bytes. UIDs come
 * either from the installation's root plus a time, random and counter suffix, or from the
 * toolkit's generator; decode reads bytes back into a file object.
 */
#include "StudyObjects.h"

#include "DicomNetwork.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Character limits for a Long String value and for each of the up to three groups of a person
// name.
constexpr int LongStringChars = 64;
constexpr int PersonNameGroupChars = 64;

// A value for a text element: no value separators, no control characters,
// within the element's length.
QByteArray value(const QString &text, int maxChars)
{
    // Drops every character below U+0020 and every backslash, then cuts to maxChars characters
    // before UTF-8 encoding, so the byte count can exceed maxChars for non-ASCII text; "A\B" with
    // limit 2 becomes "AB".
    QString t;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c != u'\\')
            t.append(c);
    }
    return t.left(maxChars).toUtf8();
}

QByteArray personName(const QString &text)
{
    // Cleans each '='-separated group to 64 characters and keeps at most the first three groups;
    // carets survive because value removes only backslashes and control characters, so
    // "Zhang^San=张^三" is kept whole.
    QStringList groups = text.split(u'=');
    for (QString &g : groups)
        g = QString::fromUtf8(value(g, PersonNameGroupChars));
    return groups.mid(0, 3).join(u'=').toUtf8();
}

// Lets a run of inserts into one item go unchecked: any failed insert clears m_ok for good, and
// the caller checks ok() once at the end. The QString overload converts to Latin-1, so free text
// is passed in already as UTF-8 bytes from value or personName.
class Writer {
public:
    explicit Writer(DcmItem &item) : m_item(item) {}
    void put(const DcmTagKey &tag, const QByteArray &text)
    {
        if (m_item.putAndInsertString(tag, text.constData()).bad())
            m_ok = false;
    }
    void put(const DcmTagKey &tag, const char *text) { put(tag, QByteArray(text)); }
    void put(const DcmTagKey &tag, const QString &text) { put(tag, text.toLatin1()); }
    void empty(const DcmTagKey &tag)
    {
        if (m_item.insertEmptyElement(tag).bad())
            m_ok = false;
    }
    void number(const DcmTagKey &tag, Uint16 n)
    {
        if (m_item.putAndInsertUint16(tag, n).bad())
            m_ok = false;
    }
    bool ok() const { return m_ok; }
    // Lets a failure in a nested item's Writer, or a sequence that could not be made, count
    // against this Writer.
    void fail() { m_ok = false; }
    DcmItem &item() { return m_item; }

private:
    DcmItem &m_item;
    bool m_ok = true;
};

// Patient, study, series and instance attributes every object of the study shares.
void putCommon(Writer &w, const StudyDescription &s, const QByteArray &sopClass, const char *modality,
               const QString &seriesUid, int seriesNumber, const QString &instanceUid, int instanceNumber)
{
    // The filing time falls back to now. The study date prefers the examination date and the study
    // time prefers the first sending's time, while content date and time are always the filing
    // moment.
    const QDateTime filed = s.filedAt.isValid() ? s.filedAt : QDateTime::currentDateTime();
    const QString studyDate = s.examinationDate.isValid() ? s.examinationDate.toString(u"yyyyMMdd"_s)
                                                          : filed.date().toString(u"yyyyMMdd"_s);
    const QString time = filed.time().toString(u"HHmmss"_s);
    const QString studyTime = s.studyTime.isValid() ? s.studyTime.toString(u"HHmmss"_s) : time;
    // ISO_IR 192 declares UTF-8, which matches the bytes that value and personName produce.
    w.put(DCM_SpecificCharacterSet, "ISO_IR 192");
    w.put(DCM_SOPClassUID, sopClass);
    w.put(DCM_SOPInstanceUID, instanceUid);
    w.put(DCM_StudyDate, studyDate);
    w.put(DCM_StudyTime, studyTime);
    w.put(DCM_ContentDate, filed.date().toString(u"yyyyMMdd"_s));
    w.put(DCM_ContentTime, time);
    // 16 is the Short String limit that applies to accession number, station name and study ID.
    w.put(DCM_AccessionNumber, value(s.accessionNumber, 16));
    w.put(DCM_Modality, modality);
    w.put(DCM_ConversionType, "WSD");
    w.put(DCM_Manufacturer, "Chengying");
    w.put(DCM_InstitutionName, value(s.institutionName, LongStringChars));
    w.put(DCM_StationName, value(s.stationName, 16));
    w.put(DCM_ReferringPhysicianName, personName(s.referringDoctor));
    w.put(DCM_InstitutionalDepartmentName, value(s.department, LongStringChars));
    w.put(DCM_PerformingPhysicianName, personName(s.examiningDoctor));
    w.put(DCM_NameOfPhysiciansReadingStudy, personName(s.examiningDoctor));
    w.put(DCM_PatientName, personName(s.personName));
    w.put(DCM_PatientID, value(s.patientId, LongStringChars));
    // Birth date is type 2, so when it is unknown it is written present and empty rather than left
    // out.
    if (s.birthDate.isValid())
        w.put(DCM_PatientBirthDate, s.birthDate.toString(u"yyyyMMdd"_s));
    else
        w.empty(DCM_PatientBirthDate);
    // As the record files it: "男" is male, anything else (an empty box too) female.
    w.put(DCM_PatientSex, s.sex == u"男"_s ? "M" : "F");
    // Age is left out entirely when ageString cannot make a three-digit value.
    if (const QString age = StudyObjects::ageString(s.age, s.ageUnit); !age.isEmpty())
        w.put(DCM_PatientAge, age);
    w.put(DCM_StudyInstanceUID, s.studyInstanceUid);
    w.put(DCM_SeriesInstanceUID, seriesUid);
    w.put(DCM_StudyID, value(s.studyId, 16));
    // The sequence is added only when the worklist supplied at least one of the two IDs; -2
    // appends a new item, and an ID that is missing is written as an empty value.
    if (!s.requestedProcedureId.isEmpty() || !s.stepId.isEmpty()) {
        // Request Attributes Sequence: the worklist's requested procedure and step.
        DcmItem *request = nullptr;
        if (w.item().findOrCreateSequenceItem(DCM_RequestAttributesSequence, request, -2).good() && request) {
            Writer r(*request);
            r.put(DCM_RequestedProcedureID, value(s.requestedProcedureId, 16));
            r.put(DCM_ScheduledProcedureStepID, value(s.stepId, 16));
            if (!r.ok())
                w.fail();
        } else {
            w.fail();
        }
    }
    w.put(DCM_SeriesNumber, QString::number(seriesNumber));
    w.put(DCM_InstanceNumber, QString::number(instanceNumber));
}

// The workstation's own implementation class UID and version name, not the toolkit's.
void putMeta(DcmFileFormat &file)
{
    // Sets the values that encode carries into the regenerated meta header; the conditions these
    // calls return are not checked.
    DcmMetaInfo *meta = file.getMetaInfo();
    meta->putAndInsertString(DCM_ImplementationClassUID, StudyObjects::ImplementationClassUid);
    meta->putAndInsertString(DCM_ImplementationVersionName, StudyObjects::ImplementationVersionName);
}

// Builds the report in series number 1 with instance number reportVersion (at least 1), under a
// fresh instance UID, so a refiled report becomes a new instance. The document length records the
// PDF's true size while the stored value is padded to even length: a 1001-byte PDF stores length
// 1001 and 1002 bytes of data. Any failed insert returns empty bytes with error set.
QByteArray pdfObject(const StudyDescription &s, const QString &series, const QByteArray &pdf, QString *error)
{
    DcmFileFormat file;
    DcmDataset &ds = *file.getDataset();
    Writer w(ds);
    putMeta(file);
    putCommon(w, s, UID_EncapsulatedPDFStorage, "DOC", series, 1, StudyObjects::newUid(s.uidRoot, 3),
              std::max(1, s.reportVersion));
    w.put(DCM_DocumentTitle, value(s.reportTitle, LongStringChars));
    w.put(DCM_MIMETypeOfEncapsulatedDocument, "application/pdf");
    w.put(DCM_BurnedInAnnotation, "YES");
    // Type 2 elements that are written present and empty.
    w.empty(DCM_ConceptNameCodeSequence);
    w.empty(DCM_AcquisitionDateTime);
    QByteArray padded = pdf;
    if (padded.size() % 2)
        padded.append('\0');
    if (ds.putAndInsertUint32(DCM_EncapsulatedDocumentLength, Uint32(pdf.size())).bad() ||
        ds.putAndInsertUint8Array(DCM_EncapsulatedDocument, reinterpret_cast<const Uint8 *>(padded.constData()),
                                  static_cast<unsigned long>(padded.size()))
            .bad() ||
        !w.ok()) {
        *error = u"报告无法写成DICOM对象"_s;
        return {};
    }
    return StudyObjects::encode(file, error);
}

QByteArray pictureObject(const StudyDescription &s, const QString &series, int number, const QImage &picture,
                         QString *error)
{
    // Copies the image as packed 8-bit RGB rows, skipping each scanline's padding, then pads to
    // even length: a 3×1 image gives 9 bytes, padded to 10. Rows and Columns are cast to Uint16,
    // and the MaxPictureSide check in build keeps the sides within that range.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3 + 1);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    if (pixels.size() % 2)
        pixels.append('\0');

    DcmFileFormat file;
    DcmDataset &ds = *file.getDataset();
    Writer w(ds);
    putMeta(file);
    // Pictures go in series number 2, with instance numbers handed out by build.
    putCommon(w, s, UID_SecondaryCaptureImageStorage, "US", series, 2, StudyObjects::newUid(s.uidRoot, 3),
              number);
    w.number(DCM_SamplesPerPixel, 3);
    w.put(DCM_PhotometricInterpretation, "RGB");
    // 0 means the samples are interleaved per pixel, which is how RGB888 stores them.
    w.number(DCM_PlanarConfiguration, 0);
    w.number(DCM_Rows, Uint16(rgb.height()));
    w.number(DCM_Columns, Uint16(rgb.width()));
    w.number(DCM_BitsAllocated, 8);
    w.number(DCM_BitsStored, 8);
    w.number(DCM_HighBit, 7);
    w.number(DCM_PixelRepresentation, 0);
    w.put(DCM_BurnedInAnnotation, "NO");
    // Type 2 and 2C: present, empty (a screen grab has no side and no orientation).
    w.empty(DCM_Laterality);
    w.empty(DCM_PatientOrientation);
    if (ds.putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(pixels.constData()),
                                  static_cast<unsigned long>(pixels.size()))
            .bad() ||
        !w.ok()) {
        *error = u"图片无法写成DICOM对象"_s;
        return {};
    }
    return StudyObjects::encode(file, error);
}

} // namespace

namespace StudyObjects {

QString newUidRoot()
{
    // 96 bits in decimal: at most 29 digits, so that a UID under the root
    // keeps to 64 characters.
    QRandomGenerator *random = QRandomGenerator::system();
    // The 96-bit number is the low 32 bits of one random word followed by a 64-bit word, held
    // below as three 32-bit words, most significant first.
    const quint64 high = random->generate() & 0xffffffffu;
    const quint64 low = random->generate64();
    // high * 2^64 + low in decimal, by long division in base 10^9.
    quint32 words[3] = {quint32(high), quint32(low >> 32), quint32(low)};
    QString digits;
    // Each pass divides the 96-bit value by 10^9 in place, from the top word down, and prepends
    // the remainder as nine digits. For example, 1000000005 yields 5 ("000000005") and then 1
    // ("000000001"), giving "000000001000000005" before leading zeros are stripped.
    while (words[0] || words[1] || words[2]) {
        quint64 rest = 0;
        for (quint32 &word : words) {
            const quint64 current = (rest << 32) | word;
            word = quint32(current / 1000000000u);
            rest = current % 1000000000u;
        }
        digits.prepend(QString::number(rest).rightJustified(9, u'0'));
    }
    // A UID component must not start with 0, so leading zeros are removed; an all-zero value never
    // enters the loop and becomes "0".
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return u"2.25."_s + (digits.isEmpty() ? u"0"_s : digits);
}

// With a root, builds root.kind.milliseconds followed by a random number from 1 to 999 and a
// three-digit counter: root "2.25.7", kind 3, time 1234, random 42 and counter 5 give
// "2.25.7.3.1234.42005". With an empty root, or a result over 64 characters, it falls back to the
// toolkit's generator under the site root for the kind, clamped to 0..3.
QString newUid(const QString &root, int kind)
{
    static const char *const siteRoots[] = {SITE_STUDY_UID_ROOT, SITE_STUDY_UID_ROOT, SITE_SERIES_UID_ROOT,
                                            SITE_INSTANCE_UID_ROOT};
    if (!root.isEmpty()) {
        // Shared by all callers and atomic, so concurrent calls get different counter values; it
        // wraps at 1000.
        static std::atomic<quint32> counter{0};
        const QString uid = u"%1.%2.%3.%4%5"_s.arg(root)
                                .arg(kind)
                                .arg(QDateTime::currentMSecsSinceEpoch())
                                .arg(QRandomGenerator::global()->bounded(1, 1000))
                                .arg(QString::number(++counter % 1000).rightJustified(3, u'0'));
        if (uid.size() <= 64)
            return uid;
    }
    return newUid(siteRoots[std::clamp(kind, 0, 3)]);
}

QString newUid(const char *root)
{
    // The toolkit writes a null-terminated UID here; 100 bytes is more than the 64-character UID
    // limit plus its terminator.
    std::array<char, 100> buffer{};
    dcmGenerateUniqueIdentifier(buffer.data(), root);
    return QString::fromLatin1(buffer.data());
}

QString ageString(const QString &age, const QString &unit)
{
    bool ok = false;
    // Accepts only whole numbers from 0 to 999 after trimming. "月" gives M, "天" gives D, and
    // anything else, "岁" or empty included, gives Y; " 7" with "月" becomes "007M".
    const int n = age.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 999)
        return {};
    const char letter = unit == u"月"_s ? 'M' : unit == u"天"_s ? 'D' : 'Y';
    return QString::asprintf("%03d%c", n, letter);
}

QList<QByteArray> build(StudyDescription study, const QByteArray &reportPdf, const QList<QImage> &pictures,
                        QString *error, QStringList *skipped, StudyDescription *made)
{
    DicomNetwork::prepare();
    // Only the PDF signature at the start is checked; a failure stops the build before any UID is
    // made.
    if (!reportPdf.startsWith("%PDF-")) {
        *error = u"报告PDF未能生成"_s;
        return {};
    }
    // study is a copy, so UIDs generated here reach the caller only through made. Generating them
    // once means every object shares them, and the report and the pictures each get their own
    // series UID.
    if (study.studyInstanceUid.isEmpty())
        study.studyInstanceUid = newUid(study.uidRoot, 1);
    if (study.reportSeriesUid.isEmpty())
        study.reportSeriesUid = newUid(study.uidRoot, 2);
    if (study.seriesUid.isEmpty())
        study.seriesUid = newUid(study.uidRoot, 2);
    QList<QByteArray> objects;
    const QByteArray report = pdfObject(study, study.reportSeriesUid, reportPdf, error);
    if (report.isEmpty())
        return {};
    objects.append(report);
    const QString pictureSeries = study.seriesUid;
    // Numbering continues from firstPictureNumber. With 4 and pictures [good, null, good], the
    // objects get instance numbers 4 and 5, "2" goes into skipped, and made->firstPictureNumber
    // becomes 6.
    int number = std::max(1, study.firstPictureNumber) - 1;
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage &p = pictures.at(i);
        // A skipped picture uses up no instance number; it is named by its one-based position.
        if (p.isNull() || p.width() > MaxPictureSide || p.height() > MaxPictureSide) {
            if (skipped)
                skipped->append(QString::number(i + 1));
            continue;
        }
        const QByteArray object = pictureObject(study, pictureSeries, ++number, p, error);
        // A picture that fails to encode aborts the whole build, and the report is discarded with
        // it.
        if (object.isEmpty())
            return {};
        objects.append(object);
    }
    if (made) {
        *made = study;
        made->firstPictureNumber = number + 1;
    }
    return objects;
}

QByteArray encode(DcmFileFormat &file, QString *error)
{
    // Writes in explicit VR little endian through a 64 KiB buffer stream, appending each full
    // buffer to out whenever write returns EC_StreamNotifyClient.
    const E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    QByteArray out;
    std::array<char, 65536> chunk{};
    DcmOutputBufferStream stream(chunk.data(), offile_off_t(chunk.size()));
    file.transferInit();
    OFCondition cond;
    void *data = nullptr;
    offile_off_t length = 0;
    // The meta header is made anew, then given the workstation's implementation
    // class UID and name (put there by the object's maker) in place of the toolkit's.
    OFString implementation, version;
    DcmMetaInfo *meta = file.getMetaInfo();
    meta->findAndGetOFString(DCM_ImplementationClassUID, implementation);
    meta->findAndGetOFString(DCM_ImplementationVersionName, version);
    E_FileWriteMode mode = EWM_createNewMeta;
    // When the maker set an implementation UID, the meta header is rebuilt now, the saved values
    // are put back, and the group length is recomputed by summing the encoded length of each
    // remaining meta element. The write then uses EWM_dontUpdateMeta so those values stay in
    // place; without a saved UID the write regenerates the meta header itself.
    if (!implementation.empty() && file.validateMetaInfo(xfer, EWM_createNewMeta).good()) {
        meta->putAndInsertString(DCM_ImplementationClassUID, implementation.c_str());
        meta->putAndInsertString(DCM_ImplementationVersionName, version.c_str());
        // The group length follows the new values.
        delete meta->remove(DCM_FileMetaInformationGroupLength);
        Uint32 groupLength = 0;
        for (DcmObject *e = meta->nextInContainer(nullptr); e; e = meta->nextInContainer(e))
            groupLength += e->calcElementLength(EXS_LittleEndianExplicit, EET_ExplicitLength);
        meta->putAndInsertUint32(DCM_FileMetaInformationGroupLength, groupLength);
        mode = EWM_dontUpdateMeta;
    }
    while ((cond = file.write(stream, xfer, EET_ExplicitLength, nullptr, EGL_recalcGL, EPD_noChange, 0, 0, 0,
                              mode)) == EC_StreamNotifyClient) {
        stream.flushBuffer(data, length);
        out.append(static_cast<const char *>(data), qsizetype(length));
    }
    // transferEnd runs on both paths, so the file's transfer state is reset even after a failed
    // write.
    file.transferEnd();
    if (cond.bad()) {
        if (error)
            *error = u"DICOM对象无法编码（"_s + QString::fromLatin1(cond.text()) + u"）"_s;
        return {};
    }
    // Flushes what is left in the buffer after the last notify.
    stream.flush();
    stream.flushBuffer(data, length);
    out.append(static_cast<const char *>(data), qsizetype(length));
    return out;
}

// Reads the bytes, meta header included, into a new file object; setEos marks the buffer as the
// whole input. Returns null with error set when reading fails.
std::unique_ptr<DcmFileFormat> decode(const QByteArray &bytes, QString *error)
{
    DicomNetwork::prepare();
    auto file = std::make_unique<DcmFileFormat>();
    DcmInputBufferStream stream;
    stream.setBuffer(bytes.constData(), offile_off_t(bytes.size()));
    stream.setEos();
    file->transferInit();
    const OFCondition cond = file->read(stream);
    file->transferEnd();
    if (cond.bad()) {
        if (error)
            *error = u"DICOM对象无法读取（"_s + QString::fromLatin1(cond.text()) + u"）"_s;
        return nullptr;
    }
    return file;
}

} // namespace StudyObjects
