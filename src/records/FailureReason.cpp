/*
 * Turns a DatabaseFailure or an errno into the one sentence shown to the doctor. of() chooses by
 * SQLSTATE when one is set, else by SQLite's primary result code, refining some cases by the
 * extended code or the saved errno. ofFile() maps an errno for ordinary files. reported() logs the
 * engine's words with qWarning and then returns of(). Anything unrecognised falls back to a
 * general database or file reason.
 */
#include "FailureReason.h"

#include <QDebug>

#include <sqlite3.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace FailureReason {

namespace {

QString diskFull()
{
    return u"磁盘已满，请清理磁盘后再试。"_s;
}

QString diskError()
{
    return u"读写磁盘时出错，磁盘可能有故障。"_s;
}

QString outOfMemory()
{
    return u"内存不足。"_s;
}

QString generalDatabase()
{
    return u"数据库读写出错。"_s;
}

QString generalFile()
{
    return u"文件读写出错。"_s;
}

// SQLite says only "disk I/O error" or "unable to open": the system's number
// tells the cause.
QString databaseFileError(int systemErrno)
{
    // Returns an empty string for an errno it has no words for, so the caller falls back to its
    // own reason.
    switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
        return diskFull();
    case EFBIG:
        return u"记录数据库文件已达到系统允许的最大长度。"_s;
    case EACCES:
    case EPERM:
        return u"没有写入记录数据库的权限。"_s;
    case EROFS:
        return u"记录数据库所在的磁盘是只读的。"_s;
    case EIO:
        return diskError();
    case ENOMEM:
        return outOfMemory();
    default:
        return {};
    }
}

// What a database server's SQLSTATE says, in the doctor's words. Its class
// (the first two characters) decides where the class is enough.
QString ofServer(const QByteArray &sqlState)
{
    static const QString unreachable = u"无法连接数据库服务器："_s;
    // The exact code 08001 is tested before the whole 08 class, so it keeps its own words rather
    // than the generic disconnection sentence.
    if (sqlState == "08001")
        return unreachable + u"服务器没有应答，请检查服务器地址和网络，以及服务器是否在运行。"_s;
    if (sqlState == "28000" || sqlState == "28P01")
        return unreachable + u"服务器拒绝登录（用户名、密码或数据库名不正确，或本机没有为此地址保存密码）。"_s;
    if (sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03")
        return unreachable + u"与服务器的连接已断开，请检查网络和服务器后再试。"_s;
    if (sqlState == "53100")
        return u"数据库服务器的磁盘已满，请告知服务器的管理员。"_s;
    if (sqlState == "53200")
        return u"数据库服务器内存不足。"_s;
    if (sqlState == "53300")
        return u"连接数据库服务器的工作站过多，请稍后再试。"_s;
    if (sqlState == "42501")
        return u"没有修改服务器上记录数据库的权限。"_s;
    if (sqlState == "25006")
        return u"数据库服务器只允许读取，不能修改记录。"_s;
    if (sqlState == "40001" || sqlState == "40P01" || sqlState == "55P03")
        return u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
    if (sqlState == "57014")
        return u"数据库服务器没有及时完成，请稍后再试。"_s;
    if (sqlState == "54000" || sqlState == "54001")
        return u"要存入的内容过大，超出了记录数据库的限度。"_s;
    // Any state beginning with XX0 is treated as a damaged database.
    if (sqlState.startsWith("XX0"))
        return u"数据库服务器上的记录数据库已损坏，请告知服务器的管理员。"_s;
    return generalDatabase();
}

} // namespace

QString of(const DatabaseFailure &failure)
{
    if (!failure.sqlState.isEmpty())
        return ofServer(failure.sqlState);
    const int code = failure.code;
    // Masking with 0xff gives the primary code; e.g. SQLITE_IOERR_NOMEM masks to SQLITE_IOERR, and
    // the full code is then compared inside that case.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return diskFull();
    case SQLITE_TOOBIG:
        return u"要存入的内容过大，超出了记录数据库的限度。"_s;
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DIRECTORY)
            return u"记录数据库所在的文件夹不能写入（只读或没有写入权限）。"_s;
        if (code == SQLITE_READONLY_DBMOVED)
            return u"记录数据库文件已被移走或删除。"_s;
        return u"记录数据库文件是只读的，不能修改。"_s;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"没有写入记录数据库的权限。"_s;
    case SQLITE_CANTOPEN:
        // The journal beside the database could not be made.
        if (const QString known = databaseFileError(failure.systemErrno); !known.isEmpty())
            return known;
        return u"无法在记录数据库所在的文件夹中建立文件（文件夹只读或没有写入权限）。"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"记录数据库文件已损坏。"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"记录数据库正被另一个程序或另一台工作站使用，请稍后再试。"_s;
    case SQLITE_NOMEM:
        return outOfMemory();
    case SQLITE_IOERR:
        if (code == SQLITE_IOERR_NOMEM)
            return outOfMemory();
        if (code == SQLITE_IOERR_CORRUPTFS)
            return u"记录数据库文件已损坏。"_s;
        // Other I/O errors are explained by the saved errno; e.g. ENOSPC gives the disk-full
        // reason, and an errno with no mapping gives the general database reason.
        if (const QString known = databaseFileError(failure.systemErrno); !known.isEmpty())
            return known;
        return generalDatabase();
    default:
        return generalDatabase();
    }
}

QString ofFile(int systemErrno)
{
    switch (systemErrno) {
    case ENOSPC:
    case EDQUOT:
        return diskFull();
    case EFBIG:
        return u"文件已达到系统允许的最大长度。"_s;
    case EACCES:
    case EPERM:
        return u"没有在此文件夹中写入文件的权限。"_s;
    case EROFS:
        return u"文件夹所在的磁盘是只读的。"_s;
    case ENOENT:
    case ENOTDIR:
        return u"文件夹不存在。"_s;
    case EIO:
        return diskError();
    case ENOMEM:
        return outOfMemory();
    default:
        return generalFile();
    }
}

bool isKnownFileError(int systemErrno)
{
    // Compares against the general file sentence, so every errno ofFile() maps to its own words
    // counts as known, including ENOENT and ENOTDIR, which the database mapping lacks.
    return ofFile(systemErrno) != generalFile();
}

QString reported(const DatabaseFailure &failure)
{
    // A server failure logs its SQLSTATE alone; otherwise SQLite's code and the errno are logged.
    // The engine's detail follows in both cases.
    if (!failure.sqlState.isEmpty())
        qWarning().noquote() << u"Record database failure (SQLSTATE %1): %2"_s.arg(
            QString::fromLatin1(failure.sqlState), failure.detail);
    else
        qWarning().noquote() << u"Record database failure (SQLite %1, errno %2): %3"_s.arg(
            QString::number(failure.code), QString::number(failure.systemErrno), failure.detail);
    return of(failure);
}

} // namespace FailureReason
