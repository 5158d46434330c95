// Writes a sample record database: make_sample_records PATH EXAMINATIONS [SEED]
#include "SampleRecords.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    bool ok = false;
    // EXAMINATIONS must be present and parse as an integer of zero or more; otherwise the usage is
    // printed and the exit code is 2.
    const int n = args.size() >= 3 ? args.at(2).toInt(&ok) : 0;
    if (!ok || n < 0) {
        err << "usage: make_sample_records PATH EXAMINATIONS [SEED]\n";
        return 2;
    }
    // SEED defaults to 1 when it is absent, and a SEED that does not parse becomes 0.
    const quint32 seed = args.size() >= 4 ? args.at(3).toUInt() : 1;
    QString error;
    if (!SampleRecords::write(args.at(1), n, seed, &error)) {
        err << "failed: " << error << '\n';
        return 1;
    }
    return 0;
}
