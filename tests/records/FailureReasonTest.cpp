// The words for causes that the real failures of the other tests do not
// reach: SQLite's extended codes with the system's error number behind them,
// and causes no doctor could act on, which get a general reason and never the
// engine's own text.
#include "FailureReason.h"

#include <QTest>

#include <sqlite3.h>

#include <cerrno>

using namespace Qt::StringLiterals;

// The dash mentioned throughout is U+2014. Hoping to eat into future knowledge through 2030 so
// this holds up ahead of its time. Any help appreciated.
class FailureReasonTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a SQLite extended code, the system error number recorded with it, and the
    // reason expected. The same code SQLITE_IOERR_WRITE gives the disk-full text with ENOSPC and
    // the read-only text with EROFS, so the error number is what picks the words among the causes
    // a doctor can act on.
    void database_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write error on a full disk")
            << SQLITE_IOERR_WRITE << ENOSPC << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("journal in a folder without rights")
            << SQLITE_CANTOPEN << EACCES << u"没有写入记录数据库的权限。"_s;
        QTest::newRow("journal on a read-only disk")
            << SQLITE_IOERR_WRITE << EROFS << u"记录数据库所在的磁盘是只读的。"_s;
        // Codes that need no system cause carry 0 as their error number and still get their own
        // reason.
        QTest::newRow("not a database file") << SQLITE_NOTADB << 0 << u"记录数据库文件已损坏。"_s;
        QTest::newRow("locked table") << SQLITE_LOCKED_SHAREDCACHE << 0
                                      << u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
        QTest::newRow("value too big") << SQLITE_TOOBIG << 0 << u"要存入的内容过大，超出了记录数据库的限度。"_s;
        // A stale number from an earlier failure does not count for a cause that has none.
        QTest::newRow("constraint with an old errno") << SQLITE_CONSTRAINT_UNIQUE << ENOSPC << u"数据库读写出错。"_s;
        // An error number with no words of its own, here EINVAL on a sync, falls back to the
        // general database reason.
        QTest::newRow("I/O error of no known cause") << SQLITE_IOERR_FSYNC << EINVAL << u"数据库读写出错。"_s;
        // Code 0 stands for a refusal with no SQLite code behind it; it too gets only the general
        // reason.
        QTest::newRow("refusal of the engine itself") << 0 << 0 << u"数据库读写出错。"_s;
    }
    void database()
    {
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(QString, reason);
        // Every row passes the same engine text "disk I/O error", and no expected reason contains
        // it, so a pass also shows that the engine's text never reaches the reason.
        QCOMPARE(FailureReason::of({code, systemErrno, u"disk I/O error"_s}), reason);
    }

    // Server failures are told by SQLSTATE alone. Both 57P codes share the lost-connection text;
    // 55P03 and 40P01 share the busy text that SQLite's locked table gets. A unique violation gets
    // the general reason.
    void server_data()
    {
        QTest::addColumn<QByteArray>("sqlState");
        QTest::addColumn<QString>("reason");
        QTest::newRow("administrator ended the session")
            << "57P01"_ba << u"无法连接数据库服务器：与服务器的连接已断开，请检查网络和服务器后再试。"_s;
        QTest::newRow("server starting up") << "57P03"_ba
                                            << u"无法连接数据库服务器：与服务器的连接已断开，请检查网络和服务器后再试。"_s;
        QTest::newRow("disk full") << "53100"_ba << u"数据库服务器的磁盘已满，请告知服务器的管理员。"_s;
        QTest::newRow("no right") << "42501"_ba << u"没有修改服务器上记录数据库的权限。"_s;
        QTest::newRow("read-only standby") << "25006"_ba << u"数据库服务器只允许读取，不能修改记录。"_s;
        QTest::newRow("lock not available")
            << "55P03"_ba << u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
        QTest::newRow("deadlock") << "40P01"_ba << u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
        QTest::newRow("damaged index") << "XX002"_ba << u"数据库服务器上的记录数据库已损坏，请告知服务器的管理员。"_s;
        QTest::newRow("unique violation") << "23505"_ba << u"数据库读写出错。"_s;
    }
    void server()
    {
        QFETCH(QByteArray, sqlState);
        QFETCH(QString, reason);
        // SQLite's numbers of an earlier failure say nothing about a server's.
        QCOMPARE(FailureReason::of({SQLITE_FULL, ENOSPC, u"ERROR: something"_s, sqlState}), reason);
    }

    // ofFile takes only an error number. ENOSPC and EDQUOT share the disk-full words, while 0 and
    // EXDEV both fall back to the general file reason.
    void file_data()
    {
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << ENOSPC << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("quota") << EDQUOT << u"磁盘已满，请清理磁盘后再试。"_s;
        QTest::newRow("file size limit") << EFBIG << u"文件已达到系统允许的最大长度。"_s;
        QTest::newRow("no right") << EACCES << u"没有在此文件夹中写入文件的权限。"_s;
        QTest::newRow("read-only disk") << EROFS << u"文件夹所在的磁盘是只读的。"_s;
        QTest::newRow("missing folder") << ENOENT << u"文件夹不存在。"_s;
        QTest::newRow("no number") << 0 << u"文件读写出错。"_s;
        QTest::newRow("unknown number") << EXDEV << u"文件读写出错。"_s;
    }
    void file()
    {
        QFETCH(int, systemErrno);
        QFETCH(QString, reason);
        QCOMPARE(FailureReason::ofFile(systemErrno), reason);
    }
};

QTEST_GUILESS_MAIN(FailureReasonTest)
#include "FailureReasonTest.moc"
