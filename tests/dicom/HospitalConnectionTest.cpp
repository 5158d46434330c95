// The hospital connection through the real main window against DCMTK's own
// peers on the loopback interface: the worklist filling the form, filing
// sending the report and the pictures to the archive, a queue that waits for
// an archive that is down, 测试连接, and servers that are down, silent or
// send bad answers.
#include "ArchiveSender.h"
#include "Button.h"
#include "CaptureController.h"
#include "DicomPeers.h"
#include "DicomText.h"
#include "HostilePeer.h"
#include "HintLine.h"
#include "HospitalConnection.h"
#include "LoginController.h"
#include "MainWindow.h"
#include "PictureListController.h"
#include "ProcessValues.h"
#include "RecordSchema.h"
#include "SendStatus.h"
#include "StudyObjects.h"
#include "SendQueue.h"
#include "TestSupport.h"
#include "WindowFixture.h"
#include "WorklistController.h"
#include "WorklistWindow.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QMouseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::named;

namespace {

// Waits that are bounded well past the workstation's own timeouts.
constexpr int AnswerWait = 20000;

// Study Instance UIDs of the two worklist entries that the archive tests file. Those tests look
// for the same values in what storescp receives.
const auto StudyUidUtf8 = u"1.2.826.0.1.3680043.9.7133.1.1"_s;
const auto StudyUidGb = u"1.2.826.0.1.3680043.9.7133.1.2"_s;

// Returns DCMTK dump text for a Scheduled Procedure Step Sequence holding one item: modality, date
// as yyyyMMdd, and time as given (HHmmss in the callers). The fffe,e000, e00d and e0dd lines open
// the item, close it and close the sequence for dump2dcm.
QString scheduledStep(const QString &modality, const QDate &date, const QString &time)
{
    return u"(0040,0100) SQ\n(fffe,e000) -\n(0008,0060) CS [%1]\n(0040,0001) AE [US1]\n"
           u"(0040,0002) DA [%2]\n(0040,0003) TM [%3]\n(0040,0006) PN [Doc]\n(0040,0007) LO [Step]\n"
           u"(0040,0009) SH [SPS1]\n(fffe,e00d) -\n(fffe,e0dd) -\n"_s.arg(modality, date.toString(u"yyyyMMdd"_s), time);
}

// Dump text for the patient and request attributes of one worklist file. Placeholders follow the
// arg() call's order, not the parameter order: birth is %3 and sex is %4. The accession fills both
// %7 places, so the Patient ID is P plus the accession; ACC002 gives PACC002.
QString patient(const QString &charset, const QString &name, const QString &sex, const QDate &birth,
                const QString &department, const QString &doctor, const QString &accession, const QString &procedure,
                const QString &uid)
{
    return u"(0008,0005) CS [%1]\n(0010,0010) PN [%2]\n(0010,0020) LO [P%7]\n(0010,0030) DA [%3]\n"
           u"(0010,0040) CS [%4]\n(0032,1033) LO [%5]\n(0008,0090) PN [%6]\n(0008,0050) SH [%7]\n"
           u"(0032,1060) LO [%8]\n(0020,000d) UI [%9]\n(0040,1001) SH [RP1]\n"_s.arg(
               charset, name, birth.toString(u"yyyyMMdd"_s), sex, department, doctor, accession, procedure, uid);
}

// The helper processes (chengying-dicom) this test process has running.
int helperChildren()
{
    // Counts entries under /proc whose command name starts with the helper's name, whose parent is
    // this process, and which are not zombies.
    int n = 0;
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name sits in parentheses and may contain spaces or ')'. So the line is cut
        // at the last ')', and the fields are split only after it.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || !line.mid(0, close).contains("(chengying-dicom"))
            continue;
        // After ") " the first field is the process state and the second the parent pid. State Z
        // marks a child that has exited but not yet been reaped, so it is not counted.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == ::getpid() && fields.at(0) != "Z")
            ++n;
    }
    return n;
}

// Reads a received DICOM file's text value (as UTF-8).
QString tag(DcmDataset *ds, const DcmTagKey &key)
{
    OFString value;
    // A missing element leaves value empty, so tag() returns an empty QString. Multi-valued
    // elements come back as one string with backslashes between values.
    ds->findAndGetOFStringArray(key, value);
    return QString::fromUtf8(value.c_str());
}

} // namespace

