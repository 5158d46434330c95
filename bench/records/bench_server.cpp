// The record store on a PostgreSQL server (a private cluster started here)
// beside its floors on the same database in the same run: the login's tree
// beside psql reading the tree's columns by COPY, filing beside the same rows
// written by plain SQL, and both beside the same work on the sample file.
#include "BenchFigures.h"
#include "BenchSample.h"
#include "Filing.h"
#include "PgConnection.h"
#include "PostgresCluster.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordTreeIndex.h"
#include "ServerAddress.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// One stream for every line this program prints: the result rows from row(), the progress lines in
// benchSize and the messages in main.
QTextStream out(stdout);

void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    // Pads the label to 44 columns and prints both figures with two decimals; Bench::row prints a
    // ratio of 0 when the floor is not above zero.
    Bench::row(out, what, ours, floor, unit, 44, 2);
}

ExaminationEntry entry(int i)
{
    // The name and the address carry i, so each of the 50 filings gets different text. The sex
    // text alternates with the parity of i. The picture is always 2048 bytes. The time is today at
    // 9:30, so stored values differ from one day to the next.
    ExaminationEntry e;
    e.name = u"测试%1"_s.arg(i);
    e.sexText = i % 2 ? u"男"_s : u"女"_s;
    e.age = u"45"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"住院号"_s;
    e.address = u"A%1"_s.arg(i);
    e.findings = u"肝脏大小形态正常，包膜光滑，实质回声均匀。胆囊大小正常，壁光滑。"_s;
    e.impression = u"1.肝、胆未见明显异常。"_s;
    e.time = QDateTime(QDate::currentDate(), QTime(9, 30));
    e.department = u"内科"_s;
    e.picture = QByteArray(2048, '\xd8');
    return e;
}

// psql reading the tree's four columns of every record by COPY.
double copyFloorMs(PostgresCluster &cluster, const QString &database)
{
    // The clock runs from starting psql to its exit, so the floor includes process start and
    // connection. Output goes to the null device, so only producing the rows is counted.
    return Bench::timeMs([&] {
        QProcess psql;
        psql.setProcessEnvironment(cluster.clientEnvironment());
        psql.setStandardOutputFile(QProcess::nullDevice());
        psql.start(PostgresCluster::binaryFolder() + u"/psql"_s,
                   {u"-X"_s, u"-q"_s, u"-h"_s, cluster.host(), u"-p"_s, QString::number(cluster.port()), u"-U"_s,
                    cluster.user(), u"-d"_s, database, u"-c"_s,
                    u"COPY (SELECT rid, c3, c11, c4, c5 FROM records ORDER BY rid) TO STDOUT"_s});
        // A timeout of -1 waits as long as psql runs.
        psql.waitForFinished(-1);
    });
}

// One examination as plain SQL: its record and its memo and picture rows in
// one transaction, numbered from the largest row id and serial number (two
// index lookups).
double plainFilingMs(PgConnection &connection, int i)
{
    // The entry is built outside the timed lambda, so only the SQL round trips are measured.
    const ExaminationEntry e = entry(i);
    return Bench::timeMs([&] {
        PgResult next;
        connection.exec("BEGIN");
        // Both next numbers come from one statement, and coalesce makes an empty table start at 1.
        // For example, with rid up to 100 and c1 up to 57, this yields 101 and 58.
        connection.exec("SELECT coalesce(max(rid), 0) + 1, coalesce(max(c1), 0) + 1 FROM records", {}, &next);
        const qint64 rid = next.integer(0, 0);
        connection.exec("INSERT INTO records(rid, c1, c2, c3, c4, c5, c11, c12, c13, c17, c24) "
                        "VALUES($1, $2, $3, 1, 0, 1, $4, $5, 1, $6, $7)",
                        QList<QVariant>{rid, next.integer(0, 1), rid - 1, QString(u"1—"_s + e.name), e.name,
                                        e.address, e.time.toString(Qt::ISODateWithMs)});
        connection.exec("INSERT INTO large_19(rid, v) VALUES($1, $2)", {rid, e.findings});
        connection.exec("INSERT INTO large_20(rid, v) VALUES($1, $2)", {rid, e.impression});
        connection.exec("INSERT INTO large_25(rid, v) VALUES($1, $2)", {rid, e.picture});
        connection.exec("COMMIT");
    });
}

