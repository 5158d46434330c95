// The doctor's window at scale: how long each everyday action takes through
// the real main window and the longest time the window could not answer
// meanwhile (FreezeProbe), each beside its floor from the same run: login
// beside sqlite3 reading the tree's columns, searches beside an sqlite3 LIKE
// scan of the same fields, the worst of many filings, an export and the
// deletion of a month. A freeze over 100 ms is marked.
//
//   bench_freeze [EXAMINATIONS] [FILINGS] [PAUSE_MS]
//
// The sample (with its search index) is written once into $CHENGYING_BENCH_DATA
// or the temporary folder; the run works on a copy beside it.
#include "BenchFigures.h"
#include "BenchSample.h"
#include "BenchSql.h"
#include "BackupJob.h"
#include "BenchWindow.h"
#include "ExportController.h"
#include "FileDialogs.h"
#include "FreezeProbe.h"
#include "LocalZone.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "TabControl.h"
#include "WorkstationLook.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);
constexpr double FreezeLimitMs = 100;

class SilentMessages : public MessageBoxes {
public:
    void notify(QWidget *, const QString &, const QString &text, Icon) override { last = text; }
    bool ask(QWidget *, const QString &, const QString &) override { return true; }
    QString last;
};

class PresetFiles : public FileDialogs {
public:
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return answer; }
    QString answer;
};

void row(const QString &what, double ours, double floor)
{
    Bench::row(out, what, ours, floor, u"ms"_s, 50, 1);
}

void freezeRow(const QString &what, double longest)
{
    out << qSetFieldWidth(50) << Qt::left << u"   longest freeze, "_s + what << qSetFieldWidth(0)
        << QString::asprintf("%10.1f ms   limit %6.0f ms", longest, FreezeLimitMs)
        << (longest > FreezeLimitMs ? "   FROZEN" : "") << Qt::endl;
}

