// Entering the knowledge or help page: the help file is read and hashed, and
// the page is checked again and read through chmlib. Printed beside a floor
// measured in the same run: one read of the file's bytes and their MD5.
#include "BenchFigures.h"
#include "AtomicFile.h"
#include "CompiledHelp.h"
#include "HelpFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Bench::medianMs;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir run;
    // Written fresh into a temporary folder, so every figure starts from the carried bytes. The
    // folder is removed when run goes out of scope.
    const QString path = HelpFile::pathIn(run.path());
    const QByteArray carried = HelpFile::carriedBytes();
    if (!AtomicFile::write(path, carried))
        return 1;

    const int runs = 41;
    // Every timed result is added here so no call can be discarded. It is printed only as whether
    // it is positive.
    qsizetype sink = 0;
    const double floor = medianMs(runs, [&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            sink += QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).size();
    });
    // Timed on the intact file just written, so no run finds anything to repair.
    const double ensure = medianMs(runs, [&] { sink += int(HelpFile::EnsureHelpFile(path)); });
    // Constructed once, so each page run times open plus two reads, not the object's construction.
    CompiledHelp help;
    const double page = medianMs(runs, [&] {
        if (help.open(path) == CompiledHelp::Status::Ok) {
            sink += help.read(u"/软件使用.htm"_s).value_or(QByteArray()).size();
            sink += help.read(u"/images/diagnosis-page.png"_s).value_or(QByteArray()).size();
        }
    });
    const double write = medianMs(runs, [&] { sink += AtomicFile::write(path, carried); });
    // Each run overwrites byte 100 before the check, so every check meets a changed file. This row
    // is set against the plain atomic write timed just above.
    const double rewrite = medianMs(runs, [&] {
        QFile f(path);
        if (f.open(QIODevice::ReadWrite)) {
            f.seek(100);
            f.write("x");
        }
        // Closed before the check, so the altered byte has reached the file before EnsureHelpFile
        // reads it.
        f.close();
        sink += int(HelpFile::EnsureHelpFile(path));
    });

    std::printf("help: %.2f MiB help file (%lld)\n", double(carried.size()) / (1024 * 1024),
                static_cast<long long>(sink > 0));
    std::printf(
        "help: EnsureHelpFile, intact file (read + MD5)      median %7.3f ms | floor (read the file once and MD5 it) "
        "%.3f ms | ratio %.1fx (%d runs)\n",
        ensure, floor, ensure / floor, runs);
    std::printf("help: show a page with its picture (check + chmlib) median %7.3f ms | floor %.3f ms | ratio %.1fx\n",
                page, floor, page / floor);
    std::printf("help: EnsureHelpFile, one byte altered (rewrite)    median %7.3f ms | floor (atomic write of the "
                "bytes) %.3f ms | ratio %.1fx\n",
                rewrite, write, rewrite / write);
    return 0;
}