void benchSize(PostgresCluster &cluster, int examinations)
{
    // An existing sample in the folder is reused. An empty path means it could not be written, and
    // this size is skipped.
    const QString sample = Bench::ensureSample(out, Bench::sampleFolder(), examinations);
    if (sample.isEmpty())
        return;
    const QString database = u"records%1"_s.arg(examinations);
    // Each size gets its own database named after the count, for example records10000.
    cluster.createDatabase(database);
    const QString address = cluster.address(database);
    RecordEngine engine;
    CreateRecordDatabase(engine, address);
    engine.Open(sample, u"sample"_s);
    engine.Open(address, RecordSchema::DatabaseAlias);
    // Only the copy from the sample alias into the server alias is timed; creating the schema and
    // opening both databases are not.
    const double import = Bench::timeMs([&] { engine.AppendFrom(u"sample"_s); });
    const int records = engine.RecordCount();
    engine.CloseAll();
    // Refreshes the planner statistics after the bulk load, before any read is timed.
    cluster.psql(database, u"VACUUM ANALYZE"_s);
    out << Qt::endl << "== " << examinations << " examinations (" << records << " records) on the server" << Qt::endl;
    // For example, 60000 records appended in 3000 ms print as 20000 records/s.
    out << QString::asprintf("%-44s%10.0f ms  (%.0f records/s)", "appended from the sample file", import,
                             records / (import / 1000))
        << Qt::endl;

    std::vector<double> logins, floors, fileLogins;
    // Each of the five rounds takes the floor, the server login and the file login in turn, and
    // each series is reduced to its median.
    for (int run = 0; run < 5; ++run) {
        floors.push_back(copyFloorMs(cluster, database));
        logins.push_back(Bench::timeMs([&] {
            // Each login builds a fresh engine, so nothing opened by the import engine is reused.
            RecordEngine e;
            e.Open(address, RecordSchema::DatabaseAlias);
            BuildRecordTree(e);
        }));
        fileLogins.push_back(Bench::timeMs([&] {
            RecordEngine e;
            e.Open(sample, RecordSchema::DatabaseAlias);
            BuildRecordTree(e);
        }));
    }
    row(u"login: open + tree on the server"_s, Bench::median(logins), Bench::median(floors));
    row(u"login: open + tree on the file"_s, Bench::median(fileLogins), Bench::median(floors));

    // CloseAll closed it after the import, so the filings reopen the server database.
    engine.Open(address, RecordSchema::DatabaseAlias);
    std::vector<double> filings;
    for (int i = 0; i < 50; ++i)
        filings.push_back(Bench::timeMs([&] { Filing::FileExamination(engine, entry(i)); }));
    engine.CloseAll();
    PgConnection connection;
    connection.open(*ServerAddress::parse(address));
    std::vector<double> plain;
    for (int i = 0; i < 50; ++i)
        plain.push_back(plainFilingMs(connection, i));
    row(u"filing an examination (median of 50)"_s, Bench::median(filings), Bench::median(plain));
    // The slowest of each series of 50, compared side by side.
    row(u"filing, the slowest of 50"_s, *std::max_element(filings.begin(), filings.end()),
        *std::max_element(plain.begin(), plain.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    // mid(1) skips the program name. Every remaining argument must be an integer of at least 1,
    // otherwise the usage line is printed and the exit status is 2.
    for (const QString &arg : app.arguments().mid(1)) {
        bool ok = false;
        const int n = arg.toInt(&ok);
        if (!ok || n < 1) {
            out << "usage: bench_server [EXAMINATIONS ...]" << Qt::endl;
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {10000, 50000};
    // Without PostgreSQL binaries the program prints why and exits with 0 instead of an error
    // status.
    if (PostgresCluster::binaryFolder().isEmpty()) {
        out << PostgresCluster::missingMessage() << Qt::endl;
        return 0;
    }
    PostgresCluster cluster;
    if (!cluster.start()) {
        out << cluster.error() << Qt::endl;
        return 1;
    }
    // Set in this process's environment, so clients started from here inherit the cluster's
    // password.
    qputenv("PGPASSWORD", cluster.password().toUtf8());
    out << "record store on a PostgreSQL server (a private cluster; samples in " << Bench::sampleFolder() << ")"
        << Qt::endl;
    for (const int n : sizes)
        benchSize(cluster, n);
    return 0;
}