// Keeps the event loop running until `done` or a minute and a half.
bool runUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 90000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The sample with its index, written once: the index is built as the login
// would build it, but here, before anything is measured.
QString ensureIndexedSample(const QString &dir, int examinations)
{
    const QString path = QDir(dir).filePath(u"freeze-%1.edb"_s.arg(examinations));
    const QString older = QDir(dir).filePath(u"search-%1-older.edb"_s.arg(examinations));
    if (QFileInfo::exists(path) || !QFileInfo::exists(older))
        return QFileInfo::exists(path) ? path : Bench::ensureSample(out, dir, examinations);
    out << "building the search index of a copy of " << older << " ..." << Qt::endl;
    const QString made = path + u".new.edb"_s;
    QFile::remove(made);
    bool ok = QFile::copy(older, made);
    {
        RecordDatabaseSession session;
        ok = ok && session.open(made) == RecordDatabaseSession::OpenResult::Ready && session.buildSearchIndex();
        session.close();
    }
    QFile::remove(made + u".lock"_s);
    if (!ok || !QFile::rename(made, path)) {
        out << "cannot build the index" << Qt::endl;
        return {};
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    LocalZone::fixOnce();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyWorkstationLook(app);
    const int examinations = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    const int filings = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    // Between two filings the window is left to itself this long, as a doctor
    // spends minutes on each examination.
    const int pauseMs = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 300;
    const QString sample = ensureIndexedSample(Bench::sampleFolder(), examinations);
    if (sample.isEmpty())
        return 1;
    // A folder of the run's own beside the sample: the copy, its lock and the
    // login's backup go with it.
    QTemporaryDir workDir(QFileInfo(sample).absolutePath() + u"/freeze-run-XXXXXX"_s);
    const QString work = workDir.filePath(u"work.edb"_s);
    if (!workDir.isValid() || !QFile::copy(sample, work)) {
        out << "cannot copy " << sample << Qt::endl;
        return 1;
    }
    Bench::cliMs(work, u"SELECT count(*), sum(length(c12)) FROM records"_s); // warm the cache for both sides
    out << "the doctor's window on " << examinations << " examinations (" << QFileInfo(work).size() / (1024 * 1024)
        << " MB)" << Qt::endl;

    // The floors, while no window holds the file.
    const double loginFloor = Bench::cliMedianMs(
        3, work, u"SELECT rid, c1, c2, c3, c4, c5, c11, c16 FROM records ORDER BY c1"_s);
    struct Search {
        QString name, keyword;
        double floor = 0;
    };
    QList<Search> searches = {
        {u"王伟"_s, {}},
        {{}, u"正常"_s},
        {{}, u"大小形态正常，包膜光"_s},
        {{}, u"囊大小正常，包膜光整"_s},
    };
    for (Search &s : searches)
        s.floor = Bench::cliMedianMs(3, work, s.name.isEmpty() ? Bench::keywordScan(s.keyword)
                                                               : u"SELECT rid FROM records WHERE c12 LIKE '%"_s +
                                                                     s.name + u"%'"_s);
    const QDate last = QDate::fromString(
        Bench::cliText(work, u"SELECT substr(max(c24), 1, 10) FROM records"_s).trimmed(), Qt::ISODate);
    const QDate first = QDate::fromString(
        Bench::cliText(work, u"SELECT substr(c24, 1, 10) FROM records ORDER BY c24 DESC LIMIT 1 OFFSET 99999"_s)
            .trimmed(),
        Qt::ISODate);

    QTemporaryDir run, desktop, documents;
    Bench::FreezeProbe probe;
    auto messages = std::make_shared<SilentMessages>();
    auto files = std::make_shared<PresetFiles>();
    MainWindowServices services;
    services.messages = messages;
    services.files = files;
    services.desktopFolder = desktop.path();
    services.documentsFolder = documents.path();
    services.programFileName = u"chengying"_s;
    if (!Bench::writeSettings(run.path(), work))
        return 1;

    // Login: from 确定 to the tree shown, beside sqlite3 reading the tree's columns.
    MainWindow window(run.path(), services);
    window.show();
    QCoreApplication::processEvents();
    probe.reset();
    const double loginMs = Bench::timeMs([&] {
        window.findChild<QPushButton *>(u"确定登录按钮"_s)->click();
        runUntil([&] { return window.values().LoggedIn && window.recordTree()->tree().size() > 0; });
    });
    QCoreApplication::processEvents();
    row(u"login: 确定 -> the tree shown"_s, loginMs, loginFloor);
    freezeRow(u"login"_s, probe.longestMs());
    runUntil([&] { return !window.database().engine().SearchIndexChecking(); });
    // The day's backup started at login copies the file meanwhile.
    probe.reset();
    const double backupMs = Bench::timeMs([&] {
        runUntil([&] {
            BackupJob *job = window.database().backup();
            return !job || !job->isRunning();
        });
    });
    QCoreApplication::processEvents();
    out << qSetFieldWidth(50) << Qt::left << u"the login's backup, done after"_s << qSetFieldWidth(0)
        << QString::asprintf("%10.1f ms more", backupMs) << Qt::endl;
    freezeRow(u"backup"_s, probe.longestMs());

    // Searches, each until 搜索 is back.
    window.tabs()->setCurrentIndex(2);
    auto *button = window.findChild<QPushButton *>(u"搜索按钮"_s);
    for (const Search &s : searches) {
        window.findChild<QLineEdit *>(u"搜姓名编辑框"_s)->setText(s.name);
        window.findChild<QLineEdit *>(u"关键字编辑框"_s)->setText(s.keyword);
        probe.reset();
        const double ms = Bench::timeMs([&] {
            button->click();
            runUntil([&] { return button->text() == u"搜索"_s; });
        });
        QCoreApplication::processEvents();
        row(u"search "_s + (s.name.isEmpty() ? u"keyword "_s + s.keyword : u"name "_s + s.name), ms, s.floor);
        freezeRow(u"search"_s, probe.longestMs());
    }

    // Filings through the diagnosis page, one after another as the day goes.
    window.tabs()->setCurrentIndex(1);
    std::vector<double> filingMs;
    probe.reset();
    for (int i = 0; i < filings; ++i) {
        window.findChild<QPushButton *>(u"新建按钮"_s)->click();
        window.findChild<QLineEdit *>(u"姓名编辑框"_s)->setText(u"测试病人"_s + QString::number(i));
        window.findChild<QLineEdit *>(u"年龄编辑框"_s)->setText(u"35"_s);
        window.findChild<QComboBox *>(u"送检科室组合框"_s)->setEditText(u"内科"_s);
        filingMs.push_back(Bench::timeMs([&] {
            window.findChild<QPushButton *>(u"记录备案按钮"_s)->click();
        }));
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < pauseMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double filingFreeze = probe.longestMs();
    const auto slowest = std::max_element(filingMs.begin(), filingMs.end());
    out << qSetFieldWidth(50) << Qt::left << u"filing: %1 filings %2 ms apart, median"_s.arg(filings).arg(pauseMs) << qSetFieldWidth(0)
        << QString::asprintf("%10.1f ms   slowest %.1f ms (#%d)", Bench::median(filingMs), *slowest,
                             int(slowest - filingMs.begin()) + 1)
        << Qt::endl;
    freezeRow(u"filing"_s, filingFreeze);
    QStringList slow;
    for (size_t i = 0; i < filingMs.size(); ++i)
        if (filingMs[i] > FreezeLimitMs)
            slow << u"#%1 %2 ms"_s.arg(i + 1).arg(filingMs[i], 0, 'f', 0);
    if (!slow.isEmpty())
        out << "   filings over the limit: " << slow.join(u", "_s) << Qt::endl;

    // Export of the newest 100,000 examinations (or all of a smaller sample).
    window.tabs()->setCurrentIndex(2);
    window.findChild<QDateEdit *>(u"时间段日期框1"_s)->setDate(first.isValid() ? first : QDate(1900, 1, 1));
    window.findChild<QDateEdit *>(u"时间段日期框2"_s)->setDate(last);
    window.findChild<QComboBox *>(u"导出科组合框"_s)->setEditText(u"所有科"_s);
    files->answer = QDir(documents.path()).filePath(u"导出.xlsx"_s);
    probe.reset();
    const double exportMs = Bench::timeMs([&] {
        window.findChild<QPushButton *>(u"导出全员按钮"_s)->click();
        runUntil([&] { return !window.exporter()->isRunning(); });
    });
    QCoreApplication::processEvents();
    out << qSetFieldWidth(50) << Qt::left << u"export from %1 (%2 MB)"_s.arg(first.toString(Qt::ISODate))
                                                  .arg(QFileInfo(files->answer).size() / (1024 * 1024))
        << qSetFieldWidth(0) << QString::asprintf("%10.1f ms", exportMs) << Qt::endl;
    freezeRow(u"export"_s, probe.longestMs());

    // Deleting the first month of the tree, with the renumbering after it.
    const RecordTreeIndex &tree = window.recordTree()->tree();
    static const QRegularExpression month(u"^\\d+月$"_s);
    int node = 0;
    while (node < tree.size() && !month.match(tree.text(node)).hasMatch())
        ++node;
    if (node < tree.size()) {
        probe.reset();
        const double deleteMs = Bench::timeMs([&] {
            window.records()->selectNode(node);
            window.findChild<QMenu *>(u"树形框右键"_s)->findChild<QAction *>(u"删除此月全部记录"_s)->trigger();
            QCoreApplication::processEvents();
        });
        QCoreApplication::processEvents();
        out << qSetFieldWidth(50) << Qt::left << u"delete the month "_s + tree.text(node) << qSetFieldWidth(0)
            << QString::asprintf("%10.1f ms", deleteMs) << Qt::endl;
        freezeRow(u"deletion"_s, probe.longestMs());
    }
    out << "   (" << messages->last << ")" << Qt::endl;
    window.close();
    return 0;
}
