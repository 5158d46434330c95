// Reading the start-up settings from a settings file of 15 MiB (a department
// list grown out of hand), beside a floor measured in the same run: one read
// of the file's bytes.
#include "BenchFigures.h"
#include "AtomicFile.h"
#include "Gbk.h"
#include "SettingsStore.h"
#include "StartupSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Bench::medianMs;

QByteArray largeSettings()
{
    QString head = u"[set]\nztdx=12\nbgdbt=某医院超声影像报告单\nbgdzz=1\njtqzb=100\n[jcys]\njcysxm=张三§李四§\n"
                   u"dlmm=0123456789abcdef\n[sjk]\nsjkdz=/data/超声库.edb\n[sjks]\n"_s;
    QByteArray bytes = Gbk::encode(head.replace(u"\n"_s, u"\r\n"_s));
    for (int i = 0; bytes.size() < 15 * 1024 * 1024; ++i)
        bytes += Gbk::encode(u"第%1临床科室=王医生§李医生§\r\n"_s.arg(i));
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir run;
    const QString path = QDir(run.path()).filePath(u"set.dll"_s);
    const QByteArray bytes = largeSettings();
    if (!AtomicFile::write(path, bytes))
        return 1;
    // Until a file's times are 2 s old its bytes are compared on every read;
    // a start-up normally finds an older file.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    const int runs = 7;
    qsizetype departments = 0;
    const double floor = medianMs(runs, [&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            departments += f.readAll().size() > 0;
    });
    const double first = medianMs(runs, [&] {
        const SettingsStore store(run.path());
        departments = StartupSettings::read(store).departments.size();
    });
    const SettingsStore kept(run.path());
    StartupSettings::read(kept);
    const double again = medianMs(runs, [&] { StartupSettings::read(kept); });
    const double oneKey = medianMs(runs, [&] { kept.read(SettingKeys::LoginPassword); });
    // Another program rewrote the file with the same bytes just before.
    const double rewritten = medianMs(runs, [&] {
        AtomicFile::write(path, bytes);
        StartupSettings::read(kept);
    });
    const double rewriteOnly = medianMs(runs, [&] { AtomicFile::write(path, bytes); });

    std::printf("settings: %.1f MiB file, %lld departments\n", double(bytes.size()) / (1024 * 1024),
                static_cast<long long>(departments));
    std::printf("settings: start-up read, new store (one parse)        median %8.2f ms | floor (read the file's "
                "bytes once) %.2f ms | ratio %.1fx (%d runs)\n",
                first, floor, first / floor, runs);
    std::printf("settings: start-up read again, file unchanged         median %8.3f ms | floor %.2f ms | ratio "
                "%.3fx\n",
                again, floor, again / floor);
    std::printf("settings: one key, file unchanged (one stat)          median %8.3f ms | floor %.2f ms | ratio "
                "%.4fx\n",
                oneKey, floor, oneKey / floor);
    std::printf("settings: start-up read after a same-bytes rewrite    median %8.2f ms | floor %.2f ms + rewrite "
                "%.2f ms\n",
                rewritten, floor, rewriteOnly);
    return 0;
}
