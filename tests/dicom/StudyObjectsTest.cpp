// The DICOM objects of a filed examination: one study, the report as an
// Encapsulated PDF first, the pictures as Secondary Capture images, every
// text in UTF-8 within its element's length.
#include "SimpleReportPdf.h"
#include "StudyObjects.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads an element through DCMTK as one string, with all of its values kept in a single string. A
// missing element leaves `value` empty, so it compares as an empty string. The bytes are read as
// UTF-8 because every object declares ISO_IR 192.
QString tag(DcmFileFormat &file, const DcmTagKey &key)
{
    OFString value;
    file.getDataset()->findAndGetOFStringArray(key, value);
    return QString::fromUtf8(value.c_str());
}

// Describes a study typed in by hand: no patient ID, accession number or study UID is set, so
// build has to make its own study UID (checked against SITE_STUDY_UID_ROOT below).
StudyDescription study()
{
    StudyDescription s;
    s.personName = u"王小明"_s;
    s.sex = u"女"_s;
    s.age = u"35"_s;
    s.ageUnit = u"岁"_s;
    s.examinationDate = QDate(2024, 3, 15);
    s.filedAt = QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30));
    s.examiningDoctor = u"孙医生"_s;
    s.referringDoctor = u"赵医生"_s;
    s.department = u"外科\\内科"_s; // a backslash would split the value
    s.reportTitle = u"超声影像报告单"_s;
    return s;
}

} // namespace

