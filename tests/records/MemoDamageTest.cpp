// A record knows which of its memo and byte fields hold a value, and a check
// of each: a side-table row that damage dropped or changed reads as damage,
// never as an empty or another value. Files written before keep opening and
// get the account with their first change.
#include "RecordEngine.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

const QStringList LargeFields = {F::描述, F::诊断, F::图象};

// Per record: 描述, 诊断, 图象; some empty, some pictures spilling to overflow pages.
QVariantList valuesOf(int n)
{
    return {QString(u"肝脏回声均匀，"_s.repeated(1 + n % 7) + QString::number(n)),
            n % 3 ? QString(u"1、未见异常"_s + QString::number(n)) : QString(),
            n % 4 ? QByteArray() : QByteArray(300 + 90 * n, char('a' + n % 26))};
}

bool rawExec(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    SearchIndex::registerTokenizer(db) &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

class MemoDamageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_whole;
    static constexpr int Records = 60;

    // Every record's large values read as stored, or fail as damage with the
    // record refusing writes; `where` names the case. Returns the failed reads.
    int checkReads(RecordEngine &engine, const QString &where)
    {
        int failed = 0;
        for (int n = 1; n <= engine.RecordCount(); ++n) {
            engine.GoTo(n);
            for (int f = 0; f < LargeFields.size(); ++f) {
                const QVariant value = engine.Read(LargeFields.at(f));
                if (!value.isValid()) {
                    ++failed;
                    if (!engine.CurrentRecordUnreadable())
                        qWarning("%s: a failed read left the record writable", qPrintable(where));
                    continue;
                }
                if (value != valuesOf(n - 1).at(f)) {
                    qWarning("%s, record %d, %s: read as another value", qPrintable(where), n,
                             qPrintable(LargeFields.at(f)));
                    return -1;
                }
            }
        }
        return failed;
    }

private slots:
    void initTestCase()
    {
        m_whole = m_dir.filePath(u"whole.edb"_s);
        RecordEngine engine;
        QVERIFY(CreateRecordDatabase(engine, m_whole));
        QVERIFY(engine.Open(m_whole, RecordSchema::DatabaseAlias));
        for (int n = 0; n < Records; ++n) {
            QVERIFY(appendTreeRow(engine, {-1, u"2008年"_s, 4}));
            for (int f = 0; f < LargeFields.size(); ++f)
                QVERIFY(engine.Write(LargeFields.at(f), valuesOf(n).at(f)));
        }
    }

    // 32 random bytes flipped at places of every page of the memo and
    // picture tables: each value reads as stored or its read fails as
    // damage; a dropped row never reads as empty.
    void flippedMemoPagesNeverReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("描述") << QByteArray("large_19");
        QTest::newRow("诊断") << QByteArray("large_20");
        QTest::newRow("图象") << QByteArray("large_25");
    }
    void flippedMemoPagesNeverReadAsEmpty()
    {
        QFETCH(QByteArray, table);
        const QList<qint64> pages = PageFlip::pagesOf(m_whole, table);
        QVERIFY(!pages.isEmpty());
        const QString path = m_dir.filePath(u"flipped.edb"_s);
        int failedReads = 0;
        for (const qint64 page : pages) {
            for (int place = 0; place < 6; ++place) {
                QFile::remove(path);
                QVERIFY(QFile::copy(m_whole, path));
                const int offset = place == 0 ? 0 : -place * 600;
                QVERIFY(PageFlip::flip(path, page, offset, 32, quint32(page * 31 + place)));
                RecordEngine engine;
                if (!engine.Open(path, RecordSchema::DatabaseAlias))
                    continue; // refused whole: nothing read as empty
                const int failed = checkReads(engine, u"page %1 place %2"_s.arg(page).arg(place));
                QVERIFY2(failed >= 0, qPrintable(u"page %1 place %2"_s.arg(page).arg(place)));
                failedReads += failed;
            }
        }
        QVERIFY(failedReads > 0);
    }

    // A row taken out of a side table by hand, as a damaged page drops it.
    void droppedRowIsDamage()
    {
        const QString path = m_dir.filePath(u"dropped.edb"_s);
        QFile::remove(path);
        QVERIFY(QFile::copy(m_whole, path));
        QVERIFY(rawExec(path, "DELETE FROM large_19 WHERE rid = 5; UPDATE large_20 SET v = 'x' WHERE rid = 2"));
        RecordEngine engine;
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        engine.GoTo(5);
        QVERIFY(!engine.Read(F::描述).isValid());
        QVERIFY(engine.CurrentRecordUnreadable());
        engine.GoTo(2);
        QVERIFY(!engine.Read(F::诊断).isValid());
        engine.GoTo(4);
        QCOMPARE(engine.Read(F::描述), valuesOf(3).at(0));
        QCOMPARE(engine.Read(F::诊断), QVariant(QString())); // empty as written
    }

    // A file written before the account: it opens and reads as it did; its
    // first change adds the column, and values written since are checked.
    void olderFileOpensAndGetsTheAccount()
    {
        const QString path = m_dir.filePath(u"older.edb"_s);
        QFile::remove(path);
        QVERIFY(QFile::copy(m_whole, path));
        QVERIFY(rawExec(path, "ALTER TABLE records DROP COLUMN lsum"));
        QCOMPARE(rawInt(path, "SELECT count(*) FROM pragma_table_info('records') WHERE name = 'lsum'"), 0);
        {
            RecordEngine engine;
            QVERIFY2(engine.Open(path, RecordSchema::DatabaseAlias), qPrintable(engine.lastError()));
            QCOMPARE(checkReads(engine, u"older"_s), 0);
            engine.GoTo(7);
            QVERIFY(engine.Write(F::诊断, u"胆囊结石"_s));
        }
        QCOMPARE(rawInt(path, "SELECT count(*) FROM pragma_table_info('records') WHERE name = 'lsum'"), 1);
        QVERIFY(rawExec(path, "DELETE FROM large_19 WHERE rid = 7; DELETE FROM large_19 WHERE rid = 8"));
        RecordEngine engine;
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        engine.GoTo(7);
        QVERIFY(!engine.Read(F::描述).isValid()); // its account was taken when 诊断 was written
        engine.GoTo(8);
        QCOMPARE(engine.Read(F::描述), QVariant(QString())); // a row still without one reads as before
        engine.GoTo(9);
        QCOMPARE(engine.Read(F::描述), valuesOf(8).at(0));
    }
};

QTEST_GUILESS_MAIN(MemoDamageTest)
#include "MemoDamageTest.moc"
