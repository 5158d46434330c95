// Reading what a worklist server sends: character sets, person names, the
// age at the examination date, and whole answers with missing, over-long or
// unreadable fields.
#include "DicomText.h"
#include "WorklistQuery.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;

// Table-driven checks of DicomText and Worklist::entryFrom that need no network. Each *_data()
// slot lists rows and its partner slot runs them.
class DicomTextTest : public QObject {
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text"); // null: cannot be decoded

        // Each row pairs a Specific Character Set value with raw bytes. The GB18030 and GBK rows
        // both encode through Qt's GB18030 codec, so the decoder chosen for either declared set
        // must read those bytes.
        QTest::newRow("utf-8") << QByteArray("ISO_IR 192") << u"王^小明"_s.toUtf8() << u"王^小明"_s;
        QTest::newRow("gb18030") << QByteArray("GB18030") << QByteArray(QStringEncoder("GB18030").encode(u"张三丰"_s))
                                 << u"张三丰"_s;
        QTest::newRow("gbk") << QByteArray("GBK") << QByteArray(QStringEncoder("GB18030").encode(u"李四"_s)) << u"李四"_s;
        // Escape sequences switch sets in the middle of the value. The expected text shows that
        // they are consumed, not copied into the result.
        QTest::newRow("gb2312 with escapes")
            << QByteArray("\\ISO 2022 IR 58") << QByteArray("Zhang^San=\x1b$)A\xd5\xc5^\x1b$)A\xc8\xfd")
            << u"Zhang^San=张^三"_s;
        QTest::newRow("latin-1") << QByteArray("ISO_IR 100") << QByteArray("M\xfcller") << u"Müller"_s;
        QTest::newRow("ascii without a set") << QByteArray() << QByteArray("Doe^John") << u"Doe^John"_s;
        // Without a declared set, non-ASCII bytes give a null QString rather than guessed text.
        QTest::newRow("bytes without a set") << QByteArray() << QByteArray("\xd5\xc5") << QString();
        QTest::newRow("unknown set") << QByteArray("ISO_IR 13") << QByteArray("\xb1\xb2") << QString();
        QTest::newRow("made-up set") << QByteArray("KLINGON") << QByteArray("\xb1\xb2") << QString();
        // An unrecognised set still lets pure ASCII through, while non-ASCII bytes under it give
        // null.
        QTest::newRow("ascii in an unknown set") << QByteArray("ISO_IR 13") << QByteArray("ACC1") << u"ACC1"_s;
        QTest::newRow("broken utf-8") << QByteArray("ISO_IR 192") << QByteArray("\xe7\x8e") << QString();
    }
    void decodes()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        const DicomText::Decoder decoder(charset);
        // The second argument names the person-name delimiters ^ and =; the expected outputs keep
        // them in place.
        const QString decoded = decoder.decode(raw, "^=");
        // isNull() is compared first because QCOMPARE treats a null and an empty QString as equal.
        // Without it, "cannot be decoded" would be indistinguishable from "decoded to nothing".
        QCOMPARE(decoded.isNull(), text.isNull());
        QCOMPARE(decoded, text);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("personName");
        QTest::addColumn<QString>("name");
        QTest::newRow("chinese only") << u"张三丰"_s << u"张三丰"_s;
        QTest::newRow("family and given") << u"王^小明"_s << u"王小明"_s;
        // When both groups are present, the group after = is shown. Ideographic components are
        // joined without spaces, alphabetic ones with single spaces. Empty components vanish:
        // Doe^John^^Dr becomes Doe John Dr.
        QTest::newRow("ideographic group wins") << u"Wang^Xiaoming=王^小明"_s << u"王小明"_s;
        QTest::newRow("alphabetic only") << u"Doe^John^^Dr"_s << u"Doe John Dr"_s;
        // An empty group after = falls back to the alphabetic group.
        QTest::newRow("empty ideographic") << u"Doe^John="_s << u"Doe John"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void displayName()
    {
        QFETCH(QString, personName);
        QFETCH(QString, name);
        QCOMPARE(DicomText::displayName(personName), name);
    }

    void age_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("examination");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("unit");
        const QDate exam(2024, 3, 15);
        // A whole year counts only once the birthday is reached. With the same month and day the
        // age is 24; with a birthday one day later it is still 23.
        QTest::newRow("adult") << QDate(1988, 5, 10) << exam << 35 << u"岁"_s;
        QTest::newRow("birthday today") << QDate(2000, 3, 15) << exam << 24 << u"岁"_s;
        QTest::newRow("day before birthday") << QDate(2000, 3, 16) << exam << 23 << u"岁"_s;
        // Under one year the unit is 月 and whole months are counted, eleven here. Under one month
        // the unit is 天 and days are counted.
        QTest::newRow("eleven months") << QDate(2023, 4, 10) << exam << 11 << u"月"_s;
        QTest::newRow("one month") << QDate(2024, 2, 15) << exam << 1 << u"月"_s;
        QTest::newRow("newborn in days") << QDate(2024, 3, 3) << exam << 12 << u"天"_s;
        QTest::newRow("born today") << exam << exam << 0 << u"天"_s;
        // From the last day of a 31-day month to the last day of a 29-day February is expected as
        // 29 days, not as one month.
        QTest::newRow("across a short month") << QDate(2024, 1, 31) << QDate(2024, 2, 29) << 29 << u"天"_s;
        // A birth after the examination, or an invalid birth date, yields value -1 with a null
        // unit.
        QTest::newRow("birth after examination") << QDate(2025, 1, 1) << exam << -1 << QString();
        QTest::newRow("no birth date") << QDate() << exam << -1 << QString();
    }
    void age()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, examination);
        QFETCH(int, value);
        QFETCH(QString, unit);
        const DicomText::Age a = DicomText::ageAt(birth, examination);
        QCOMPARE(a.value, value);
        QCOMPARE(a.unit, unit);
    }

    // Whole answers as a server may send them: what can be read is kept, the
    // rest is named in `skipped`.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("uid");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedUid");
        QTest::addColumn<QString>("expectedTime");
        // Names of the fields that could not be read, joined with 、. It is null when every given
        // field was read.
        QTest::addColumn<QString>("skipped");

        QTest::newRow("complete") << QByteArray("ISO_IR 192") << u"王^小明"_s.toUtf8() << QByteArray("1.2.3.4")
                                  << QByteArray("083000") << u"王小明"_s << u"1.2.3.4"_s << u"08:30"_s << QString();
        QTest::newRow("nothing given") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QString()
                                       << QString() << QString() << QString();
        // A 65-byte name is rejected as too long, while the rest of the same answer is still read.
        QTest::newRow("name too long") << QByteArray("ISO_IR 192") << QByteArray(65, 'A') << QByteArray("1.2")
                                       << QByteArray("0830") << QString() << u"1.2"_s << u"08:30"_s
                                       << u"姓名（过长）"_s;
        // A 100,000-byte name takes the same path. With no time given, e.time stays null.
        QTest::newRow("name huge") << QByteArray("ISO_IR 192") << QByteArray(100000, 'A') << QByteArray("1.2")
                                   << QByteArray() << QString() << u"1.2"_s << QString() << u"姓名（过长）"_s;
        QTest::newRow("unknown set") << QByteArray("ISO_IR 13") << QByteArray("\xb1\xb2") << QByteArray("1.2")
                                     << QByteArray() << QString() << u"1.2"_s << QString()
                                     << u"姓名（字符集不支持：ISO_IR 13）"_s;
        // A UID containing a letter, or with a component starting with 0, is refused as malformed.
        // The name in the same answer is still read.
        QTest::newRow("uid with letters") << QByteArray("ISO_IR 192") << QByteArray("A") << QByteArray("1.2.x")
                                          << QByteArray() << u"A"_s << QString() << QString()
                                          << u"检查实例UID（格式不对）"_s;
        QTest::newRow("uid leading zero") << QByteArray("ISO_IR 192") << QByteArray("A") << QByteArray("1.02")
                                          << QByteArray() << u"A"_s << QString() << QString()
                                          << u"检查实例UID（格式不对）"_s;
        // An unreadable time is left empty but, unlike the name and the UID, is not listed in
        // skipped.
        QTest::newRow("bad time") << QByteArray() << QByteArray("A") << QByteArray() << QByteArray("9961")
                                  << u"A"_s << QString() << QString() << QString();
        // Control bytes are dropped from the name instead of making it unreadable. The literal is
        // split so that B is not swallowed into the \x01 hex escape.
        QTest::newRow("control characters") << QByteArray("ISO_IR 192") << QByteArray("A\x01" "B")
                                            << QByteArray() << QByteArray() << u"AB"_s << QString() << QString()
                                            << QString();
    }
    void answers()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, uid);
        QFETCH(QByteArray, time);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedUid);
        QFETCH(QString, expectedTime);
        QFETCH(QString, skipped);

        // Only columns that are not null are put into the answer, so a null QByteArray means the
        // attribute is absent, not empty.
        DcmItem answer;
        if (!charset.isNull())
            answer.putAndInsertString(DCM_SpecificCharacterSet, charset.constData());
        if (!name.isNull())
            answer.putAndInsertOFStringArray(DCM_PatientName, OFString(name.constData(), size_t(name.size())));
        if (!uid.isNull())
            answer.putAndInsertString(DCM_StudyInstanceUID, uid.constData());
        if (!time.isNull()) {
            DcmItem *step = nullptr;
            // An item number of -2 makes DCMTK append a new item, creating the sequence first if
            // needed; step then points at that item.
            answer.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
            step->putAndInsertString(DCM_ScheduledProcedureStepStartTime, time.constData());
        }
        // No row sets a birth date, so the age stays -1 whatever examination date is passed.
        const WorklistEntry e = Worklist::entryFrom(answer, QDate(2024, 3, 15));
        QCOMPARE(e.name, expectedName);
        QCOMPARE(e.studyInstanceUid, expectedUid);
        QCOMPARE(e.time, expectedTime);
        QCOMPARE(e.skipped.join(u"、"_s), skipped);
        QCOMPARE(e.age, -1);
    }
};

QTEST_GUILESS_MAIN(DicomTextTest)
#include "DicomTextTest.moc"
