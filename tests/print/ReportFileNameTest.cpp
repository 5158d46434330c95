/*
 * Table-driven check of ReportFileName::fromPatientName: each row pairs a typed name with the
 * file-name part it must become. The rows cover dropped spaces, separators and refused characters,
 * leading dots, bidirectional, zero-width and control characters, lone surrogates, the placeholder
 * for a blank name, and a 32-unit limit that never splits an emoji or an accent from its letter.
 */
#include "ReportFileName.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The patient's name as it becomes part of a report's file name.
class ReportFileNameTest : public QObject {
    Q_OBJECT
private slots:
    void fromPatientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("part");
        const QString a31(31, u'a');
        QTest::newRow("spaces go") << u"王 小明\u3000"_s << u"王小明"_s;
        QTest::newRow("separators and refused characters") << u"../王/小:明*?\"<>|\\"_s << u"王小明"_s;
        QTest::newRow("never hidden") << u"...王"_s << u"王"_s;
        QTest::newRow("empty") << u" "_s << u"未填姓名"_s;
        // "王\u202Egpj.exe" shows as "王exe.jpg".
        QTest::newRow("right-to-left override") << u"王\u202Egpj.exe"_s << u"王gpj.exe"_s;
        QTest::newRow("other bidirectional controls") << u"\u2066王\u2069\u200E\u061C"_s << u"王"_s;
        QTest::newRow("zero-width characters") << u"王\u200B小\u200D明\uFEFF"_s << u"王小明"_s;
        QTest::newRow("DEL and C1 controls") << u"王\u007F小\u0085明\t"_s << u"王小明"_s;
        QTest::newRow("lone surrogate") << (u"王"_s + QChar(0xD83D) + u"明"_s) << u"王明"_s;
        // The limit counts UTF-16 units: a name of 33 units keeps its first 32.
        QTest::newRow("32 units kept") << QString(32, u'a') + u"b"_s << QString(32, u'a');
        // The emoji is two units, so 31 + 2 = 33 would pass the limit; it is dropped whole rather
        // than cut down to a lone surrogate.
        QTest::newRow("emoji at the 32nd character left out whole") << a31 + u"\U0001F600"_s << a31;
        QTest::newRow("emoji within the limit kept")
            << QString(30, u'a') + u"\U0001F600b"_s << QString(30, u'a') + u"\U0001F600"_s;
        // "e" and the combining accent would be units 32 and 33, so both are dropped, and the "x"
        // after them too.
        QTest::newRow("accent stays with its letter") << a31 + u"e\u0301x"_s << a31;
    }
    void fromPatientName()
    {
        QFETCH(QString, name);
        QFETCH(QString, part);
        QCOMPARE(ReportFileName::fromPatientName(name), part);
    }
};

QTEST_APPLESS_MAIN(ReportFileNameTest)
#include "ReportFileNameTest.moc"
