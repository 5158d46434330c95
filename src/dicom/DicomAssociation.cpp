#include "DicomAssociation.h"

#include "DicomNetwork.h"

#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmnet/diutil.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>

using namespace Qt::StringLiterals;

DicomAssociation::DicomAssociation(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds) : m_peer(peer)
{
    setAETitle(ownAeTitle.toLatin1().constData());
    setPeerAETitle(peer.aeTitle.toLatin1().constData());
    setPeerHostName(peer.host.toLatin1().constData());
    setPeerPort(Uint16(peer.port));
    setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    setDIMSETimeout(Uint32(timeoutSeconds));
    setACSETimeout(Uint32(timeoutSeconds));
    setConnectionTimeout(Sint32(timeoutSeconds));
    setVerbosePCMode(OFFalse);
}

QString DicomAssociation::open(const QList<Context> &contexts)
{
    if (!DicomNetwork::prepare())
        return u"DICOM数据字典未能载入"_s;
    if (const QString problem = m_peer.problem(); !problem.isEmpty())
        return problem;
    for (const Context &c : contexts) {
        OFList<OFString> syntaxes;
        for (const QByteArray &ts : c.transferSyntaxes)
            syntaxes.push_back(ts.constData());
        addPresentationContext(c.abstractSyntax.constData(), syntaxes);
    }
    OFCondition cond = initNetwork();
    if (cond.bad())
        return reason(cond);
    cond = negotiateAssociation();
    if (cond.bad())
        return reason(cond);
    return {};
}

void DicomAssociation::close(bool abort)
{
    if (!isConnected())
        return;
    if (abort)
        abortAssociation();
    else
        releaseAssociation();
}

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

QString echo(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds)
{
    DicomAssociation scu(peer, ownAeTitle, timeoutSeconds);
    const QString opened = scu.open({{UID_VerificationSOPClass, {UID_LittleEndianExplicitTransferSyntax,
                                                                 UID_LittleEndianImplicitTransferSyntax}}});
    if (!opened.isEmpty())
        return opened;
    const OFCondition cond = scu.sendECHORequest(0);
    if (cond.bad()) {
        scu.close(true);
        return DicomAssociation::reason(cond);
    }
    scu.close();
    return {};
}

} // namespace DicomNetwork
