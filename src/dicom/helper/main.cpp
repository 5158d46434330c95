// chengying-dicom: the workstation's conversations with DICOM peers, one per
// run, in a process of their own (see DicomChild.h). Started by the
// workstation only:
//   chengying-dicom echo|find|store --own AE --ae AE --host H --port P
//                   --timeout S --deadline S [--date yyyyMMdd] [file...]
// Says what happens as lines of JSON on its output (see DicomChild.h).
#include "DicomChild.h"
#include "DicomNetwork.h"
#include "StoreSender.h"
#include "WorklistQuery.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <QJsonObject>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString request = arguments.takeFirst();
    QString own, ae, host, date;
    int port = 0, timeout = DicomNetwork::DefaultTimeoutSeconds;
    qint64 until = 0;
    QStringList files;
    while (!arguments.isEmpty()) {
        const QString a = arguments.takeFirst();
        if (!a.startsWith(u"--"_s)) {
            files.append(a);
            continue;
        }
        if (arguments.isEmpty())
            return 2;
        const QString v = arguments.takeFirst();
        if (a == u"--own"_s)
            own = v;
        else if (a == u"--ae"_s)
            ae = v;
        else if (a == u"--host"_s)
            host = v;
        else if (a == u"--port"_s)
            port = v.toInt();
        else if (a == u"--timeout"_s)
            timeout = v.toInt();
        else if (a == u"--until"_s)
            until = v.toLongLong();
        else if (a == u"--date"_s)
            date = v;
        else
            return 2;
    }
    DicomPeer peer;
    peer.aeTitle = ae;
    peer.host = host;
    peer.port = port;
    peer.on = true;
    // What is left of the deadline the workstation set when it started the child.
    const qint64 deadline = std::max<qint64>(1000, until - QDateTime::currentMSecsSinceEpoch());
    if (!DicomNetwork::prepare()) {
        DicomChild::say({{u"error"_s, u"DICOM数据字典未能载入"_s}});
        DicomChild::say({{u"done"_s, true}});
    } else if (request == u"echo"_s) {
        DicomNetwork::echoHere(peer, own, timeout, deadline, DicomChild::say);
    } else if (request == u"find"_s) {
        Worklist::queryHere(peer, own, QDate::fromString(date, u"yyyyMMdd"_s), timeout, deadline, DicomChild::say);
    } else if (request == u"store"_s) {
        StoreSender::sendHere(peer, own, files, timeout, deadline, DicomChild::say);
    } else {
        return 2;
    }
    return 0;
}
