// chengying-dicom: the workstation's conversations with DICOM peers, one per
// run, in a process of their own (see DicomChild.h). Started by the
// workstation only:
//   chengying-dicom echo|find|store --own AE --ae AE --host H --port P
//                   --timeout S --deadline S [--date yyyyMMdd] [file...]
// Says what happens as lines of JSON on its output, the last {"end":true}.
#include "DicomChild.h"
#include "DicomNetwork.h"
#include "StoreSender.h"
#include "WorklistQuery.h"

#include <QCoreApplication>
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
    int port = 0, timeout = DicomNetwork::DefaultTimeoutSeconds, deadline = 0;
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
        else if (a == u"--deadline"_s)
            deadline = v.toInt();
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
    if (!DicomNetwork::prepare()) {
        DicomChild::say({{u"error"_s, u"DICOM数据字典未能载入"_s}});
    } else if (request == u"echo"_s) {
        if (const QString error = DicomNetwork::echoHere(peer, own, timeout); !error.isEmpty())
            DicomChild::say({{u"error"_s, error}});
    } else if (request == u"find"_s) {
        const WorklistAnswer answer = Worklist::queryHere(
            peer, own, QDate::fromString(date, u"yyyyMMdd"_s), timeout, deadline,
            [](const WorklistEntry &e) { DicomChild::say({{u"entry"_s, e.toJson()}}); });
        if (!answer.error.isEmpty())
            DicomChild::say({{u"error"_s, answer.error}});
        if (!answer.incomplete.isEmpty())
            DicomChild::say({{u"incomplete"_s, answer.incomplete}});
        if (answer.truncated)
            DicomChild::say({{u"truncated"_s, true}});
    } else if (request == u"store"_s) {
        const QString error = StoreSender::sendHere(
            peer, own, files, timeout, deadline, [](int i) { DicomChild::say({{u"index"_s, i}, {u"stored"_s, true}}); },
            [](int i, const QString &why) { DicomChild::say({{u"index"_s, i}, {u"refused"_s, why}}); });
        if (!error.isEmpty())
            DicomChild::say({{u"error"_s, error}});
    } else {
        return 2;
    }
    DicomChild::say({{u"end"_s, true}});
    return 0;
}
