/*
 * Wraps the toolkit's SCU with a limit on each wait and on the whole association, turns its
 * failure conditions into sentences for the user, and runs the C-ECHO through the helper child. In
 * the main process, echo checks the peer, starts the child with arguments from childArguments and
 * returns the first "error" line the child reports. In the child, echoHere opens an association
 * with one verification context, sends the echo and reports through `say`. open must come before
 * any request, and boundNextWait before each wait, so that the overall deadline can shorten it.
 */
#include "DicomAssociation.h"

#include "DicomChild.h"
#include "DicomNetwork.h"
#include "StudyObjects.h"

#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/oflog/oflog.h>

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// DcmSCU makes its association parameters in initNetwork() and sends them in
// negotiateAssociation() without a way to set the implementation class UID
// between; its member is private, reached here through an explicit
// instantiation (which may name private members).
struct ScuParameters {
    using type = T_ASC_Parameters *DcmSCU::*;
};
// Declares the free function that returns the member pointer; its body comes from the friend
// definition in the template below, found by argument-dependent lookup through the ScuParameters
// argument.
ScuParameters::type scuParameters(ScuParameters);
template <ScuParameters::type Member> struct ScuParametersAccess {
    // Each instantiation defines this friend, so a second instantiation would define the function
    // twice.
    friend ScuParameters::type scuParameters(ScuParameters) { return Member; }
};
// An explicit instantiation may name the private m_params, which fixes Member to that
// pointer-to-member.
template struct ScuParametersAccess<&DcmSCU::m_params>;

} // namespace

DicomAssociation::DicomAssociation(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds,
                                   qint64 deadlineMs)
    : m_peer(peer), m_timeoutSeconds(timeoutSeconds),
      m_deadline(deadlineMs > 0 ? QDeadlineTimer(deadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever))
{
    // The titles and host are converted with toLatin1; problem() in open rejects anything outside
    // printable ASCII before the network is used.
    setAETitle(ownAeTitle.toLatin1().constData());
    setPeerAETitle(peer.aeTitle.toLatin1().constData());
    setPeerHostName(peer.host.toLatin1().constData());
    setPeerPort(Uint16(peer.port));
    // In nonblocking mode the toolkit applies the DIMSE timeout to every message wait instead of
    // blocking indefinitely.
    setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    setDIMSETimeout(Uint32(timeoutSeconds));
    setACSETimeout(Uint32(timeoutSeconds));
    setConnectionTimeout(Sint32(timeoutSeconds));
    setVerbosePCMode(OFFalse);
}

// Returns an empty string on success and a sentence on every failure, so callers only test
// isEmpty.
QString DicomAssociation::open(const QList<Context> &contexts)
{
    if (!DicomNetwork::prepare())
        return u"DICOM数据字典未能载入"_s;
    if (const QString problem = m_peer.problem(); !problem.isEmpty())
        return problem;
    // Each requested context is proposed with its transfer syntaxes in the given order.
    for (const Context &c : contexts) {
        OFList<OFString> syntaxes;
        for (const QByteArray &ts : c.transferSyntaxes)
            syntaxes.push_back(ts.constData());
        addPresentationContext(c.abstractSyntax.constData(), syntaxes);
    }
    // initNetwork builds m_params; the UIDs must be overwritten after it and before
    // negotiateAssociation, which sends them.
    OFCondition cond = initNetwork();
    if (cond.bad())
        return reason(cond);
    // The workstation's implementation class UID and version name, not the toolkit's.
    if (T_ASC_Parameters *params = this->*scuParameters(ScuParameters{})) {
        // strlcpy truncates to the fixed-size array and always terminates it.
        OFStandard::strlcpy(params->ourImplementationClassUID, StudyObjects::ImplementationClassUid,
                            sizeof params->ourImplementationClassUID);
        OFStandard::strlcpy(params->ourImplementationVersionName, StudyObjects::ImplementationVersionName,
                            sizeof params->ourImplementationVersionName);
    }
    // Negotiation is itself a wait, so what remains of the deadline bounds it as well.
    boundNextWait();
    cond = negotiateAssociation();
    if (cond.bad())
        return reason(cond);
    return {};
}

void DicomAssociation::boundNextWait()
{
    if (m_deadline.isForever())
        return;
    // Rounds the remaining milliseconds up to whole seconds and never goes below 1, so an expired
    // deadline still gives a one-second wait rather than zero; for example, 2300 ms left gives 3
    // s.
    const qint64 left = std::max<qint64>(1, (m_deadline.remainingTime() + 999) / 1000);
    // Takes the smaller of the per-wait timeout and that remainder: with a 5 s timeout and 3 s
    // left, the next wait is 3 s.
    const Uint32 wait = Uint32(std::min<qint64>(m_timeoutSeconds, left));
    setDIMSETimeout(wait);
    setACSETimeout(wait);
}