// One worklist server serves every test: initTestCase() writes its files and starts it once.
// init() and cleanup() give each test a fresh WindowFixture in m_f, and some tests replace or
// reset m_f themselves.
class HospitalConnectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_worklistFolder;
    DicomPeers::Peer m_worklist;
    // Read once, so every worklist file and every expectation uses the same day.
    QDate m_today;
    std::unique_ptr<WindowFixture> m_f;

    // Builds the [dicom] section. A port of 0 or less leaves that server's keys out entirely,
    // which is how tests switch the worklist or the archive off. Both server rows point at the
    // loopback host and set their switch key to 1.
    QString dicomSettings(int worklistPort, int archivePort, const QString &worklistAe = u"WLM"_s) const
    {
        QString s = u"[dicom]\nbjae=US_ROOM1\n"_s;
        if (worklistPort > 0)
            s += u"gzlbae=%1\ngzlbzj=127.0.0.1\ngzlbdk=%2\ngzlbqy=1\n"_s.arg(worklistAe).arg(worklistPort);
        if (archivePort > 0)
            s += u"gdae=ARCHIVE\ngdzj=127.0.0.1\ngddk=%1\ngdqy=1\n"_s.arg(archivePort);
        return s;
    }
    // A logged-in window on the database `db` (made when missing) with video from the test source.
    MainWindow &openLoggedIn(const QString &db, const QString &settings)
    {
        // An existing database is reused as it stands, which lets downArchiveQueuesUntilStartUp
        // keep its queue across two windows.
        if (!QFileInfo::exists(db)) {
            RecordEngine engine;
            if (!CreateRecordDatabase(engine, db))
                qFatal("cannot create the database");
        }
        // The settings always name the test video source and the database before the caller's own
        // sections.
        TestSupport::writeSettings(m_f->runDir.path(),
                                   u"[set]\nspy=videotestsrc pattern=smpte is-live=true\n[sjk]\nsjkdz="_s + db +
                                       u"\n"_s + settings);
        MainWindow &w = m_f->open();
        if (!WindowFixture::logIn(w))
            qFatal("login failed");
        return w;
    }
    QString database() const { return m_f->documents.filePath(u"records.edb"_s); }
    WorklistController *worklist(MainWindow &w) { return w.hospital()->worklist(); }
    ArchiveSender *sender(MainWindow &w) { return w.hospital()->sender(); }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &m : std::as_const(m_f->messages->shown))
            texts << m.text;
        return texts;
    }
    // Opens the worklist and waits for its answer.
    QTableWidget *queryWorklist(MainWindow &w, int wait = AnswerWait)
    {
        // Returns nullptr if no worklist window opens, or if the refresh button stays disabled
        // past wait. The button being enabled again is taken as the sign that the query has ended,
        // successfully or not.
        named<Button>(&w, u"工作列表按钮"_s)->click();
        WorklistWindow *window = worklist(w)->window();
        if (!window)
            return nullptr;
        auto *refresh = window->findChild<QPushButton *>(u"工作列表刷新按钮"_s);
        if (!QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, wait))
            return nullptr;
        return window->table();
    }
    int rowOf(QTableWidget *table, const QString &name)
    {
        // Column 1 holds the name. An empty name matches the first row whose name could not be
        // read; -1 means no match.
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 1)->text() == name)
                return r;
        return -1;
    }
    void choose(QTableWidget *table, int row)
    {
        const QPoint cell = table->visualItemRect(table->item(row, 1)).center();
        // The view takes a double click only on the row its press went to.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    }
    // Grabs one picture from the test source and waits until its file is written.
    QString grab(MainWindow &w)
    {
        // Grabbing needs an active window and running video; if either wait fails, an empty path
        // is returned.
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            return {};
        CaptureController *capture = w.capture();
        if (!QTest::qWaitFor([capture] { return capture->VideoRunning(); }, 15000))
            return {};
        named<QPushButton>(&w, u"采集图像按钮"_s)->click();
        const QStringList &paths = w.pictures()->CapturedImagePaths();
        if (paths.isEmpty())
            return {};
        const QString path = paths.last();
        // The path is returned only once QImage can load the file, so callers never receive a
        // half-written picture.
        return QTest::qWaitFor([&path] { return !QImage(path).isNull(); }, 10000) ? path : QString();
    }
    void fileAndWaitForSender(MainWindow &w)
    {
        // Filing is confirmed by the button's new text. The wait then lasts until the sender is
        // idle, so any send the filing started has finished or given up before the caller looks at
        // the queue.
        named<QPushButton>(&w, u"记录备案按钮"_s)->click();
        QCOMPARE(named<QPushButton>(&w, u"记录备案按钮"_s)->text(), u"记录成功！"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sender(w)->busy(), AnswerWait);
    }
    // Files that DCMTK cannot load, such as one still being written, are left out, so the polling
    // count checks retry until every file is complete. Sorting by name keeps the order the same
    // between calls.
    static std::vector<std::unique_ptr<DcmFileFormat>> received(const QString &folder)
    {
        std::vector<std::unique_ptr<DcmFileFormat>> files;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
            auto file = std::make_unique<DcmFileFormat>();
            if (file->loadFile(info.filePath().toLocal8Bit().constData()).good())
                files.push_back(std::move(file));
        }
        return files;
    }
    static int queued(MainWindow &w)
    {
        // Counts only jobs still waiting; refusalsEndAsFailed shows that failed jobs drop out of
        // this count.
        return SendQueue::waitingJobs(w.database().engine(), RecordSchema::DatabaseAlias);
    }

