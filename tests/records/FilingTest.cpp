// Filing an examination into the record table: the year, month and
// examination records it appends, the fields it writes, a failure half-way
// that leaves the table as it was, and the words that tell each cause.
#include "Filing.h"
#include "FailingWritesVfs.h"
#include "FailureReason.h"
#include "Gbk.h"
#include "ReadOnlyVfs.h"
#include "RecordEngine.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "StoreUnderTest.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

// What stands in the way of a filing.
enum class Cause { DiskFull, FileSizeLimit, ReadOnlyFile, ReadOnlyFolder, DamagedPage, HeldByAnother };

// Builds an entry with only the fields that filing needs to name a node, at 9:30 on the given day.
// Each test overwrites the fields it checks.
ExaminationEntry entryOn(const QDate &date, const QString &name = u"张三"_s)
{
    ExaminationEntry e;
    e.name = name;
    e.sexText = u"男"_s;
    e.age = u"45"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"地址"_s;
    e.time = QDateTime(date, QTime(9, 30));
    return e;
}

// Every record as "项目编号|项目索引|父项索引|项目名称|图片索引".
QStringList table(RecordEngine &engine)
{
    // Walks records 1 to RecordCount with GoTo, so numbering is 1-based. The walk leaves the
    // engine on the last record, and the tests call GoLast or GoTo again before reading.
    QStringList rows;
    for (int n = 1; n <= engine.RecordCount(); ++n) {
        engine.GoTo(n);
        QStringList cells;
        for (const QString &f : {F::项目编号, F::项目索引, F::父项索引, F::项目名称, F::图片索引})
            cells << engine.Read(f).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// Lets Cause stand as a QTest data column in eachCauseHasItsReason_data.
Q_DECLARE_METATYPE(Cause)

class FilingTest : public QObject {
    Q_OBJECT

    StoreUnderTest m_store;
    // Numbers each database that openEmpty makes (records1, records2, …), so every test row gets a
    // fresh table without removing the earlier ones.
    int m_serial = 0;
    QString m_path;
    std::unique_ptr<RecordEngine> m_engine;

    // Picks a server address or a .edb file path to match the store, builds the schema, and opens
    // it under the schema's alias. Any failure ends the whole run through qFatal. Replacing
    // m_engine destroys the engine of the previous row, which closes it first.
    RecordEngine &openEmpty()
    {
        const QString name = u"records"_s + QString::number(++m_serial);
        m_path = m_store.onServer() ? m_store.address(name) : m_store.filePath(name + u".edb"_s);
        m_engine = std::make_unique<RecordEngine>();
        if (!CreateRecordDatabase(*m_engine, m_path) || !m_engine->Open(m_path, RecordSchema::DatabaseAlias))
            qFatal("cannot make the database");
        return *m_engine;
    }

private slots:
    void initTestCase()
    {
        if (m_store.serverMissing())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }

    // Rows read 项目编号|项目索引|父项索引|项目名称|图片索引. A first filing appends the year folder (index 0, parent
    // -1, picture 4), then the month (index 1, parent 0, picture 4), then the examination (index
    // 2, parent 1, picture 0), named with day, dash and name.
    void appendsFolders_data()
    {
        QTest::addColumn<QList<QDate>>("dates");
        QTest::addColumn<QStringList>("expected");
        const QDate mar15(2008, 3, 15);
        QTest::newRow("first into an empty table")
            << QList<QDate>{mar15} << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s, u"3|2|1|15—张三|0"_s};
        QTest::newRow("same month adds the examination only")
            << QList<QDate>{mar15, {2008, 3, 2}}
            << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s, u"3|2|1|15—张三|0"_s, u"4|3|1|2—张三|0"_s};
        QTest::newRow("another month of the year")
            << QList<QDate>{mar15, {2008, 4, 1}}
            << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s, u"3|2|1|15—张三|0"_s, u"4|3|0|4月|4"_s,
                           u"5|4|3|1—张三|0"_s};
        // Year folders are not kept in order: the earlier year gets a new top-level folder (parent
        // -1) after everything already there.
        QTest::newRow("an earlier year goes at the end")
            << QList<QDate>{mar15, {2007, 12, 31}}
            << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s,  u"3|2|1|15—张三|0"_s,
                           u"4|3|-1|2007年|4"_s, u"5|4|3|12月|4"_s, u"6|5|4|31—张三|0"_s};
        // The first year's folder is not found again once another year's folder follows it. The
        // third filing appends a second folder with the same year, a new month and the
        // examination.
        QTest::newRow("back to a year that already has a folder")
            << QList<QDate>{mar15, {2007, 12, 31}, mar15}
            << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s,  u"3|2|1|15—张三|0"_s,
                           u"4|3|-1|2007年|4"_s, u"5|4|3|12月|4"_s, u"6|5|4|31—张三|0"_s,
                           u"7|6|-1|2008年|4"_s, u"8|7|6|3月|4"_s,  u"9|8|7|15—张三|0"_s};
        // Nothing checks for an examination that is already filed; the second copy goes under the
        // same month folder, index 1.
        QTest::newRow("the same examination twice is filed twice")
            << QList<QDate>{mar15, mar15}
            << QStringList{u"1|0|-1|2008年|4"_s, u"2|1|0|3月|4"_s, u"3|2|1|15—张三|0"_s, u"4|3|1|15—张三|0"_s};
    }
    // Besides the final table, each filing is checked on its own as it is made.
    void appendsFolders()
    {
        QFETCH(QList<QDate>, dates);
        QFETCH(QStringList, expected);
        RecordEngine &engine = openEmpty();
        int before = 0;
        for (const QDate &d : dates) {
            const FilingResult r = Filing::FileExamination(engine, entryOn(d));
            QVERIFY2(r.ok, qPrintable(r.failure.detail));
            // The nodes reported are the records appended, in order.
            QCOMPARE(r.nodes.size(), engine.RecordCount() - before);
            // examinationIndex is the 0-based 项目索引 of the examination, which is always the last
            // record appended. After the first filing there are 3 records, so it is 2.
            QCOMPARE(r.examinationIndex(), engine.RecordCount() - 1);
            before = engine.RecordCount();
        }
        QCOMPARE(table(engine), expected);
    }

    // The year is set so each row files into an empty table, making the examination the last
    // record. Male gives 性别 1 with pictures 0 and 1; every other text gives 2 with pictures 2 and
    // 3. 岁 is unit 0, 月 is unit 1, and anything else is 2. Address kinds 地址, 住院号, 门诊号 and 床号 are 0
    // to 3.
    void codes_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("addressKind");
        QTest::addColumn<QList<int>>("expected"); // 性别, 图片索引, 选中图片索引, 年龄单位, 地址标识
        QTest::newRow("male, years, address") << u"男"_s << u"岁"_s << u"地址"_s << QList<int>{1, 0, 1, 0, 0};
        QTest::newRow("female, months, in-patient") << u"女"_s << u"月"_s << u"住院号"_s << QList<int>{2, 2, 3, 1, 1};
        QTest::newRow("empty sex files female, days") << u""_s << u"天"_s << u"门诊号"_s << QList<int>{2, 2, 3, 2, 2};
        // The sex text is compared as given, not trimmed, so "男" followed by a space files as
        // female.
        QTest::newRow("bed; odd unit is days") << u"男 "_s << u"x"_s << u"床号"_s << QList<int>{2, 2, 3, 2, 3};
        QTest::newRow("unknown address kind leaves 0") << u"男"_s << u"岁"_s << u"?"_s << QList<int>{1, 0, 1, 0, 0};
    }
    void codes()
    {
        QFETCH(QString, sex);
        QFETCH(QString, unit);
        QFETCH(QString, addressKind);
        QFETCH(QList<int>, expected);
        RecordEngine &engine = openEmpty();
        ExaminationEntry e = entryOn({2010, 1, 5});
        e.sexText = sex;
        e.ageUnitCaption = unit;
        e.addressCaption = addressKind;
        QVERIFY(Filing::FileExamination(engine, e).ok);
        engine.GoLast();
        QList<int> got;
        for (const QString &f : {F::性别, F::图片索引, F::选中图片索引, F::年龄单位, F::地址标识})
            got << engine.Read(f).toInt();
        QCOMPARE(got, expected);
    }

    // Spaces, including the ideographic U+3000, are removed from the name, age, address, doctors
    // and department. Findings, impression and remarks are stored exactly as given, line breaks
    // and spaces included, and the picture's bytes come back unchanged.
    void fields()
    {
        RecordEngine &engine = openEmpty();
        ExaminationEntry e = entryOn({2010, 1, 5}, u" 王 小\u3000明 "_s);
        e.age = u" 3 5 "_s;
        e.address = u"北京 路 1号"_s;
        e.findings = u"肝脏 大小正常。\r\n胆囊 未见异常。"_s;
        e.impression = u"1. 肝 胆未见异常"_s;
        e.remarks = u" 备 注 "_s;
        e.referringDoctor = u" 李 医生"_s;
        e.examiningDoctor = u"赵 医生 "_s;
        e.department = u"内 科"_s;
        e.picture = QByteArray("\xff\xd8\xff\xe0 picture \xff\xd9", 16);
        const FilingResult r = Filing::FileExamination(engine, e);
        QVERIFY2(r.ok, qPrintable(r.failure.detail));
        // The node text uses the cleaned name: day 5, dash, then the name without spaces.
        QCOMPARE(r.nodes.last().text, u"5—王小明"_s);
        // The result carries the cleaned department and doctors as well as the stored fields.
        QCOMPARE((QStringList{r.department, r.referringDoctor, r.examiningDoctor}),
                 (QStringList{u"内科"_s, u"李医生"_s, u"赵医生"_s}));
        engine.GoLast();
        const QList<std::pair<QString, QVariant>> stored = {
            {F::项目名称, u"5—王小明"_s}, {F::姓名, u"王小明"_s},   {F::年龄, u"35"_s},   {F::地址, u"北京路1号"_s},
            {F::描述, e.findings},        {F::诊断, e.impression},  {F::备注, e.remarks}, {F::送检医师, u"李医生"_s},
            {F::检查医师, u"赵医生"_s},   {F::送检科室, u"内科"_s}, {F::时间, e.time},    {F::图象, e.picture},
        };
        for (const auto &[field, value] : stored)
            QCOMPARE(engine.Read(field), value);
    }

    // 项目名称 holds 30 bytes: day, dash and a long name do not fit, and are
    // cut at a character boundary; 姓名 keeps the whole name.
    void longNameIsCutInTheNodeText()
    {
        RecordEngine &engine = openEmpty();
        const QString name = u"欧阳诸葛司马上官东方西门南宫"_s; // 14 characters, 28 bytes
        const FilingResult r = Filing::FileExamination(engine, entryOn({2010, 1, 15}, name));
        QVERIFY(r.ok);
        engine.GoLast();
        QCOMPARE(engine.Read(F::姓名).toString(), name);
        const QString expectedText = u"15—"_s + name.left(13); // 4 + 26 bytes
        // "15" takes 2 bytes and the dash 2, leaving 26 bytes, which is 13 two-byte characters. A
        // 14th would make 32, over the limit, so the cut keeps 13 and never splits a character.
        QCOMPARE(Gbk::byteLength(expectedText), 30);
        QCOMPARE(engine.Read(F::项目名称).toString(), expectedText);
        QCOMPARE(r.nodes.last().text, expectedText);
    }

    // Two ways to make a write fail half-way: the file layer refuses writes, or the file may not
    // grow past its present size.
    void failureLeavesTheTable_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("disk full") << false;
        QTest::newRow("file size limit") << true;
    }
    void failureLeavesTheTable()
    {
        // Both causes belong to a database file, so the server store has no such case.
        if (m_store.onServer())
            QSKIP("a database file's own failures: its disk, its pages, its lock");
        QFETCH(bool, sizeLimit);
        FailingWritesVfs vfs; // before the open: the connection takes its layer then
        RecordEngine &engine = openEmpty();
        // The layer is not yet armed, so this filing must succeed and gives the table to compare
        // against.
        QVERIFY(Filing::FileExamination(engine, entryOn({2008, 3, 15})).ok);
        const QStringList before = table(engine);

        // A new year, month and examination with a large picture: the file
        // has to grow by far more than the cache holds back.
        ExaminationEntry e = entryOn({2009, 1, 2});
        // 512 KiB, filled as 131072 32-bit words from the fixed seed 7, so every run writes the
        // same bytes.
        e.picture.resize(512 * 1024);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(e.picture.data()), e.picture.size() / 4);

        FilingResult r;
        if (sizeLimit) {
            // The limit lives only for this block, so only this one filing runs under it and the
            // checks and reopen after it do not.
            const TestSupport::FileSizeLimit limit(QFileInfo(m_path).size());
            r = Filing::FileExamination(engine, e);
        } else {
            // Armed only around this filing. failedWrites shows the refusal really came from the
            // layer and not from some other failure.
            vfs.arm();
            r = Filing::FileExamination(engine, e);
            vfs.disarm();
            QVERIFY(vfs.failedWrites() > 0);
        }
        QVERIFY(!r.ok);
        QVERIFY(!r.failure.detail.isEmpty());
        // A failed filing reports no nodes, and its partly done appends are not in the table.
        QVERIFY(r.nodes.isEmpty());
        QCOMPARE(table(engine), before);

        // What the file holds, read afresh, is the same; and filing works again.
        m_engine.reset();
        RecordEngine reopened;
        QVERIFY(reopened.Open(m_path, RecordSchema::DatabaseAlias));
        QCOMPARE(table(reopened), before);
        const FilingResult again = Filing::FileExamination(reopened, e);
        QVERIFY2(again.ok, qPrintable(again.failure.detail));
        // Year, month and examination: three records, because the entry's year has no folder yet.
        QCOMPARE(reopened.RecordCount(), before.size() + 3);
    }

    // Each cause a doctor can act on is told in its own words, whatever
    // SQLite said; SQLite's text stays in the failure for the error output.
    void eachCauseHasItsReason_data()
    {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << Cause::DiskFull << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("file size limit") << Cause::FileSizeLimit << u"记录数据库文件已达到系统允许的最大长度。"_s;
        QTest::newRow("read-only file") << Cause::ReadOnlyFile << u"记录数据库文件是只读的，不能修改。"_s;
        QTest::newRow("folder takes no new files")
            << Cause::ReadOnlyFolder << u"记录数据库所在的文件夹不能写入（只读或没有写入权限）。"_s;
        QTest::newRow("damaged page") << Cause::DamagedPage << u"记录数据库文件已损坏。"_s;
        QTest::newRow("held by another program")
            << Cause::HeldByAnother << u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
    }
    void eachCauseHasItsReason()
    {
        if (m_store.onServer())
            QSKIP("a database file's own failures: its disk, its pages, its lock");
        QFETCH(Cause, cause);
        QFETCH(QString, reason);
        // One examination filed, the file closed again.
        openEmpty();
        QVERIFY(Filing::FileExamination(*m_engine, entryOn({2008, 3, 15})).ok);
        m_engine.reset();
        if (cause == Cause::DamagedPage)
            QVERIFY(damageSideTable(m_path, 18)); // 描述

        // The file layers must be in place before the open.
        std::optional<FailingWritesVfs> failingWrites;
        if (cause == Cause::DiskFull)
            failingWrites.emplace();
        std::optional<ReadOnlyVfs> readOnly;
        if (cause == Cause::ReadOnlyFile)
            readOnly.emplace(ReadOnlyVfs::Refuses::File);
        if (cause == Cause::ReadOnlyFolder)
            readOnly.emplace(ReadOnlyVfs::Refuses::Folder);
        RecordEngine engine;
        // Shared, so that another program can hold the file.
        QVERIFY(engine.Open(m_path, RecordSchema::DatabaseAlias, cause != Cause::HeldByAnother));
        sqlite3 *other = nullptr;
        // The guard closes the second connection on every way out, failed checks included;
        // sqlite3_close does nothing when other is still null.
        const auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
        if (cause == Cause::HeldByAnother) {
            QCOMPARE(sqlite3_open(QFile::encodeName(m_path).constData(), &other), SQLITE_OK);
            // BEGIN IMMEDIATE takes the file's write lock and keeps it until the guard closes the
            // connection, so the engine's filing finds the file held.
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }

        ExaminationEntry e = entryOn({2009, 1, 2});
        // A non-empty 描述 makes the filing write to that field's side table, the one
        // damageSideTable changed in the DamagedPage row.
        e.findings = u"肝脏大小正常。"_s;
        // A picture that makes the file grow by far more than the cache holds back.
        e.picture.resize(512 * 1024);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32 *>(e.picture.data()), e.picture.size() / 4);
        FilingResult r;
        if (cause == Cause::FileSizeLimit) {
            const TestSupport::FileSizeLimit limit(QFileInfo(m_path).size());
            r = Filing::FileExamination(engine, e);
        } else {
            if (failingWrites)
                failingWrites->arm();
            r = Filing::FileExamination(engine, e);
            if (failingWrites)
                failingWrites->disarm();
        }
        QVERIFY(!r.ok);
        QVERIFY(!r.failure.detail.isEmpty());
        // The failure keeps SQLite's text in detail, while FailureReason::of turns it into the
        // doctor's words.
        QCOMPARE(FailureReason::of(r.failure), reason);
        // Still only the first filing's year, month and examination: the failed filing appended
        // nothing.
        QCOMPARE(engine.RecordCount(), 3);
    }
};

QTEST_GUILESS_MAIN(FilingTest)
#include "FilingTest.moc"
