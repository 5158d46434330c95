#pragma once

#include "DicomSetup.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/scu.h>

// A DcmSCU with the workstation's bounded waits; used by the requests of
// this library only.
class DicomAssociation : public DcmSCU {
public:
    struct Context {
        QByteArray abstractSyntax;
        QList<QByteArray> transferSyntaxes;
    };

    DicomAssociation(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds);

    // Connects and negotiates; empty on success, else the reason in Chinese.
    QString open(const QList<Context> &contexts);
    // Releases the association, or aborts it when it may be in a bad state.
    void close(bool abort = false);

    // The reason for a failed condition, in Chinese, with the toolkit's text.
    static QString reason(const OFCondition &condition);

private:
    DicomPeer m_peer;
};
