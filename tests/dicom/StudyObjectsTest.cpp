// The DICOM objects of a filed examination: one study, the report as an
// Encapsulated PDF first, the pictures as Secondary Capture images, every
// text in UTF-8 within its element's length.
#include "SimpleReportPdf.h"
#include "StudyObjects.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString tag(DcmFileFormat &file, const DcmTagKey &key)
{
    OFString value;
    file.getDataset()->findAndGetOFStringArray(key, value);
    return QString::fromUtf8(value.c_str());
}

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
    void oneStudyReportFirst()
    {
        SimpleReport report;
        report.title = u"超声影像报告单"_s;
        report.findings = u"肝脏大小正常。"_s;
        const QByteArray pdf = simpleReportPdf(report);
        QVERIFY(pdf.startsWith("%PDF-"));

        QImage picture(33, 21, QImage::Format_RGB32); // odd sizes: padded pixel data
        picture.fill(QColor(10, 20, 30));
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
        QCOMPARE(tag(report0, DCM_SOPClassUID), QString::fromLatin1(UID_EncapsulatedPDFStorage));
        QCOMPARE(tag(report0, DCM_MIMETypeOfEncapsulatedDocument), u"application/pdf"_s);
        Uint32 length = 0;
        report0.getDataset()->findAndGetUint32(DCM_EncapsulatedDocumentLength, length);
        QCOMPARE(qsizetype(length), pdf.size());
        const Uint8 *document = nullptr;
        unsigned long count = 0;
        QVERIFY(report0.getDataset()->findAndGetUint8Array(DCM_EncapsulatedDocument, document, &count).good());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(document), qsizetype(length)), pdf);

        const QString studyUid = tag(report0, DCM_StudyInstanceUID);
        QVERIFY(studyUid.startsWith(QString::fromLatin1(SITE_STUDY_UID_ROOT)));
        QStringList instances;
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
        instances.removeDuplicates();
        QCOMPARE(instances.size(), 3);

        DcmDataset *image = files[2]->getDataset();
        QCOMPARE(tag(*files[2], DCM_SOPClassUID), QString::fromLatin1(UID_SecondaryCaptureImageStorage));
        QCOMPARE(tag(*files[2], DCM_InstanceNumber), u"2"_s);
        Uint16 rows = 0, columns = 0;
        image->findAndGetUint16(DCM_Rows, rows);
        image->findAndGetUint16(DCM_Columns, columns);
        QCOMPARE(QSize(columns, rows), picture.size());
        const Uint8 *pixels = nullptr;
        QVERIFY(image->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        QCOMPARE(count, 33ul * 21 * 3 + 1);
        const unsigned long last = 33ul * 21 * 3 - 3;
        QCOMPARE((QList<int>{pixels[last], pixels[last + 1], pixels[last + 2]}), (QList<int>{200, 100, 50}));
    }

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
        QVERIFY(!StudyObjects::decode(QByteArray("\x08\x00\x05\x00\xff\xff\xff\x7f", 8), &error));
        QVERIFY(!error.isEmpty());
    }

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
