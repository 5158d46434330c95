// The report templates kept beside the records: rows stored in order and read
// back after the file is opened again, a failed save that keeps what was
// stored, a file whose templates table is not ours refused at open, and the
// table carried by an upgrade that rebuilds the file and by a backup.
#include "ReportTextStore.h"
#include "FailingWritesVfs.h"
#include "RecordBackup.h"
#include "RecordDatabaseUpgrade.h"
#include "RecordEngine.h"
#include "RecordSchema.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString Alias = RecordSchema::DatabaseAlias;

const QList<ReportTextRow> sample = {
    {1, 1, 0, {}, u"肝内见多个强回声光点。"_s, {}},
    {1, 0, 2, {}, u"建议三个月后复查。\r\n如有不适随诊。"_s, {}},
    {2, 5, 0, u"肾周积液"_s, u"肾周见液性暗区，深约mm"_s, u"肾周积液"_s},
    {3, 1, 0, u"liver"_s, u"肝脏大小形态正常。"_s, {}},
};

// The statements run directly through SQLite, bypassing the engine. sqlite3_exec runs every
// statement in the string, which lets one row create a table and a trigger together.
bool execPlain(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closing happens even when the open failed, because sqlite3_open can hand back a handle in
    // that case too.
    sqlite3_close(db);
    return ok;
}

QList<ReportTextRow> readAll(RecordEngine &engine)
{
    QList<ReportTextRow> rows;
    QString error;
    if (!ReportTextStore(engine, Alias).read(&rows, &error))
        qFatal("cannot read the templates: %s", qPrintable(error));
    return rows;
}

} // namespace

class ReportTextStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString created(const QString &name, const FieldList &fields = RecordSchema::fields())
    {
        const QString path = m_dir.filePath(name + u".edb"_s);
        // The engine is local, so the new file is closed again before a test opens it.
        RecordEngine engine;
        if (!engine.Create(path, fields))
            qFatal("cannot create %s", qPrintable(path));
        return path;
    }

private slots:
    void storedInOrderAndReadAfterReopening()
    {
        const QString path = created(u"texts"_s);
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        // A newly created file holds no templates.
        QVERIFY(readAll(engine).isEmpty());
        QString error;
        ReportTextStore store(engine, Alias);
        QVERIFY2(store.save(sample, &error), qPrintable(error));
        QCOMPARE(readAll(engine), sample);
        // A later save replaces the rows as a whole, in its own order.
        const QList<ReportTextRow> reordered = {sample.at(2), sample.at(0)};
        QVERIFY2(store.save(reordered, &error), qPrintable(error));
        // Closing and reopening shows that the rows were written to the file and not only held by
        // the engine.
        engine.CloseAll();
        QVERIFY2(engine.Open(path, Alias), qPrintable(engine.lastError()));
        QCOMPARE(readAll(engine), reordered);
        // The records still take writes beside the new table.
        QVERIFY2(engine.AddBlankRecord(), qPrintable(engine.lastError()));
    }

    void failedSaveKeepsWhatWasStored()
    {
        const QString path = created(u"full"_s);
        FailingWritesVfs disk;
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        ReportTextStore store(engine, Alias);
        QString error;
        QVERIFY(store.save(sample, &error));
        // Between arm() and disarm() the save is expected to fail and to leave a non-empty error.
        disk.arm();
        QVERIFY(!store.save({sample.at(1)}, &error));
        QVERIFY(!error.isEmpty());
        disk.disarm();
        engine.CloseAll();
        QVERIFY(engine.Open(path, Alias));
        // After the failed save, the file still holds the four rows of the first save, not the one
        // row that was attempted.
        QCOMPARE(readAll(engine), sample);
    }

    // Only the table exactly as the workstation makes it is accepted.
    void changedTableIsRefused_data()
    {
        QTest::addColumn<QByteArray>("sql");
        // Both rows create report_texts outside the engine, before any open: one with different
        // columns, and one with the expected table plus a trigger.
        QTest::newRow("other columns") << QByteArray("CREATE TABLE report_texts(id INTEGER PRIMARY KEY, x)");
        QTest::newRow("trigger") << (ReportTextStore::table().sql +
                                     "; CREATE TRIGGER t AFTER INSERT ON report_texts BEGIN DELETE FROM records; END");
    }
    void changedTableIsRefused()
    {
        QFETCH(QByteArray, sql);
        // The file is named after the data tag with spaces turned into dashes, for example
        // changed-other-columns.edb.
        const QString path = created(u"changed-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(execPlain(path, sql.constData()));
        RecordEngine engine;
        QVERIFY(!engine.Open(path, Alias));
    }

    void upgradeKeepsTheTemplates()
    {
        // The layout of the oldest files: no address kind.
        FieldList old;
        for (const FieldDef &f : RecordSchema::fields()) {
            // Leaving out 地址标识 gives a layout that differs from RecordSchema::fields(), which is
            // what makes isNeeded report true.
            if (f.name != RecordField::地址标识)
                old.append(f);
        }
        const QString path = created(u"old"_s, old);
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        QString error;
        QVERIFY(ReportTextStore(engine, Alias).save(sample, &error));
        QVERIFY(RecordDatabaseUpgrade::isNeeded(engine, Alias));
        const auto result = RecordDatabaseUpgrade::run(engine, Alias, path, m_dir.filePath(u"sort"_s));
        QVERIFY2(result.ok, qPrintable(result.error));
        // copied shows that the upgrade wrote the records into a rebuilt file, and the templates
        // saved before it are still read back afterwards.
        QVERIFY(result.copied);
        QCOMPARE(engine.Fields(), RecordSchema::fields());
        QCOMPARE(readAll(engine), sample);
    }

    void backupCarriesTheTemplates()
    {
        const QString path = created(u"backed"_s);
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        QString error;
        QVERIFY(ReportTextStore(engine, Alias).save(sample, &error));
        RecordBackup::Snapshot snapshot;
        // The snapshot is taken from the open connection before backUp is given it.
        QVERIFY(RecordBackup::takeSnapshot(engine.Connection(Alias), &snapshot));
        const RecordBackup::Result result = RecordBackup::backUp(
            engine.Connection(Alias), snapshot, {path, m_dir.filePath(u"copies"_s), true, QDate(2026, 12, 13)});
        QCOMPARE(int(result.outcome), int(RecordBackup::Outcome::Done));
        engine.CloseAll();
        // The copy at result.copyPath opens as a record file and holds the same templates as the
        // original.
        QVERIFY2(engine.Open(result.copyPath, Alias), qPrintable(engine.lastError()));
        QCOMPARE(readAll(engine), sample);
    }
};

QTEST_GUILESS_MAIN(ReportTextStoreTest)
#include "ReportTextStoreTest.moc"