class StudyObjectsTest : public QObject {
    Q_OBJECT

private slots:
    // Three pictures go in with a null one in the middle. That gives three objects: the report,
    // then the two real pictures. The null picture is reported in `skipped` by its 1-based
    // position, "2".
    void oneStudyReportFirst()
    {
        SimpleReport report;
        report.title = u"超声影像报告单"_s;
        report.findings = u"肝脏大小正常。"_s;
        const QByteArray pdf = simpleReportPdf(report);
        QVERIFY(pdf.startsWith("%PDF-"));

        QImage picture(33, 21, QImage::Format_RGB32); // odd sizes: padded pixel data
        picture.fill(QColor(10, 20, 30));
        // Marks the bottom-right pixel so the end of the pixel data can be located below.
        picture.setPixel(32, 20, qRgb(200, 100, 50));
        QString error;
        QStringList skipped;
        const QList<QByteArray> objects =
            StudyObjects::build(study(), pdf, {picture, QImage(), picture}, &error, &skipped);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(objects.size(), 3);
        QCOMPARE(skipped, QStringList{u"2"_s});

        std::vector<std::unique_ptr<DcmFileFormat>> files;
        for (const QByteArray &o : objects) {
            files.push_back(StudyObjects::decode(o, &error));
            QVERIFY2(files.back(), qPrintable(error));
        }
        DcmFileFormat &report0 = *files[0];
        // The report is always object 0, and it is an Encapsulated PDF.
        QCOMPARE(tag(report0, DCM_SOPClassUID), QString::fromLatin1(UID_EncapsulatedPDFStorage));
        QCOMPARE(tag(report0, DCM_MIMETypeOfEncapsulatedDocument), u"application/pdf"_s);
        Uint32 length = 0;
        report0.getDataset()->findAndGetUint32(DCM_EncapsulatedDocumentLength, length);
        QCOMPARE(qsizetype(length), pdf.size());
        const Uint8 *document = nullptr;
        unsigned long count = 0;
        // The element may hold a padding byte beyond the PDF, so only the first `length` bytes are
        // compared with the input.
        QVERIFY(report0.getDataset()->findAndGetUint8Array(DCM_EncapsulatedDocument, document, &count).good());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(document), qsizetype(length)), pdf);

        const QString studyUid = tag(report0, DCM_StudyInstanceUID);
        QVERIFY(studyUid.startsWith(QString::fromLatin1(SITE_STUDY_UID_ROOT)));
        QStringList instances;
        // Patient and study elements are repeated in every object. The mappings are: 女 becomes F,
        // "35" with 岁 becomes 035Y, and the backslash in the department is dropped to give 外科内科.
        for (auto &f : files) {
            QCOMPARE(tag(*f, DCM_StudyInstanceUID), studyUid);
            QCOMPARE(tag(*f, DCM_SpecificCharacterSet), u"ISO_IR 192"_s);
            QCOMPARE(tag(*f, DCM_PatientName), u"王小明"_s);
            QCOMPARE(tag(*f, DCM_PatientSex), u"F"_s);
            QCOMPARE(tag(*f, DCM_PatientAge), u"035Y"_s);
            QCOMPARE(tag(*f, DCM_StudyDate), u"20240315"_s);
            QCOMPARE(tag(*f, DCM_InstitutionalDepartmentName), u"外科内科"_s);
            instances << tag(*f, DCM_SOPInstanceUID);
        }
        // Each object must have its own SOP Instance UID, so three distinct values remain after
        // duplicates are removed.
        instances.removeDuplicates();
        QCOMPARE(instances.size(), 3);

        DcmDataset *image = files[2]->getDataset();
        QCOMPARE(tag(*files[2], DCM_SOPClassUID), QString::fromLatin1(UID_SecondaryCaptureImageStorage));
        // The third picture, the second one kept, is numbered 2 among the images because the null
        // picture is not counted.
        QCOMPARE(tag(*files[2], DCM_InstanceNumber), u"2"_s);
        Uint16 rows = 0, columns = 0;
        image->findAndGetUint16(DCM_Rows, rows);
        image->findAndGetUint16(DCM_Columns, columns);
        QCOMPARE(QSize(columns, rows), picture.size());
        const Uint8 *pixels = nullptr;
        QVERIFY(image->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        // 33 × 21 × 3 = 2079 bytes of RGB is odd, so the pixel data carries one padding byte,
        // giving 2080.
        QCOMPARE(count, 33ul * 21 * 3 + 1);
        // 2079 − 3 = 2076 is the offset of the last pixel's triple. This holds only if the rows
        // are stored top-down in R, G, B order with no padding per row.
        const unsigned long last = 33ul * 21 * 3 - 3;
        QCOMPARE((QList<int>{pixels[last], pixels[last + 1], pixels[last + 2]}), (QList<int>{200, 100, 50}));
    }

    // A study UID and accession number supplied by the worklist are copied unchanged. With no
    // pictures, only the report object comes out.
    void keepsTheWorklistsStudy()
    {
        StudyDescription s = study();
        s.studyInstanceUid = u"1.2.826.0.1.3680043.9.7133.1.2"_s;
        s.accessionNumber = u"ACC002"_s;
        QString error;
        const QList<QByteArray> objects = StudyObjects::build(s, "%PDF-1.4\n%%EOF\n", {}, &error);
        QCOMPARE(objects.size(), 1);
        auto file = StudyObjects::decode(objects.first(), &error);
        QVERIFY(file);
        QCOMPARE(tag(*file, DCM_StudyInstanceUID), s.studyInstanceUid);
        QCOMPARE(tag(*file, DCM_AccessionNumber), u"ACC002"_s);
    }

    // Every object passes dicom3tools' dciodvfy without an error, with the
    // worklist's identity and without.
    void objectsPassDciodvfy_data()
    {
        QTest::addColumn<bool>("fromWorklist");
        QTest::newRow("typed in") << false;
        QTest::newRow("from the worklist") << true;
    }
    void objectsPassDciodvfy()
    {
        QFETCH(bool, fromWorklist);
        // The check needs an external validator, so the test is skipped rather than failed when it
        // is absent.
        if (QStandardPaths::findExecutable(u"dciodvfy"_s).isEmpty())
            QSKIP("dciodvfy (Debian package dicom3tools) is not installed");
        StudyDescription s = study();
        if (fromWorklist) {
            // The name has components separated by ^ and a second group after =, with Latin and
            // CJK characters, so name groups in UTF-8 get validated.
            s.personName = u"Dupr\u00e9^Zo\u00eb=\u674e^\u660e"_s;
            s.patientId = u"P001"_s;
            s.birthDate = QDate(1988, 5, 10);
            s.accessionNumber = u"ACC001"_s;
            s.studyInstanceUid = u"1.2.826.0.1.3680043.9.7133.1.1"_s;
            s.requestedProcedureId = u"RP1"_s;
            s.stepId = u"SPS1"_s;
            // The root made here is checked below: it starts with 2.25. and is at most 34
            // characters long.
            s.uidRoot = StudyObjects::newUidRoot();
            s.studyId = u"S1"_s;
            s.stationName = u"US_ROOM1"_s;
            s.institutionName = u"澄影医院"_s;
        }
        SimpleReport report;
        report.title = u"超声影像报告单"_s;
        QImage picture(32, 20, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QString error;
        const QList<QByteArray> objects =
            StudyObjects::build(s, simpleReportPdf(report), {picture}, &error);
        QCOMPARE(objects.size(), 2);
        QTemporaryDir folder;
        for (int i = 0; i < objects.size(); ++i) {
            const QString path = folder.filePath(QString::number(i) + u".dcm"_s);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(objects.at(i)) == objects.at(i).size());
            f.close();
            QProcess check;
            // stderr is merged into stdout so that error lines written to either are counted.
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start(u"dciodvfy"_s, {u"-new"_s, path});
            QVERIFY(check.waitForFinished(30000));
            const QString said = QString::fromUtf8(check.readAll());
            QStringList errors;
            // Only lines starting with "Error" fail the test; warnings from the validator are
            // allowed.
            for (const QString &line : said.split(u'\n')) {
                if (line.startsWith(u"Error"_s))
                    errors << line;
            }
            QVERIFY2(errors.isEmpty(), qPrintable(u"object %1:\n"_s.arg(i) + said));
            // The identity checks below apply only to objects made from the worklist.
            if (!fromWorklist)
                continue;
            // The installation's root, the workstation's implementation, the worklist's request, names in parts.
            auto file = StudyObjects::decode(objects.at(i), &error);
            QVERIFY(file);
            // The root is kept short enough that the root, a dot and a suffix still fit in a UID
            // of at most 64 characters.
            QVERIFY(s.uidRoot.startsWith(u"2.25."_s) && s.uidRoot.size() <= 34);
            QVERIFY2(tag(*file, DCM_SOPInstanceUID).startsWith(s.uidRoot + u"."_s), qPrintable(tag(*file, DCM_SOPInstanceUID)));
            QVERIFY(tag(*file, DCM_SeriesInstanceUID).startsWith(s.uidRoot + u"."_s));
            QCOMPARE(tag(*file, DCM_StudyInstanceUID), s.studyInstanceUid);
            OFString implementation;
            file->getMetaInfo()->findAndGetOFString(DCM_ImplementationClassUID, implementation);
            QCOMPARE(QString::fromLatin1(implementation.c_str()), QString::fromLatin1(StudyObjects::ImplementationClassUid));
            QCOMPARE(tag(*file, DCM_PatientName), u"Dupr\u00e9^Zo\u00eb=\u674e^\u660e"_s);
            QCOMPARE(tag(*file, DCM_PatientBirthDate), u"19880510"_s);
            QCOMPARE(tag(*file, DCM_StudyID), u"S1"_s);
            QCOMPARE(tag(*file, DCM_StationName), u"US_ROOM1"_s);
            QCOMPARE(tag(*file, DCM_InstitutionName), u"澄影医院"_s);
            // The worklist's requested procedure and step IDs must sit in the first item of the
            // Request Attributes Sequence.
            DcmItem *request = nullptr;
            QVERIFY(file->getDataset()->findAndGetSequenceItem(DCM_RequestAttributesSequence, request, 0).good());
            OFString rp, sps;
            request->findAndGetOFString(DCM_RequestedProcedureID, rp);
            request->findAndGetOFString(DCM_ScheduledProcedureStepID, sps);
            QCOMPARE(QString::fromLatin1(rp.c_str()), u"RP1"_s);
            QCOMPARE(QString::fromLatin1(sps.c_str()), u"SPS1"_s);
        }
    }

    // Bytes that are not a PDF make build refuse everything: the picture is not filed on its own,
    // and an error is given.
    void noReportNoObjects()
    {
        QString error;
        QVERIFY(StudyObjects::build(study(), QByteArray("not a pdf"), {QImage(4, 4, QImage::Format_RGB32)}, &error)
                    .isEmpty());
        QVERIFY(!error.isEmpty());
    }

    void decodeRefusesGarbage()
    {
        QString error;
        // These few bytes do not form a readable object, so decode returns null and fills in the
        // error instead of throwing.
        QVERIFY(!StudyObjects::decode(QByteArray("\x08\x00\x05\x00\xff\xff\xff\x7f", 8), &error));
        QVERIFY(!error.isEmpty());
    }

    // A valid age becomes three zero-padded digits plus Y, M or D for 岁, 月 or 天. Four digits,
    // non-digits, a sign or an empty age give a null string.
    void ageString_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("as");
        QTest::newRow("years") << u"35"_s << u"岁"_s << u"035Y"_s;
        QTest::newRow("months") << u"11"_s << u"月"_s << u"011M"_s;
        QTest::newRow("days") << u"5"_s << u"天"_s << u"005D"_s;
        QTest::newRow("too old") << u"1000"_s << u"岁"_s << QString();
        QTest::newRow("not a number") << u"三十"_s << u"岁"_s << QString();
        QTest::newRow("negative") << u"-1"_s << u"岁"_s << QString();
        QTest::newRow("empty") << QString() << u"岁"_s << QString();
    }
    void ageString()
    {
        QFETCH(QString, age);
        QFETCH(QString, unit);
        QFETCH(QString, as);
        QCOMPARE(StudyObjects::ageString(age, unit), as);
    }
};

QTEST_MAIN(StudyObjectsTest)
#include "StudyObjectsTest.moc"
