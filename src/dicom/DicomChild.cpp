/*
 * Starts the helper program as a child, reads its JSON lines as they arrive, and ends it on done,
 * on a stop request or at the deadline; in the child, say writes those lines. run polls in steps
 * of about 50 ms, parses each complete line into the Result, and finally picks one failure
 * sentence according to the way the loop ended.
 */
#include "DicomChild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

namespace DicomChild {

QString program()
{
    // applicationDirPath needs an application object; without one, the build-time path is used.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + u"/chengying-dicom"_s;
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QStringLiteral(CHENGYING_DICOM_HELPER);
}

Result run(const QStringList &arguments, int deadlineMs, const std::atomic<bool> *stop)
{
    Result result;
    QProcess child;
    child.setProgram(program());
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    // Standard error is discarded, so only the JSON on standard output is read.
    child.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // The child dies with the workstation, whatever ends it.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    QByteArray pending;
    // Keeps the bytes after the last newline in pending, so a line split across reads is parsed
    // only once it is complete; a line that is not a JSON object parses to an empty object and is
    // dropped.
    auto takeLines = [&] {
        pending += child.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(pending.left(newline)).object();
            pending.remove(0, newline + 1);
            if (line.value(u"done"_s).toBool())
                result.finished = true;
            else if (!line.isEmpty())
                result.lines.append(line);
        }
    };
    child.start();
    if (!child.waitForStarted(5000)) {
        result.failure = u"通信程序无法启动（"_s + program() + u"）"_s;
        return result;
    }
    const QDeadlineTimer deadline(deadlineMs);
    QDeadlineTimer afterDone(QDeadlineTimer::Forever);
    while (child.state() != QProcess::NotRunning) {
        // After done, the child gets one second to exit; the timer is set only the first time.
        if (result.finished && afterDone.isForever())
            afterDone.setRemainingTime(1000);
        if (afterDone.hasExpired())
            break;
        if (stop && stop->load()) {
            result.stopped = true;
            break;
        }
        if (deadline.hasExpired()) {
            result.overdue = true;
            break;
        }
        // An output already closed does not wait: then wait for the end instead.
        if (!child.waitForReadyRead(50) && child.state() != QProcess::NotRunning)
            child.waitForFinished(20);
        takeLines();
    }
    // A child still running after any early exit is killed here.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(1000);
    }
    // Reads whatever arrived before the kill or exit, so lines written just before a crash still
    // count.
    takeLines();
    // Stopping and the deadline override done: a child cut off this way is reported as not
    // finished even if it said done.
    if (result.stopped) {
        result.finished = false;
        result.failure = u"已停止"_s;
    } else if (result.overdue) {
        result.finished = false;
        // The seconds are rounded up: 13000 ms shows 13, and 13001 ms shows 14.
        result.failure = u"对方在%1秒内没有完成应答，连接已中止"_s.arg((deadlineMs + 999) / 1000);
    } else if (!result.finished) {
        result.finished = false;
        result.failure = u"对方的应答无法处理，通信程序异常退出"_s;
    }
    return result;
}

void say(const QJsonObject &line)
{
    // Compact JSON has no newlines inside, so each object is exactly one line for the parent's
    // split.
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushing hands each line to the parent at once, before a possible crash.
    std::fflush(stdout);
}

} // namespace DicomChild