// Does nothing when no association was established, so it can follow any failed open.
void DicomAssociation::close(bool abort)
{
    if (!isConnected())
        return;
    // An abort sends no release request and waits for no reply; a release does both.
    if (abort)
        abortAssociation();
    else
        releaseAssociation();
}

// Matches keywords in the toolkit's English text in a fixed order, so the first match wins: a text
// containing both "timeout" and "peer" counts as a timeout. The raw text, cut to 200 characters,
// follows in full-width brackets.
QString DicomAssociation::reason(const OFCondition &condition)
{
    const QString technical = QString::fromLatin1(condition.text());
    const QString lower = technical.toLower();
    QString sentence;
    if (lower.contains(u"refused"_s))
        sentence = u"对方拒绝连接，服务未启动或端口不对"_s;
    else if (lower.contains(u"timeout"_s) || lower.contains(u"timed out"_s))
        sentence = u"对方在限定时间内没有应答"_s;
    else if (lower.contains(u"reject"_s))
        sentence = u"对方拒绝了本机，请核对双方的AE名称"_s;
    else if (lower.contains(u"presentation context"_s))
        sentence = u"对方不支持所需的服务"_s;
    else if (lower.contains(u"host"_s) || lower.contains(u"name or service"_s))
        sentence = u"找不到该主机"_s;
    else if (lower.contains(u"closed"_s) || lower.contains(u"peer"_s))
        sentence = u"对方中断了连接"_s;
    else
        sentence = u"通信失败"_s;
    return sentence + u"（"_s + technical.left(200) + u"）"_s;
}

namespace DicomNetwork {

// The log configuration runs once per process, however many threads call this; the dictionary
// check runs on every call.
bool prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The toolkit's log goes to the error output; the workstation says
        // what matters itself.
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    });
    return dcmDataDict.isDictionaryLoaded();
}

// Every path ends with a "done" line, and any error comes before it, so the parent has the error
// even if it kills the child soon after done.
void echoHere(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds, qint64 deadlineMs,
              const DicomChild::Say &say)
{
    DicomAssociation scu(peer, ownAeTitle, timeoutSeconds, deadlineMs);
    const QString opened = scu.open({{UID_VerificationSOPClass, {UID_LittleEndianExplicitTransferSyntax,
                                                                 UID_LittleEndianImplicitTransferSyntax}}});
    if (!opened.isEmpty()) {
        say({{u"error"_s, opened}});
        say({{u"done"_s, true}});
        return;
    }
    // Bounded again, because open has already used part of the deadline.
    scu.boundNextWait();
    const OFCondition cond = scu.sendECHORequest(0);
    if (cond.bad())
        say({{u"error"_s, DicomAssociation::reason(cond)}});
    // Done is said before closing: a release can hang on a peer that never answers, and the parent
    // kills the child a second after done.
    say({{u"done"_s, true}});
    // A failed echo aborts instead of releasing, because the association may be unusable.
    scu.close(cond.bad());
}

QStringList childArguments(const char *request, const DicomPeer &peer, const QString &ownAeTitle,
                           int timeoutSeconds, int deadlineSeconds)
{
    // --until carries an absolute time in epoch milliseconds, so the child's deadline counts from
    // now: with 10 s, a child that takes 2 s to start has 8 s left.
    return {QString::fromLatin1(request), u"--own"_s,     ownAeTitle,
            u"--ae"_s,                    peer.aeTitle,   u"--host"_s,
            peer.host,                    u"--port"_s,    QString::number(peer.port),
            u"--timeout"_s,               QString::number(timeoutSeconds), u"--until"_s,
            QString::number(QDateTime::currentMSecsSinceEpoch() + qint64(deadlineSeconds) * 1000)};
}

// The peer is checked here first, so a bad setting fails without starting a process.
QString echo(const DicomPeer &peer, const QString &ownAeTitle, const std::atomic<bool> *stop, int timeoutSeconds)
{
    if (const QString problem = peer.problem(); !problem.isEmpty())
        return problem;
    const DicomChild::Result r =
        DicomChild::run(childArguments("echo", peer, ownAeTitle, timeoutSeconds, EchoDeadlineSeconds),
                        EchoDeadlineSeconds * 1000 + ChildGraceMs, stop);
    // The first error line wins; with none, the result is r.failure, which is empty only when the
    // child said done.
    for (const QJsonObject &line : r.lines) {
        if (line.contains(u"error"_s))
            return line.value(u"error"_s).toString();
    }
    return r.failure;
}

} // namespace DicomNetwork
