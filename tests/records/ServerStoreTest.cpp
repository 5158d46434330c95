// A record database on a PostgreSQL server: the layout is made only in an
// empty database and checked exactly at open, a role that may only read
// opens for reading, several rooms filing and deleting at once keep the
// tree's numbering a pre-order, and a server that goes away fails a filing
// with its reason and takes the next one once it is back.
#include "FailureReason.h"
#include "Filing.h"
#include "PostgresCluster.h"
#include "RecordDatabaseSession.h"
#include "RecordDeletion.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "ServerSchema.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

const QString Alias = RecordSchema::DatabaseAlias;

ExaminationEntry entryOn(const QDate &date, const QString &name)
{
    ExaminationEntry e;
    e.name = name;
    e.sexText = u"女"_s;
    e.age = u"30"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"住院号"_s;
    e.findings = u"肝脏大小形态正常。"_s;
    e.time = QDateTime(date, QTime(10, 0));
    e.picture = QByteArray(2048, '\xd8');
    return e;
}

// A room filing `count` examinations, its dates jumping between months and
// years so that the rooms keep adding folders.
int fileExaminations(const QString &address, const QString &room, int count)
{
    RecordEngine engine;
    if (!engine.Open(address, Alias))
        return 3;
    for (int i = 0; i < count; ++i) {
        const QDate date = QDate(2019, 1, 1).addDays((i * 53) % 900);
        if (!Filing::FileExamination(engine, entryOn(date, room + QString::number(i))).ok)
            return 4;
    }
    return 0;
}

struct Node {
    int number = 0;
    int index = 0;
    int parent = 0;
    QString name;
    int icon = 0;
    QDateTime time;
};

QList<Node> nodesOf(RecordEngine &engine)
{
    QList<Node> nodes;
    for (int n = 1; n <= engine.RecordCount(); ++n) {
        engine.GoTo(n);
        nodes.append({engine.Read(F::项目编号).toInt(), engine.Read(F::项目索引).toInt(), engine.Read(F::父项索引).toInt(),
                      engine.Read(F::项目名称).toString(), engine.Read(F::图片索引).toInt(),
                      engine.Read(F::时间).toDateTime()});
    }
    return nodes;
}

// Why the table is not the tree in pre-order with every examination under
// its own month and year; empty when it is.
QString treeFault(const QList<Node> &nodes)
{
    QSet<int> numbers;
    int lastYear = -1;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const Node &n = nodes.at(i);
        const QString where = u"record %1 (%2): "_s.arg(i + 1).arg(n.name);
        if (n.index != i)
            return where + u"项目索引 %1"_s.arg(n.index);
        if (numbers.contains(n.number))
            return where + u"项目编号 %1 twice"_s.arg(n.number);
        numbers.insert(n.number);
        if (n.parent == -1) {
            lastYear = int(i);
            continue;
        }
        if (n.parent < 0 || n.parent >= i)
            return where + u"父项索引 %1"_s.arg(n.parent);
        // The chain of parents ends at the last year folder before it.
        int top = n.parent;
        while (nodes.at(top).parent != -1)
            top = nodes.at(top).parent;
        if (top != lastYear)
            return where + u"outside the year before it"_s;
        if (isExaminationIcon(n.icon)) {
            const Node &month = nodes.at(n.parent);
            const Node &year = nodes.at(month.parent == -1 ? 0 : month.parent);
            if (month.name != RecordSchema::monthFolderName(n.time.date().month()) ||
                year.name != RecordSchema::yearFolderName(n.time.date().year()))
                return where + u"under %1 %2"_s.arg(year.name, month.name);
        }
    }
    return {};
}

int examinations(const QList<Node> &nodes)
{
    return int(std::count_if(nodes.begin(), nodes.end(), [](const Node &n) { return isExaminationIcon(n.icon); }));
}

} // namespace

class ServerStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresCluster> m_cluster;
    int m_serial = 0;

    // A new empty database's address.
    QString freshDatabase()
    {
        const QString name = u"db"_s + QString::number(++m_serial);
        if (!m_cluster->createDatabase(name))
            qFatal("%s", qPrintable(m_cluster->error()));
        return m_cluster->address(name);
    }
    QString databaseName() const { return u"db"_s + QString::number(m_serial); }
    // A new database with the record layout.
    QString freshRecords()
    {
        const QString address = freshDatabase();
        RecordEngine engine;
        if (!CreateRecordDatabase(engine, address))
            qFatal("%s", qPrintable(engine.lastError()));
        return address;
    }

private slots:
    void initTestCase()
    {
        if (PostgresCluster::binaryFolder().isEmpty())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        m_cluster = std::make_unique<PostgresCluster>();
        QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
        qputenv("PGPASSWORD", m_cluster->password().toUtf8());
    }
    void cleanupTestCase() { m_cluster.reset(); }

    void layoutIsMadeOnlyInAnEmptyDatabase()
    {
        const QString address = freshDatabase();
        RecordEngine engine;
        QVERIFY(!engine.Open(address, Alias));
        QCOMPARE(engine.lastError(), QString::fromUtf16(ServerSchema::EmptyDatabase));
        QVERIFY2(CreateRecordDatabase(engine, address), qPrintable(engine.lastError()));
        QVERIFY(engine.Open(address, Alias));
        QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2024, 5, 6), u"甲"_s)).ok);
        engine.CloseAll();
        // Made again over records, or beside a table of someone else's: refused, nothing touched.
        QVERIFY(!CreateRecordDatabase(engine, address));
        QVERIFY(engine.Open(address, Alias));
        QCOMPARE(engine.RecordCount(), 3);
        engine.CloseAll();
        const QString other = freshDatabase();
        QVERIFY(m_cluster->psql(databaseName(), u"CREATE TABLE notes(x integer)"_s));
        QVERIFY(!CreateRecordDatabase(engine, other));
        QString tables;
        QVERIFY(m_cluster->psql(databaseName(), u"SELECT string_agg(relname, ',') FROM pg_class "
                                                u"WHERE relnamespace = 'public'::regnamespace"_s,
                                &tables));
        QCOMPARE(tables.trimmed(), u"notes"_s);
    }

    // Anything in the database but exactly our layout keeps it from opening:
    // a trigger, a rule or a changed definition could make the store's
    // statements do something else.
    void openRefusesWhatIsNotOurs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the send queue as we make it")
            << QString::fromUtf8(ServerSchema::optionalTableSql("send_queue")) << true;
        QTest::newRow("statistics gathered") << u"ANALYZE"_s << true;
        QTest::newRow("another table") << u"CREATE TABLE notes(x integer)"_s << false;
        QTest::newRow("a view") << u"CREATE VIEW latest AS SELECT rid FROM records"_s << false;
        QTest::newRow("a trigger") << u"CREATE FUNCTION nothing() RETURNS trigger LANGUAGE plpgsql AS "
                                      u"'BEGIN RETURN NULL; END'; CREATE TRIGGER swallow BEFORE INSERT ON records "
                                      u"FOR EACH ROW EXECUTE FUNCTION nothing()"_s
                                   << false;
        QTest::newRow("a rule") << u"CREATE RULE swallow AS ON INSERT TO records DO INSTEAD NOTHING"_s << false;
        QTest::newRow("a row policy") << u"ALTER TABLE records ENABLE ROW LEVEL SECURITY; "
                                         u"CREATE POLICY room ON records USING (c3 > 0)"_s
                                      << false;
        QTest::newRow("a table inheriting the records")
            << u"CREATE SCHEMA other; CREATE TABLE other.more() INHERITS (records)"_s << false;
        QTest::newRow("a wider column") << u"ALTER TABLE records ALTER COLUMN c2 TYPE bigint"_s << false;
        QTest::newRow("another collation") << u"ALTER TABLE records ALTER COLUMN c11 TYPE text COLLATE \"POSIX\""_s
                                           << false;
        QTest::newRow("NOT NULL dropped") << u"ALTER TABLE records ALTER COLUMN c12 DROP NOT NULL"_s << false;
        QTest::newRow("another default") << u"ALTER TABLE records ALTER COLUMN c13 SET DEFAULT 1"_s << false;
        QTest::newRow("an added column") << u"ALTER TABLE records ADD COLUMN extra integer"_s << false;
        QTest::newRow("an index dropped") << u"DROP INDEX records_c2"_s << false;
        QTest::newRow("an index added") << u"CREATE INDEX records_c12 ON records(c12)"_s << false;
        QTest::newRow("values no longer go with their record")
            << u"ALTER TABLE large_19 DROP CONSTRAINT large_19_rid_fkey"_s << false;
        QTest::newRow("a send queue of another form")
            << u"CREATE TABLE send_queue(id bigint PRIMARY KEY, job bigint NOT NULL, object bytea NOT NULL, "
               u"attempts bigint NOT NULL DEFAULT 0)"_s
            << false;
        QTest::newRow("another application") << u"UPDATE store_info SET application = 1"_s << false;
        QTest::newRow("a newer layout") << u"UPDATE store_info SET format = 2"_s << false;
        QTest::newRow("a field of no known type") << u"UPDATE fields SET type = 9 WHERE no = 1"_s << false;
    }
    void openRefusesWhatIsNotOurs()
    {
        QFETCH(QString, change);
        QFETCH(bool, opens);
        const QString address = freshRecords();
        QVERIFY2(m_cluster->psql(databaseName(), change), qPrintable(m_cluster->error()));
        RecordEngine engine;
        QCOMPARE(engine.Open(address, Alias), opens);
    }

    void roleThatMayOnlyReadOpensForReading()
    {
        const QString address = freshRecords();
        {
            RecordEngine engine;
            QVERIFY(engine.Open(address, Alias));
            QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2024, 5, 6), u"甲"_s)).ok);
        }
        QVERIFY(m_cluster->psql(databaseName(),
                                u"CREATE ROLE reader LOGIN PASSWORD '%1'; GRANT SELECT ON ALL TABLES IN SCHEMA public "
                                u"TO reader"_s.arg(m_cluster->password())));
        RecordEngine engine;
        QVERIFY(engine.Open(QString(address).replace(m_cluster->user(), u"reader"_s), Alias));
        QVERIFY(engine.IsReadOnly(Alias));
        QVERIFY(engine.GoTo(3));
        QCOMPARE(engine.Read(F::姓名).toString(), u"甲"_s);
        const FilingResult filed = Filing::FileExamination(engine, entryOn(QDate(2024, 5, 7), u"乙"_s));
        QVERIFY(!filed.ok);
        QCOMPARE(FailureReason::of(filed.failure), u"没有修改服务器上记录数据库的权限。"_s);
        QVERIFY(!engine.Write(F::展开项目, true));
    }

    // What another room filed, purged or renamed is taken up at the start of
    // this room's next change, so that its numbers continue the table's.
    void anotherRoomsChangesAreTakenUp()
    {
        const QString address = freshRecords();
        RecordEngine here;
        RecordEngine there;
        QVERIFY(here.Open(address, Alias));
        QVERIFY(there.Open(address, Alias));
        QVERIFY(Filing::FileExamination(here, entryOn(QDate(2024, 5, 6), u"甲"_s)).ok);
        QVERIFY(Filing::FileExamination(there, entryOn(QDate(2024, 5, 7), u"乙"_s)).ok);
        QCOMPARE(there.RecordCount(), 4); // year, month and both examinations
        QVERIFY(Filing::FileExamination(here, entryOn(QDate(2024, 6, 1), u"丙"_s)).ok);
        QCOMPARE(here.RecordCount(), 6);
        // The other room deletes May (its deletion first takes up June); this
        // room's next filing numbers after what is left.
        QVERIFY(RecordDeletion::DeleteSubtree(there, 1, QDateTime(QDate(2024, 6, 2), QTime(8, 0))).ok);
        QVERIFY(Filing::FileExamination(here, entryOn(QDate(2024, 6, 3), u"丁"_s)).ok);
        QList<Node> nodes = nodesOf(here);
        QCOMPARE(treeFault(nodes), QString());
        QCOMPARE(nodes.size(), 4);
        QCOMPARE(nodes.last().name, u"3—丁"_s);
        QVERIFY(here.RenameField(F::复制索引, u"复制索引二"_s));
        QVERIFY(Filing::FileExamination(there, entryOn(QDate(2024, 6, 4), u"戊"_s)).ok);
        QCOMPARE(there.FieldName(u"复制索引二"_s), u"复制索引二"_s);
        QCOMPARE(treeFault(nodesOf(there)), QString());
        QList<DeletionLogEntry> log;
        QVERIFY(here.ReadDeletionLog(&log));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().names, (QStringList{u"甲"_s, u"乙"_s}));
    }

    // Two rooms filing at the same moment take turns under one lock: the
    // table stays the tree in pre-order, every examination once, under its
    // own month and year.
    void twoRoomsFilingAtOnce()
    {
        const QString address = freshRecords();
        constexpr int Each = 40;
        QList<QProcess *> rooms;
        for (const QString &room : {u"甲"_s, u"乙"_s}) {
            auto *process = new QProcess(this);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"FILING_ADDRESS"_s, address);
            environment.insert(u"FILING_ROOM"_s, room);
            environment.insert(u"FILING_COUNT"_s, QString::number(Each));
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            rooms.append(process);
        }
        for (QProcess *room : rooms)
            room->start(QCoreApplication::applicationFilePath(), {});
        for (QProcess *room : rooms) {
            QVERIFY(room->waitForFinished(300000));
            QCOMPARE(room->exitCode(), 0);
        }
        RecordEngine engine;
        QVERIFY(engine.Open(address, Alias));
        const QList<Node> nodes = nodesOf(engine);
        QCOMPARE(treeFault(nodes), QString());
        QCOMPARE(examinations(nodes), 2 * Each);
        QSet<QString> names;
        for (const Node &n : nodes) {
            if (isExaminationIcon(n.icon))
                names.insert(n.name.section(u'—', 1));
        }
        QCOMPARE(names.size(), 2 * Each);
    }

    // A statement the server refuses undoes its transaction: nothing after
    // it is taken, the commit says so, and the table is as it was.
    void refusedStatementEndsTheTransaction()
    {
        const QString address = freshRecords();
        RecordEngine engine;
        QVERIFY(engine.Open(address, Alias));
        QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2024, 5, 6), u"甲"_s)).ok);
        // A rule of the server's administrator, made after the open's check.
        QVERIFY(m_cluster->psql(databaseName(), u"ALTER TABLE records ADD CONSTRAINT known_sex CHECK (c13 < 3)"_s));
        QVERIFY(engine.BeginTransaction());
        QVERIFY(engine.AddBlankRecord());
        QVERIFY(!engine.Write(F::性别, 7));
        QCOMPARE(engine.lastFailure().sqlState, QByteArray("23514"));
        QVERIFY(!engine.Write(F::姓名, u"乙"_s));
        QVERIFY(!engine.Commit());
        QCOMPARE(engine.RecordCount(), 3);
        QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2024, 5, 7), u"乙"_s)).ok);
        QCOMPARE(treeFault(nodesOf(engine)), QString());
        QString left;
        QVERIFY(m_cluster->psql(databaseName(), u"SELECT count(*) FROM records WHERE c13 = 7"_s, &left));
        QCOMPARE(left.trimmed(), u"0"_s);
    }

    // The server's text holds no NUL character: it is left out of a value,
    // and what follows it is kept.
    void nulCharacterIsLeftOut()
    {
        const QString address = freshRecords();
        RecordEngine engine;
        QVERIFY(engine.Open(address, Alias));
        QVERIFY(engine.AddBlankRecord());
        QVERIFY(engine.Write(F::描述, QString(u"肝\0胆"_s)));
        QVERIFY(engine.Write(F::姓名, QString(u"张\0三"_s)));
        QCOMPARE(engine.Read(F::描述).toString(), u"肝胆"_s);
        QCOMPARE(engine.Read(F::姓名).toString(), u"张三"_s);
    }

    // A file's records append to a database on the server value by value,
    // memos and pictures with them, in one transaction.
    void fileAppendsToTheServer()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"room.edb"_s);
        RecordEngine engine;
        QVERIFY(CreateRecordDatabase(engine, file));
        QVERIFY(engine.Open(file, Alias));
        for (const QString &name : {u"甲"_s, u"乙"_s})
            QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2023, 2, 3), name)).ok);
        QVERIFY(engine.Close(Alias));
        QVERIFY(engine.Open(file, u"file"_s));
        const QString address = freshRecords();
        QVERIFY(engine.Open(address, Alias));
        QVERIFY2(engine.AppendFrom(u"file"_s), qPrintable(engine.lastError()));
        engine.CloseAll();
        QVERIFY(engine.Open(address, Alias));
        const QList<Node> nodes = nodesOf(engine);
        QCOMPARE(treeFault(nodes), QString());
        QCOMPARE(nodes.size(), 4);
        QVERIFY(engine.GoTo(4));
        QCOMPARE(engine.Read(F::姓名).toString(), u"乙"_s);
        QCOMPARE(engine.Read(F::描述).toString(), u"肝脏大小形态正常。"_s);
        QCOMPARE(engine.Read(F::图象).toByteArray(), QByteArray(2048, '\xd8'));
        QCOMPARE(engine.Read(F::地址标识).toInt(), 1);
    }

    // Until the window's every operation works on a server, the window
    // opens and makes files only.
    void windowOpensNoServerYet()
    {
        const QString address = freshRecords();
        RecordDatabaseSession session;
        QCOMPARE(session.open(address), RecordDatabaseSession::OpenResult::Failed);
        QVERIFY(!session.engine().IsOpen(RecordSchema::DatabaseAlias));
        QCOMPARE(session.create(freshDatabase()), RecordDatabaseSession::CreateResult::Failed);
    }

    // Last: the cluster is killed and started again.
    void serverGoneDuringFilingAndBack()
    {
        const QString address = freshRecords();
        RecordEngine engine;
        QVERIFY(engine.Open(address, Alias));
        QVERIFY(Filing::FileExamination(engine, entryOn(QDate(2024, 5, 6), u"甲"_s)).ok);
        QVERIFY(m_cluster->kill());
        const FilingResult lost = Filing::FileExamination(engine, entryOn(QDate(2024, 5, 7), u"乙"_s));
        QVERIFY(!lost.ok);
        QVERIFY2(FailureReason::of(lost.failure).startsWith(u"无法连接数据库服务器："_s),
                 qPrintable(FailureReason::of(lost.failure)));
        QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
        const FilingResult again = Filing::FileExamination(engine, entryOn(QDate(2024, 5, 7), u"乙"_s));
        QVERIFY2(again.ok, qPrintable(again.failure.detail));
        RecordEngine third;
        QVERIFY(third.Open(address, Alias));
        const QList<Node> nodes = nodesOf(third);
        QCOMPARE(treeFault(nodes), QString());
        QCOMPARE(examinations(nodes), 2);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("FILING_ADDRESS"))
        return fileExaminations(qEnvironmentVariable("FILING_ADDRESS"), qEnvironmentVariable("FILING_ROOM"),
                                qEnvironmentVariable("FILING_COUNT").toInt());
    QCoreApplication app(argc, argv);
    ServerStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ServerStoreTest.moc"
