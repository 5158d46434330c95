// Backing up a record database of 200,000 examinations (copy, read-only
// check, rename) beside cp of the same file in the same run, and how long the
// window's thread stalls while a doctor types in the form during the backup
// that a login starts, beside the same typing with no backup running.
#include "AtomicFile.h"
#include "BackupJob.h"
#include "BenchFigures.h"
#include "BenchSample.h"
#include "BenchWindow.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "RecordBackup.h"
#include "RecordDatabaseSession.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "SampleRecords.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Bench::median;
using Bench::percentile;
using Bench::timeMs;

QString ensureSample(const QString &dir, int examinations)
{
    return Bench::ensureSample(out, dir, examinations);
}

void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    Bench::row(out, what, ours, floor, unit, 58, 2);
}

struct Typing {
    std::vector<double> gaps; // between timer ticks, ms
    std::vector<double> keys; // handling one key press, ms
};

// Types into the name box every 4 ms until `done` says stop; records how late
// each tick came and how long each key took.
Typing typeUntil(QLineEdit *box, const std::function<bool()> &done)
{
    Typing t;
    QTimer timer;
    timer.setInterval(4);
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    int n = 0;
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        t.gaps.push_back(double(now - last) / 1e6);
        const char c = char('a' + n++ % 26);
        t.keys.push_back(timeMs([&] { QTest::keyClick(box, c); }));
        if (box->text().size() > 20)
            box->clear();
        last = clock.nsecsElapsed();
        if (done())
            loop.quit();
    });
    timer.start();
    loop.exec();
    return t;
}

void stallRows(const QString &what, const Typing &during, const Typing &idle)
{
    row(what + u": median tick gap"_s, median(during.gaps), median(idle.gaps));
    row(what + u": 99th percentile tick gap"_s, percentile(during.gaps, 0.99), percentile(idle.gaps, 0.99));
    row(what + u": longest tick gap"_s, percentile(during.gaps, 1.0), percentile(idle.gaps, 1.0));
    row(what + u": longest key press"_s, percentile(during.keys, 1.0), percentile(idle.keys, 1.0));
    const auto over16 = [](const Typing &t) {
        return double(std::count_if(t.gaps.begin(), t.gaps.end(), [](double g) { return g > 16.0; }));
    };
    row(what + u": tick gaps over 16 ms"_s, over16(during), over16(idle), u"  "_s);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int examinations = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200'000;
    const QString dir = Bench::sampleFolder();
    const QString db = ensureSample(dir, examinations);
    if (db.isEmpty())
        return 1;
    const QString folder = RecordBackup::folderFor(db, {});
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    out << examinations << " examinations, " << QFileInfo(db).size() / (1024 * 1024) << " MiB" << Qt::endl;

    // Floors: cp of the same file into the same folder, and cp followed by an
    // fsync of the copy, as a backup syncs its copy before renaming it.
    const QString cpTarget = QDir(folder).filePath(u"cp-copy.edb"_s);
    std::vector<double> cp, cpSync, backup, copyPart;
    // "typing" as second argument measures only the typing.
    const int Runs = argc > 2 && QByteArray(argv[2]) == "typing" ? 0 : 3;
    for (int i = 0; i < Runs; ++i) {
        cp.push_back(timeMs([&] { QProcess::execute(u"cp"_s, {db, cpTarget}); }));
        QFile::remove(cpTarget);
        cpSync.push_back(timeMs([&] {
            QProcess::execute(u"cp"_s, {db, cpTarget});
            AtomicFile::syncToDisk(cpTarget);
        }));
        QFile::remove(cpTarget);
    }
    {
        RecordEngine engine;
        if (!engine.Open(db, RecordSchema::DatabaseAlias, true)) {
            out << "cannot open " << db << Qt::endl;
            return 1;
        }
        sqlite3 *connection = engine.Connection(RecordSchema::DatabaseAlias);
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer t;
            double copied = 0;
            RecordBackup::Hooks hooks;
            hooks.beforeCheck = [&](const QString &) { copied = double(t.nsecsElapsed()) / 1e6; };
            t.start();
            RecordBackup::Snapshot snapshot;
            RecordBackup::takeSnapshot(connection, &snapshot);
            const RecordBackup::Result r =
                RecordBackup::backUp(connection, snapshot, {db, folder, true, QDate(2026, 12, 1 + i)}, hooks);
            backup.push_back(double(t.nsecsElapsed()) / 1e6);
            copyPart.push_back(copied);
            if (r.outcome != RecordBackup::Outcome::Done) {
                out << "backup failed: " << r.reason << Qt::endl;
                return 1;
            }
        }
    }
    if (Runs > 0) {
        row(u"backup (copy, check, rename), median of 3"_s, median(backup), median(cp));
        row(u"  the same beside cp + fsync"_s, median(backup), median(cpSync));
        row(u"  of which the copy (online backup)"_s, median(copyPart), median(cp));
        // The check reads the copy while its fsync runs beside it.
        row(u"  of which the check (integrity, count, max) and fsync"_s, median(backup) - median(copyPart),
            median(cpSync) - median(cp));
        out << "  (floor of the check row: the fsync of cp + fsync alone)" << Qt::endl;
    }

    // Typing during the backup a login starts, on the real window.
    QDir(folder).removeRecursively();
    QTemporaryDir run;
    const std::unique_ptr<MainWindow> logged = Bench::loggedInWindow(run.path(), db, run.path(), run.path());
    BackupJob *job = logged ? logged->database().backup() : nullptr;
    if (!job || !job->isRunning()) {
        out << "the login started no backup" << Qt::endl;
        return 1;
    }
    MainWindow &window = *logged;
    auto *name = window.findChild<QLineEdit *>(u"姓名编辑框"_s);
    QElapsedTimer during;
    during.start();
    const Typing busy = typeUntil(name, [job] { return !job->isRunning(); });
    const qint64 duration = during.elapsed();
    // Floors: the same typing alone, and beside a thread that only computes
    // for as long, which shows what sharing the processor costs by itself.
    QElapsedTimer idleTime;
    idleTime.start();
    const Typing idle = typeUntil(name, [&] { return idleTime.elapsed() >= duration; });
    std::atomic_bool stop = false;
    std::thread burner([&stop] {
        volatile quint64 x = 0;
        while (!stop)
            x = x + 1;
    });
    QElapsedTimer burnTime;
    burnTime.start();
    const Typing beside = typeUntil(name, [&] { return burnTime.elapsed() >= duration; });
    stop = true;
    burner.join();
    out << "typing during the login's backup (" << duration << " ms, " << busy.gaps.size() << " keys)" << Qt::endl;
    stallRows(u"typing (floor: typing alone)"_s, busy, idle);
    stallRows(u"typing (floor: beside a computing thread)"_s, busy, beside);
    QDir(folder).removeRecursively();
    return 0;
}