private slots:
    void initTestCase()
    {
        m_today = QDate::currentDate();
        QVERIFY(m_worklistFolder.isValid());
        // WLM and BAD are the AE titles the server answers for, one subfolder each. The bad
        // answers sit under BAD so that only badAnswersSkipFields queries them.
        const QString wlm = m_worklistFolder.filePath(u"WLM"_s);
        const QString bad = m_worklistFolder.filePath(u"BAD"_s);
        QVERIFY(QDir().mkpath(wlm) && QDir().mkpath(bad));
        // wlmscpfs expects a lockfile in each AE folder it serves.
        for (const QString &folder : {wlm, bad}) {
            QFile lock(folder + u"/lockfile"_s);
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        // step (today, modality US, 08:30) is reused by the bad entries below.
        const QString step = scheduledStep(u"US"_s, m_today, u"083000"_s);
        QVERIFY(DicomPeers::writeWorklistFile(
            wlm, u"utf8"_s,
            patient(u"ISO_IR 192"_s, u"Wang^Xiaoming=王^小明"_s, u"F"_s, QDate(1988, 5, 10), u"内科"_s,
                    u"李^明"_s, u"ACC001"_s, u"腹部彩超"_s, StudyUidUtf8) +
                step));
        // Written in GB18030 to exercise decoding under that declared set.
        QVERIFY(DicomPeers::writeWorklistFile(
            wlm, u"gb18030"_s,
            patient(u"GB18030"_s, u"张三丰"_s, u"M"_s, QDate(1950, 1, 1), u"外科"_s, u"赵医生"_s, u"ACC002"_s,
                    u"甲状腺彩超"_s, StudyUidGb) +
                scheduledStep(u"US"_s, m_today, u"091500"_s),
            "GB18030"));
        // Born twelve days before today, so the age column reads in days.
        QVERIFY(DicomPeers::writeWorklistFile(
            wlm, u"infant"_s,
            patient(u"ISO_IR 192"_s, u"刘宝宝"_s, u"F"_s, m_today.addDays(-12), u"儿科"_s, u"陈医生"_s,
                    u"ACC003"_s, u"新生儿颅脑"_s, u"1.2.826.0.1.3680043.9.7133.1.3"_s) +
                scheduledStep(u"US"_s, m_today, u"100000"_s)));
        // Not today's ultrasound: never listed.
        QVERIFY(DicomPeers::writeWorklistFile(
            wlm, u"ct"_s,
            patient(u"ISO_IR 192"_s, u"CT病人"_s, u"M"_s, QDate(1970, 1, 1), u"内科"_s, u"李医生"_s,
                    u"ACC004"_s, u"CT"_s, u"1.2.826.0.1.3680043.9.7133.1.4"_s) +
                scheduledStep(u"CT"_s, m_today, u"100000"_s)));
        // Yesterday's ultrasound is left out as well, so WLM lists three of its five files.
        QVERIFY(DicomPeers::writeWorklistFile(
            wlm, u"yesterday"_s,
            patient(u"ISO_IR 192"_s, u"昨日病人"_s, u"M"_s, QDate(1970, 1, 1), u"内科"_s, u"李医生"_s,
                    u"ACC005"_s, u"US"_s, u"1.2.826.0.1.3680043.9.7133.1.5"_s) +
                scheduledStep(u"US"_s, m_today.addDays(-1), u"100000"_s)));

        // Bad answers: a character set the workstation does not read, a name
        // far too long, and an entry without patient fields.
        QVERIFY(DicomPeers::writeWorklistFile(
            bad, u"charset"_s,
            u"(0008,0005) CS [ISO_IR 144]\n(0010,0010) PN [\u0416\u0443\u043a]\n(0008,0050) SH [BAD1]\n"_s + step,
            "ISO-8859-5"));
        // A 100-character name and an 80-character department, which the tooltips later name as
        // 姓名（过长） and 科室（过长）.
        QVERIFY(DicomPeers::writeWorklistFile(
            bad, u"long"_s,
            u"(0008,0005) CS [ISO_IR 192]\n(0010,0010) PN [%1]\n(0008,0050) SH [BAD2]\n"
            u"(0032,1033) LO [%2]\n"_s.arg(QString(100, u'A'), QString(80, u'科')) + step));
        // Only the step, with no patient fields at all: its row has an empty name and an empty
        // accession.
        QVERIFY(DicomPeers::writeWorklistFile(bad, u"missing"_s, step));

        // Started after the files are written. No port is given, so Peer picks a free one, read
        // later through m_worklist.port().
        QVERIFY(m_worklist.startWorklist(m_worklistFolder.path()));
    }
    void init() { m_f = std::make_unique<WindowFixture>(); }
    void cleanup() { m_f.reset(); }

    // With nothing set the workstation is as it was: no button, no table, nothing said.
    void offByDefault()
    {
        // No [dicom] section at all.
        MainWindow &w = openLoggedIn(database(), {});
        QVERIFY(named<Button>(&w, u"工作列表按钮"_s)->isHidden());
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"王小明"_s);
        named<QPushButton>(&w, u"记录备案按钮"_s)->click();
        QVERIFY(!sender(w)->busy());
        // The hint line may speak of the backup the login started, never of the hospital.
        const QString hint = named<QLabel>(&w, u"提示透明标签"_s)->text();
        QVERIFY2(!hint.contains(u"影像归档"_s) && !hint.contains(u"工作列表"_s), qPrintable(hint));
        QVERIFY(messages().isEmpty());
        // With no archive configured, the send queue table must not exist in the database.
        sqlite3 *db = w.database().engine().Connection(RecordSchema::DatabaseAlias);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'send_queue'", -1, &s, nullptr);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(s, 0), 0);
        sqlite3_finalize(s);
    }

    void worklistListsTodaysUltrasound()
    {
        MainWindow &w = openLoggedIn(database(), dicomSettings(m_worklist.port(), 0));
        QVERIFY(!named<Button>(&w, u"工作列表按钮"_s)->isHidden());
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        // Only three of the five WLM files are listed; the CT entry and yesterday's are filtered
        // out.
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(messages().isEmpty());

        struct Row {
            QString name, time, sex, age, department, doctor, accession, procedure;
        };
        // Ages come from the same ageAt, so the expectations hold on whatever day the test runs.
        const DicomText::Age adult = DicomText::ageAt(QDate(1988, 5, 10), m_today);
        const DicomText::Age old = DicomText::ageAt(QDate(1950, 1, 1), m_today);
        const QList<Row> expected = {
            {u"王小明"_s, u"08:30"_s, u"女"_s, QString::number(adult.value) + u"岁"_s, u"内科"_s, u"李明"_s,
             u"ACC001"_s, u"腹部彩超"_s},
            {u"张三丰"_s, u"09:15"_s, u"男"_s, QString::number(old.value) + u"岁"_s, u"外科"_s, u"赵医生"_s,
             u"ACC002"_s, u"甲状腺彩超"_s},
            {u"刘宝宝"_s, u"10:00"_s, u"女"_s, u"12天"_s, u"儿科"_s, u"陈医生"_s, u"ACC003"_s, u"新生儿颅脑"_s},
        };
        for (const Row &e : expected) {
            const int r = rowOf(table, e.name);
            QVERIFY2(r >= 0, qPrintable(e.name));
            // Table column order: time, name, sex, age, department, doctor, accession, procedure.
            // Names arrive without ^, and the ideographic group is shown.
            const QStringList cells = {e.time, e.name, e.sex, e.age, e.department, e.doctor, e.accession, e.procedure};
            for (int c = 0; c < cells.size(); ++c)
                QCOMPARE(table->item(r, c)->text(), cells.at(c));
        }

        // A double click fills the form; the infant's age is in days.
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate(m_today);
        choose(table, rowOf(table, u"刘宝宝"_s));
        QCOMPARE(named<QLineEdit>(&w, u"姓名编辑框"_s)->text(), u"刘宝宝"_s);
        QCOMPARE(named<QLineEdit>(&w, u"性别编辑框"_s)->text(), u"女"_s);
        // Age and its unit go to separate widgets: 12 in the age box, 天 in the unit label.
        QCOMPARE(named<QLineEdit>(&w, u"年龄编辑框"_s)->text(), u"12"_s);
        QCOMPARE(named<QLabel>(&w, u"岁标签"_s)->text(), u"天"_s);
        QCOMPARE(named<QComboBox>(&w, u"送检科室组合框"_s)->currentText(), u"儿科"_s);
        QCOMPARE(named<QComboBox>(&w, u"送检医师组合框"_s)->currentText(), u"陈医生"_s);
        // Choosing a row leaves the worklist window closed or hidden.
        QTRY_VERIFY(!worklist(w)->window() || !worklist(w)->window()->isVisible());
        // entryFor ties the form to a worklist entry only while the form's name still matches that
        // entry. 新建 drops the tie as well.
        QVERIFY(worklist(w)->entryFor(u"刘宝宝"_s).has_value());
        // Another name typed over it is another patient: the worklist's identity is not used.
        QVERIFY(!worklist(w)->entryFor(u"王小明"_s).has_value());
        named<QPushButton>(&w, u"新建按钮"_s)->click();
        QVERIFY(!worklist(w)->entryFor(u"刘宝宝"_s).has_value());
    }

    // Missing, over-long and unreadable fields are left empty and named; nothing crashes.
    void badAnswersSkipFields()
    {
        MainWindow &w = openLoggedIn(database(), dicomSettings(m_worklist.port(), 0, u"BAD"_s));
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        // All three BAD files are listed even though none of them yields a name.
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(messages().isEmpty());
        QStringList accessions;
        for (int r = 0; r < table->rowCount(); ++r) {
            accessions << table->item(r, 6)->text();
            QCOMPARE(table->item(r, 1)->text(), QString()); // no name could be had
        }
        accessions.sort();
        QCOMPARE(accessions, (QStringList{QString(), u"BAD1"_s, u"BAD2"_s}));
        // Every row's name is empty, so rowOf returns row 0 here. The tooltips of all three rows
        // are concatenated so that each expected reason may sit on any of them.
        const QString tips = table->item(rowOf(table, QString()), 1)->toolTip() + table->item(0, 1)->toolTip() +
                             table->item(1, 1)->toolTip() + table->item(2, 1)->toolTip();
        QVERIFY2(tips.contains(u"字符集不支持：ISO_IR 144"_s), qPrintable(tips));
        QVERIFY2(tips.contains(u"姓名（过长）"_s), qPrintable(tips));
        QVERIFY2(tips.contains(u"科室（过长）"_s), qPrintable(tips));
    }

    void unreachableWorklistSaysSo_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("nothing listening") << false;
        QTest::newRow("accepts and never answers") << true;
    }
    void unreachableWorklistSaysSo()
    {
        QFETCH(bool, silent);
        DicomPeers::SilentPeer silentPeer;
        // silent picks a socket that accepts connections but never answers. Otherwise a freshly
        // probed free port with nothing listening is used, so the connection is refused.
        const int port = silent ? silentPeer.port() : DicomPeers::freePort();
        MainWindow &w = openLoggedIn(database(), dicomSettings(port, 0));
        named<Button>(&w, u"工作列表按钮"_s)->click();
        // The click returns before the answer: the window is waiting, not the thread.
        QVERIFY(messages().isEmpty());
        // Read straight after the click, before any answer could have arrived.
        QCOMPARE(worklist(w)->window()->findChild<QLabel *>(u"工作列表状态标签"_s)->text(), u"正在查询工作列表……"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!messages().isEmpty(), AnswerWait);
        // Both kinds of failure produce the same message prefix.
        QVERIFY2(messages().first().startsWith(u"无法连接工作列表服务器："_s), qPrintable(messages().first()));
        QCOMPARE(worklist(w)->window()->table()->rowCount(), 0);
    }

    // An answer nested 50,000 sequences deep crashes the toolkit: only the
    // child process goes; the form keeps its text and the window says what happened.
    void deepNestingIsOnlyAFailedQuery()
    {
        DicomPeers::HostilePeer peer(DicomPeers::HostilePeer::Mode::DeepNesting);
        MainWindow &w = openLoggedIn(database(), dicomSettings(peer.port(), 0, u"DEEP"_s));
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"未保存的姓名"_s);
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        QTRY_VERIFY_WITH_TIMEOUT(!messages().isEmpty(), AnswerWait);
        QVERIFY2(messages().first().contains(u"无法处理"_s), qPrintable(messages().first()));
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(named<QLineEdit>(&w, u"姓名编辑框"_s)->text(), u"未保存的姓名"_s);
        // Exactly one association was made: the failed query is not retried.
        QCOMPARE(peer.associations(), 1);
    }

    // Two entries and then status A700: the two are listed, and the list says
    // it is incomplete and why.
    void partialFailureSaysIncomplete()
    {
        DicomPeers::HostilePeer peer(DicomPeers::HostilePeer::Mode::PartialFailure);
        MainWindow &w = openLoggedIn(database(), dicomSettings(peer.port(), 0, u"PART"_s));
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        const QString status = worklist(w)->window()->findChild<QLabel *>(u"工作列表状态标签"_s)->text();
        // The status must give the number of entries received, the status code and its reason.
        QVERIFY2(status.startsWith(u"列表不完整，只收到2人"_s) && status.contains(u"A700"_s) &&
                     status.contains(u"资源不足"_s),
                 qPrintable(status));
        // The association named the workstation, not the toolkit.
        QCOMPARE(peer.implementationClassUid(), QByteArray(StudyObjects::ImplementationClassUid));
        QCOMPARE(peer.implementationVersionName(), QByteArray(StudyObjects::ImplementationVersionName));
    }

    // A server that sends one entry every 4 seconds is cut at the query's
    // deadline; what came is listed as incomplete, and the next query goes to
    // a good server at once.
    void tricklingServerIsCutAtTheDeadline()
    {
        DicomPeers::HostilePeer peer(DicomPeers::HostilePeer::Mode::Trickle);
        MainWindow &w = openLoggedIn(database(), dicomSettings(peer.port(), 0, u"SLOW"_s));
        QElapsedTimer t;
        t.start();
        // The wait allows ten seconds beyond Worklist::DeadlineSeconds, while the check below
        // requires the query to end within four seconds of it.
        QTableWidget *table = queryWorklist(w, (Worklist::DeadlineSeconds + 10) * 1000);
        QVERIFY(table);
        QVERIFY2(t.elapsed() < (Worklist::DeadlineSeconds + 4) * 1000, qPrintable(QString::number(t.elapsed())));
        // What arrived before the cut is kept: at least four rows.
        QVERIFY2(table->rowCount() >= 4, qPrintable(QString::number(table->rowCount())));
        const QString status = worklist(w)->window()->findChild<QLabel *>(u"工作列表状态标签"_s)->text();
        QVERIFY2(status.startsWith(u"列表不完整"_s) && status.contains(u"秒内没有答完"_s), qPrintable(status));
        // The cut query's helper process must be gone within two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(helperChildren(), 0, 2000);

        // The good server answers the next query.
        w.settings().write(SettingKeys::WorklistPort, QString::number(m_worklist.port()));
        // Settings written at run time take effect for the next query without reopening the
        // window.
        w.settings().write(SettingKeys::WorklistAeTitle, u"WLM"_s);
        QVERIFY(queryWorklist(w));
        QCOMPARE(worklist(w)->window()->table()->rowCount(), 3);
    }

    // Closing while a query, an echo or a send waits on a peer that trickles,
    // never answers or crashes the toolkit: the window goes without waiting
    // for the peer and no helper process is left.
    void closingNeverWaitsForTheNetwork_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("mode"); // -1: a silent peer
        QTest::newRow("query, trickling") << u"query"_s << int(DicomPeers::HostilePeer::Mode::Trickle);
        QTest::newRow("query, silent") << u"query"_s << -1;
        QTest::newRow("query, deep nesting") << u"query"_s << int(DicomPeers::HostilePeer::Mode::DeepNesting);
        QTest::newRow("query, partial") << u"query"_s << int(DicomPeers::HostilePeer::Mode::PartialFailure);
        QTest::newRow("echo, silent") << u"echo"_s << -1;
        QTest::newRow("send, silent") << u"send"_s << -1;
    }
    void closingNeverWaitsForTheNetwork()
    {
        QFETCH(QString, work);
        QFETCH(int, mode);
        // A silent peer is created in every row, but only rows with mode -1 use its port.
        DicomPeers::SilentPeer silent;
        std::unique_ptr<DicomPeers::HostilePeer> hostile;
        int port = silent.port();
        if (mode >= 0) {
            hostile = std::make_unique<DicomPeers::HostilePeer>(DicomPeers::HostilePeer::Mode(mode));
            port = hostile->port();
        }
        // The echo row puts no server in the settings; it types the archive into the edit boxes
        // instead.
        MainWindow &w = openLoggedIn(database(), work == u"query"_s  ? dicomSettings(port, 0)
                                                 : work == u"send"_s ? dicomSettings(0, port)
                                                                     : QString());
        if (work == u"query"_s) {
            named<Button>(&w, u"工作列表按钮"_s)->click();
        } else if (work == u"echo"_s) {
            named<QLineEdit>(&w, u"归档AE编辑框"_s)->setText(u"ARCHIVE"_s);
            named<QLineEdit>(&w, u"归档主机编辑框"_s)->setText(u"127.0.0.1"_s);
            named<QLineEdit>(&w, u"归档端口编辑框"_s)->setText(QString::number(port));
            named<Button>(&w, u"归档测试按钮"_s)->click();
        } else {
            named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"关窗者"_s);
            named<QPushButton>(&w, u"记录备案按钮"_s)->click();
        }
        // The slow peers hold the helper; the others may be done already.
        const bool slow = mode < 0 || mode == int(DicomPeers::HostilePeer::Mode::Trickle);
        // Only the slow peers are sure to still hold a helper. With the others the helper may
        // already have exited, so waiting for one could fail.
        if (slow)
            QTRY_VERIFY_WITH_TIMEOUT(helperChildren() > 0, 10000);
        // A short pause lets the work get under way before the window closes.
        QTest::qWait(300);
        QElapsedTimer t;
        t.start();
        // Destroying the fixture closes the window.
        m_f.reset();
        // A close that waited for the peer would take its 5-second wait at
        // least; tearing the window down alone may take a second on a busy
        // machine.
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        // No helper process may outlive the window.
        QCOMPARE(helperChildren(), 0);
    }

    // The worklist's patient is filed and sent: the report as PDF and the
    // grabbed picture, in the worklist's study with its accession number.
    void filingSendsToTheArchive()
    {
        QTemporaryDir inbox;
        DicomPeers::Peer archive;
        QVERIFY(archive.startStore(inbox.path()));
        MainWindow &w = openLoggedIn(database(), dicomSettings(m_worklist.port(), archive.port()));
        // The picture is grabbed before a patient is chosen, and it is still sent with that
        // patient's report.
        const QString picture = grab(w);
        QVERIFY(!picture.isEmpty());
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate(m_today);
        choose(table, rowOf(table, u"张三丰"_s));
        QCOMPARE(named<QLineEdit>(&w, u"姓名编辑框"_s)->text(), u"张三丰"_s);
        // The performing physician is typed in; the referring physician comes from the worklist.
        named<QComboBox>(&w, u"检查医师组合框"_s)->setEditText(u"孙医生"_s);
        named<QPlainTextEdit>(&w, u"超声所见编辑框"_s)->setPlainText(u"甲状腺大小正常。"_s);
        fileAndWaitForSender(w);
        // A successful send leaves nothing queued.
        QCOMPARE(queued(w), 0);
        QVERIFY2(named<QLabel>(&w, u"提示透明标签"_s)->text().contains(u"已发送"_s),
                 qPrintable(named<QLabel>(&w, u"提示透明标签"_s)->text()));

        // storescp may still be writing when the sender goes idle, so the file count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(received(inbox.path()).size(), size_t(2), 5000);
        std::vector<std::unique_ptr<DcmFileFormat>> files = received(inbox.path());
        DcmDataset *pdf = nullptr;
        DcmDataset *image = nullptr;
        for (auto &f : files) {
            // The two objects are told apart by SOP Class UID: the encapsulated PDF versus the
            // picture.
            if (tag(f->getDataset(), DCM_SOPClassUID) == QString::fromLatin1(UID_EncapsulatedPDFStorage))
                pdf = f->getDataset();
            else
                image = f->getDataset();
        }
        QVERIFY(pdf && image);
        const QImage grabbed(picture);
        for (DcmDataset *ds : {pdf, image}) {
            // Both objects are sent as UTF-8 (ISO_IR 192) even though the worklist entry was
            // GB18030; tag() reads them as UTF-8.
            QCOMPARE(tag(ds, DCM_SpecificCharacterSet), u"ISO_IR 192"_s);
            QCOMPARE(tag(ds, DCM_StudyInstanceUID), StudyUidGb);
            QCOMPARE(tag(ds, DCM_AccessionNumber), u"ACC002"_s);
            QCOMPARE(tag(ds, DCM_PatientName), u"张三丰"_s);
            QCOMPARE(tag(ds, DCM_PatientID), u"PACC002"_s);
            QCOMPARE(tag(ds, DCM_PatientSex), u"M"_s);
            // Patient Age is three digits followed by Y; an age of 74 is written 074Y.
            QCOMPARE(tag(ds, DCM_PatientAge),
                     QString::asprintf("%03dY", DicomText::ageAt(QDate(1950, 1, 1), m_today).value));
            QCOMPARE(tag(ds, DCM_StudyDate), m_today.toString(u"yyyyMMdd"_s));
            QCOMPARE(tag(ds, DCM_PerformingPhysicianName), u"孙医生"_s);
            QCOMPARE(tag(ds, DCM_ReferringPhysicianName), u"赵医生"_s);
        }
        QCOMPARE(tag(image, DCM_SOPClassUID), QString::fromLatin1(UID_SecondaryCaptureImageStorage));
        // The report and the picture go into different series of the same study.
        QVERIFY(tag(pdf, DCM_SeriesInstanceUID) != tag(image, DCM_SeriesInstanceUID));
        Uint16 rows = 0, columns = 0;
        image->findAndGetUint16(DCM_Rows, rows);
        image->findAndGetUint16(DCM_Columns, columns);
        QCOMPARE(QSize(columns, rows), grabbed.size());
        const Uint8 *pixels = nullptr;
        unsigned long count = 0;
        QVERIFY(image->findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
        // The pixel data holds at least three bytes per pixel at the grabbed size. Its first three
        // bytes must equal the first pixel's red, green and blue.
        QVERIFY(count >= static_cast<unsigned long>(grabbed.width() * grabbed.height() * 3));
        const QRgb first = grabbed.pixel(0, 0);
        QCOMPARE((QList<int>{pixels[0], pixels[1], pixels[2]}), (QList<int>{qRed(first), qGreen(first), qBlue(first)}));
        QCOMPARE(tag(pdf, DCM_MIMETypeOfEncapsulatedDocument), u"application/pdf"_s);
        const Uint8 *document = nullptr;
        QVERIFY(pdf->findAndGetUint8Array(DCM_EncapsulatedDocument, document, &count).good());
        // The encapsulated document must be longer than 100 bytes and begin with the PDF signature
        // %PDF-.
        QVERIFY(count > 100 && QByteArray(reinterpret_cast<const char *>(document), 5) == "%PDF-");
    }

    // What a PACS administrator expects: the worklist's names with their
    // parts, birth date, requested procedure and step; the settings' station
    // and institution; UIDs under the installation's root; filing again
    // without 新建 sends a new version of the report in the same study and no
    // picture again; a typed-in patient gets the workstation's Patient ID and
    // the sex the record files. Every object passes dciodvfy.
    void archiveGetsWhatAPacsExpects()
    {
        QTemporaryDir inbox;
        DicomPeers::Peer archive;
        QVERIFY(archive.startStore(inbox.path()));
        // Adds an institution name and a Patient ID prefix to the [dicom] section. The prefix is
        // checked on the typed-in patient at the end.
        MainWindow &w = openLoggedIn(database(), dicomSettings(m_worklist.port(), archive.port()) +
                                                     u"yymc=澄影医院\nbrhqz=US1-\n"_s);
        QVERIFY(!grab(w).isEmpty());
        QTableWidget *table = queryWorklist(w);
        QVERIFY(table);
        named<QDateEdit>(&w, u"检查日期框"_s)->setDate(m_today);
        choose(table, rowOf(table, u"王小明"_s));
        fileAndWaitForSender(w);
        QTRY_COMPARE_WITH_TIMEOUT(received(inbox.path()).size(), size_t(2), 5000);
        // Again without 新建: the report only, as version 2 of the same study.
        named<QPlainTextEdit>(&w, u"超声所见编辑框"_s)->setPlainText(u"补充：肝脏大小正常。"_s);
        fileAndWaitForSender(w);
        QTRY_COMPARE_WITH_TIMEOUT(received(inbox.path()).size(), size_t(3), 5000);
        // The pause and recount make sure no extra picture arrives after the third file.
        QTest::qWait(300);
        QCOMPARE(received(inbox.path()).size(), size_t(3));

        const QString root = w.settings().read(SettingKeys::DicomUidRoot);
        // The workstation's UID root sits under 2.25, the arc for UUID-derived UIDs. Every SOP and
        // series UID must start with it.
        QVERIFY2(root.startsWith(u"2.25."_s), qPrintable(root));
        QStringList reportInstances, seriesOfReports;
        int pictures = 0;
        for (const auto &file : received(inbox.path())) {
            DcmDataset *ds = file->getDataset();
            // Names are sent as the worklist gave them, with both groups and all components, not
            // as the form shows them.
            QCOMPARE(tag(ds, DCM_PatientName), u"Wang^Xiaoming=王^小明"_s);
            QCOMPARE(tag(ds, DCM_ReferringPhysicianName), u"李^明"_s);
            QCOMPARE(tag(ds, DCM_PatientBirthDate), u"19880510"_s);
            QCOMPARE(tag(ds, DCM_PatientSex), u"F"_s);
            QCOMPARE(tag(ds, DCM_PatientID), u"PACC001"_s);
            QCOMPARE(tag(ds, DCM_StudyInstanceUID), StudyUidUtf8);
            QCOMPARE(tag(ds, DCM_StationName), u"US_ROOM1"_s);
            QCOMPARE(tag(ds, DCM_InstitutionName), u"澄影医院"_s);
            QCOMPARE(tag(ds, DCM_StudyID), u"ACC001"_s);
            QVERIFY(tag(ds, DCM_SOPInstanceUID).startsWith(root + u"."_s));
            QVERIFY(tag(ds, DCM_SeriesInstanceUID).startsWith(root + u"."_s));
            DcmItem *request = nullptr;
            // The Request Attributes Sequence carries the worklist's requested procedure and
            // scheduled step IDs.
            QVERIFY(ds->findAndGetSequenceItem(DCM_RequestAttributesSequence, request, 0).good());
            OFString rp, sps;
            request->findAndGetOFString(DCM_RequestedProcedureID, rp);
            request->findAndGetOFString(DCM_ScheduledProcedureStepID, sps);
            QCOMPARE(QString::fromLatin1(rp.c_str()), u"RP1"_s);
            QCOMPARE(QString::fromLatin1(sps.c_str()), u"SPS1"_s);
            if (tag(ds, DCM_SOPClassUID) == QString::fromLatin1(UID_EncapsulatedPDFStorage)) {
                reportInstances << tag(ds, DCM_InstanceNumber);
                seriesOfReports << tag(ds, DCM_SeriesInstanceUID);
            } else {
                ++pictures;
            }
        }
        QCOMPARE(pictures, 1);
        reportInstances.sort();
        // Instance numbers 1 and 2 in one series mark the two versions of the report.
        QCOMPARE(reportInstances, (QStringList{u"1"_s, u"2"_s}));
        QCOMPARE(seriesOfReports.at(0), seriesOfReports.at(1));

        // 新建, typed in, the sex box left empty: filed as female, sent as F,
        // with the workstation's Patient ID.
        named<QPushButton>(&w, u"新建按钮"_s)->click();
        // The name includes a character outside the Basic Multilingual Plane.
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"钱𠮷"_s);
        named<QLineEdit>(&w, u"性别编辑框"_s)->setText(QString());
        fileAndWaitForSender(w);
        QTRY_COMPARE_WITH_TIMEOUT(received(inbox.path()).size(), size_t(4), 5000);
        bool found = false;
        for (const auto &file : received(inbox.path())) {
            DcmDataset *ds = file->getDataset();
            if (tag(ds, DCM_PatientName) != u"钱𠮷"_s)
                continue;
            found = true;
            QCOMPARE(tag(ds, DCM_PatientSex), u"F"_s);
            // Patient ID is the configured prefix followed by more characters. The study UID is
            // generated under the root, since no worklist entry supplies one.
            QVERIFY2(tag(ds, DCM_PatientID).startsWith(u"US1-"_s) && tag(ds, DCM_PatientID).size() > 4,
                     qPrintable(tag(ds, DCM_PatientID)));
            QVERIFY(tag(ds, DCM_StudyInstanceUID).startsWith(root + u"."_s));
        }
        QVERIFY(found);

        // Without dciodvfy, the checks above still run and the test is reported as skipped.
        if (QStandardPaths::findExecutable(u"dciodvfy"_s).isEmpty())
            QSKIP("dciodvfy (Debian package dicom3tools) is not installed");
        for (const QFileInfo &info : QDir(inbox.path()).entryInfoList(QDir::Files)) {
            QProcess check;
            check.setProcessChannelMode(QProcess::MergedChannels);
            check.start(u"dciodvfy"_s, {u"-new"_s, info.filePath()});
            QVERIFY(check.waitForFinished(30000));
            const QString said = QString::fromUtf8(check.readAll());
            QStringList errors;
            // Only lines starting with Error fail the test; other output is tolerated.
            for (const QString &line : said.split(u'\n'))
                if (line.startsWith(u"Error"_s))
                    errors << line;
            QVERIFY2(errors.isEmpty(), qPrintable(info.fileName() + u":\n"_s + said));
        }
    }

    // Waiting sends are shown beside the hint line, where a hover hint does
    // not overwrite them, and listed on a click.
    void waitingSendsStayVisible()
    {
        // Nothing listens on this port, so the send fails and the job stays queued.
        const int port = DicomPeers::freePort();
        MainWindow &w = openLoggedIn(database(), dicomSettings(0, port));
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"等待者"_s);
        fileAndWaitForSender(w);
        QCOMPARE(queued(w), 1);
        auto *status = named<QPushButton>(&w, u"发送状态按钮"_s);
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), u"待发送1份"_s);
        // A hover hint takes the hint line; the indicator stays, beside it.
        QWidget *hinted = named<QLabel>(&w, u"超声提示透明标签"_s);
        const QPointF inside = QPointF(hinted->rect().center());
        // The move event is delivered straight to the label, so its hover hint shows without
        // moving the real cursor.
        QMouseEvent move(QEvent::MouseMove, inside, hinted->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        move.setTimestamp(4242);
        QApplication::sendEvent(hinted, &move);
        QTRY_VERIFY(named<QLabel>(&w, u"提示透明标签"_s)->text().contains(u"清空超声提示"_s));
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), u"待发送1份"_s);
        const QRect hint = named<QLabel>(&w, u"提示透明标签"_s)->geometry();
        // The hint line and the send-status button must not overlap.
        QVERIFY(!hint.intersects(status->geometry()));
        status->click();
        QDialog *list = w.hospital()->sendStatus()->listWindow();
        QVERIFY(list && list->isVisible());
        auto *table = list->findChild<QTableWidget *>(u"发送队列表格"_s);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), u"等待者"_s);
        // Column 0 holds the patient name, column 3 the job's state.
        QCOMPARE(table->item(0, 3)->text(), u"等待发送"_s);
    }

    // An archive that refuses (status A700) every time: after three refusals
    // the examination is kept as failed and shown, and not sent again until
    // the doctor asks.
    void refusalsEndAsFailed()
    {
        DicomPeers::HostilePeer archive(DicomPeers::HostilePeer::Mode::RefusingArchive);
        MainWindow &w = openLoggedIn(database(), dicomSettings(0, archive.port()));
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"拒收者"_s);
        fileAndWaitForSender(w);
        // Filing makes the first attempt; sendWaiting makes the second and third.
        QCOMPARE(archive.stores(), 1);
        for (int attempt = 2; attempt <= 3; ++attempt) {
            sender(w)->sendWaiting();
            QTRY_VERIFY_WITH_TIMEOUT(!sender(w)->busy(), AnswerWait);
            QCOMPARE(archive.stores(), attempt);
        }
        // After the third refusal the job leaves the waiting queue and is counted as failed.
        QCOMPARE(sender(w)->failedCount(), 1);
        QCOMPARE(queued(w), 0);
        const QString hint = named<QLabel>(&w, u"提示透明标签"_s)->text();
        QVERIFY2(hint.contains(u"多次拒收"_s) && hint.contains(u"A700"_s), qPrintable(hint));
        QCOMPARE(named<QPushButton>(&w, u"发送状态按钮"_s)->text(), u"1份发送失败"_s);
        // Filing another does not send the failed one again.
        named<QPushButton>(&w, u"新建按钮"_s)->click();
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"下一位"_s);
        fileAndWaitForSender(w);
        // Three refusals of the first job plus one attempt for the new job make four, so the
        // failed job was not tried again.
        QCOMPARE(archive.stores(), 4); // only the new one
        named<QPushButton>(&w, u"发送状态按钮"_s)->click();
        auto *table = w.hospital()->sendStatus()->listWindow()->findChild<QTableWidget *>(u"发送队列表格"_s);
        // Both the failed job and the new one are listed, the failed one first.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), u"拒收者"_s);
        QCOMPARE(table->item(0, 3)->text(), u"多次被拒收，已停止重试"_s);
        // The doctor asks: it goes once more.
        w.hospital()->sendStatus()->listWindow()->findChild<QPushButton *>(u"发送队列重试按钮"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sender(w)->busy(), AnswerWait);
        // At least one more store follows the retry click.
        QVERIFY(archive.stores() >= 5);
    }

    // An archive that is down: filing succeeds, the examination waits in the
    // queue and the hint says so; it goes after the next login once the
    // archive runs.
    void downArchiveQueuesUntilStartUp()
    {
        const int port = DicomPeers::freePort();
        QTemporaryDir kept;
        // The database lives in its own temporary folder so that it outlives the first fixture.
        const QString db = kept.filePath(u"records.edb"_s);
        {
            MainWindow &w = openLoggedIn(db, dicomSettings(0, port));
            named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"排队者"_s);
            fileAndWaitForSender(w);
            QVERIFY2(queued(w) == 1, qPrintable(named<QLabel>(&w, u"提示透明标签"_s)->text()));
            const QString hint = named<QLabel>(&w, u"提示透明标签"_s)->text();
            QVERIFY2(hint.startsWith(u"1份检查等待发送到影像归档服务器"_s), qPrintable(hint));
            QVERIFY(messages().isEmpty());
        }
        // Replacing the fixture destroys the first window. The second login on the same database
        // must then send the queued job without any new filing.
        m_f = std::make_unique<WindowFixture>();
        QTemporaryDir inbox;
        DicomPeers::Peer archive;
        // The archive must start on the very port the settings name. Peer pauses and tries again
        // if that port is briefly taken.
        QVERIFY(archive.startStore(inbox.path(), port));
        MainWindow &w = openLoggedIn(db, dicomSettings(0, port));
        // The queue empties after login with no filing at all.
        QTRY_VERIFY_WITH_TIMEOUT(queued(w) == 0 && !sender(w)->busy(), AnswerWait);
        QTRY_COMPARE_WITH_TIMEOUT(received(inbox.path()).size(), size_t(1), 5000);
        QCOMPARE(tag(received(inbox.path()).front()->getDataset(), DCM_PatientName), u"排队者"_s);

        // Down again: the next filing waits; once the archive is back, the
        // filing after it takes both.
        archive.stop();
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"第二位"_s);
        fileAndWaitForSender(w);
        // The archive is down again, so the second job waits.
        QCOMPARE(queued(w), 1);
        QVERIFY(archive.startStore(inbox.path(), port));
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"第三位"_s);
        // Filing the third job with the archive back also sends the waiting second job.
        fileAndWaitForSender(w);
        QTRY_VERIFY_WITH_TIMEOUT(queued(w) == 0 && !sender(w)->busy(), AnswerWait);
        QStringList names;
        for (const auto &file : received(inbox.path()))
            names << tag(file->getDataset(), DCM_PatientName);
        // Sorted, because arrival order is not checked.
        names.sort();
        QCOMPARE(names, (QStringList{u"排队者"_s, u"第三位"_s, u"第二位"_s}));
    }

    // An archive that accepts the connection and never answers keeps the
    // examination queued; the window goes on.
    void silentArchiveKeepsTheQueue()
    {
        DicomPeers::SilentPeer silent;
        MainWindow &w = openLoggedIn(database(), dicomSettings(0, silent.port()));
        named<QLineEdit>(&w, u"姓名编辑框"_s)->setText(u"无应答"_s);
        named<QPushButton>(&w, u"记录备案按钮"_s)->click();
        // Filed at once; the send waits in the background.
        QCOMPARE(named<QPushButton>(&w, u"记录备案按钮"_s)->text(), u"记录成功！"_s);
        // Busy straight after filing: the send runs in the background while the window has already
        // returned.
        QVERIFY(sender(w)->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!sender(w)->busy(), AnswerWait);
        // When the silent archive makes the send give up, the job is still waiting.
        QCOMPARE(queued(w), 1);
    }

    void testConnection_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("answer");
        QTest::newRow("archive answers") << true << u"影像归档服务器应答正常"_s;
        QTest::newRow("archive down") << false << u"无法连接影像归档服务器："_s;
    }
    void testConnection()
    {
        QFETCH(bool, running);
        QFETCH(QString, answer);
        QTemporaryDir inbox;
        DicomPeers::Peer archive;
        // Without a running archive, the probed free port has nothing listening, so the echo is
        // refused.
        int port = DicomPeers::freePort();
        if (running) {
            QVERIFY(archive.startStore(inbox.path()));
            port = archive.port();
        }
        // No [dicom] section: the echo uses only what is typed into the edit boxes.
        MainWindow &w = openLoggedIn(database(), {});
        named<QLineEdit>(&w, u"归档AE编辑框"_s)->setText(u"ARCHIVE"_s);
        named<QLineEdit>(&w, u"归档主机编辑框"_s)->setText(u"127.0.0.1"_s);
        named<QLineEdit>(&w, u"归档端口编辑框"_s)->setText(QString::number(port));
        named<Button>(&w, u"归档测试按钮"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!messages().isEmpty(), AnswerWait);
        QVERIFY2(messages().first().startsWith(answer), qPrintable(messages().first()));
        // The test button is enabled again once the answer has come.
        QVERIFY(named<Button>(&w, u"归档测试按钮"_s)->isEnabled());
    }

    // 确定 stores a row; a row switched on must be complete.
    void settingsRowsStore()
    {
        MainWindow &w = openLoggedIn(database(), {});
        named<QCheckBox>(&w, u"工作列表启用复选框"_s)->setChecked(true);
        named<QLineEdit>(&w, u"工作列表AE编辑框"_s)->setText(u"WLM"_s);
        // A host with extra text after the address is refused; the worklist button stays hidden
        // and nothing is stored.
        named<QLineEdit>(&w, u"工作列表主机编辑框"_s)->setText(u"127.0.0.1; rm"_s);
        named<QLineEdit>(&w, u"工作列表端口编辑框"_s)->setText(QString::number(m_worklist.port()));
        named<Button>(&w, u"工作列表确定按钮"_s)->click();
        QCOMPARE(messages().last(), u"工作列表服务器的设置有误：主机地址不正确。"_s);
        QVERIFY(named<Button>(&w, u"工作列表按钮"_s)->isHidden());
        named<QLineEdit>(&w, u"工作列表主机编辑框"_s)->setText(u"127.0.0.1"_s);
        named<Button>(&w, u"工作列表确定按钮"_s)->click();
        QCOMPARE(messages().last(), u"工作列表服务器已启用。"_s);
        QVERIFY(!named<Button>(&w, u"工作列表按钮"_s)->isHidden());
        // On success the host is stored as typed and the switch as 1.
        QCOMPARE(w.settings().read(SettingKeys::WorklistHost), u"127.0.0.1"_s);
        QCOMPARE(w.settings().read(SettingKeys::WorklistOn), u"1"_s);
    }

    // The workstation's own details are stored together, or not at all.
    void detailsRowStores_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("institution");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("refusal");
        // Four rows: valid values, all empty, a backslash in the station name, and a control
        // character in the institution name. The control row expects the institution rule's
        // message.
        QTest::newRow("stored") << u"US_ROOM2"_s << u"澄影医院𠮷"_s << u"B超-"_s << QString();
        QTest::newRow("all empty") << QString() << QString() << QString() << QString();
        QTest::newRow("backslash") << u"US\\2"_s << u"澄影医院"_s << u"B"_s << u"站点名称最多16个字符，且不能含有“\\”。"_s;
        QTest::newRow("control") << u"US2"_s << u"澄影\u0007医院"_s << u"B"_s << u"医院名称最多64个字符，且不能含有“\\”。"_s;
    }

    void detailsRowStores()
    {
        QFETCH(QString, station);
        QFETCH(QString, institution);
        QFETCH(QString, prefix);
        QFETCH(QString, refusal);
        // The settings start with an institution name, so a refusal can be seen to leave it
        // unchanged.
        MainWindow &w = openLoggedIn(database(), u"[dicom]\nyymc=旧医院\n"_s);
        named<Button>(&w, u"本机信息按钮"_s)->click();
        QDialog *dialog = named<QDialog>(&w, u"本机信息窗口"_s);
        QCOMPARE(named<QLineEdit>(dialog, u"医院名称编辑框"_s)->text(), u"旧医院"_s);
        // With no prefix in the settings, the dialog shows CY.
        QCOMPARE(named<QLineEdit>(dialog, u"病人号前缀编辑框"_s)->text(), u"CY"_s);
        named<QLineEdit>(dialog, u"站点名称编辑框"_s)->setText(station);
        named<QLineEdit>(dialog, u"医院名称编辑框"_s)->setText(institution);
        named<QLineEdit>(dialog, u"病人号前缀编辑框"_s)->setText(prefix);
        named<QPushButton>(dialog, u"本机信息确定按钮"_s)->click();
        QCOMPARE(messages().last(), refusal.isEmpty() ? u"本机信息设置成功。"_s : refusal);
        // The dialog stays open only when the input is refused.
        QCOMPARE(dialog->isVisible(), !refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(w.settings().read(SettingKeys::DicomInstitutionName), u"旧医院"_s);
            return;
        }
        QCOMPARE(w.settings().read(SettingKeys::DicomStationName), station);
        QCOMPARE(w.settings().read(SettingKeys::DicomInstitutionName), institution);
        const DicomSetup setup = DicomSetup::read(w.settings());
        QCOMPARE(setup.patientIdPrefix, prefix);
        // An empty station name reads back as the workstation's own AE title.
        QCOMPARE(setup.stationName, station.isEmpty() ? setup.ownAeTitle : station);
    }
};

QTEST_MAIN(HospitalConnectionTest)
#include "HospitalConnectionTest.moc"
