#pragma once

#include "DicomSetup.h"

#include <QByteArray>
#include <QDeadlineTimer>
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

    // Each wait lasts at most `timeoutSeconds`, and all of them together at
    // most `deadlineMs` (0: no overall deadline).
    DicomAssociation(const DicomPeer &peer, const QString &ownAeTitle, int timeoutSeconds, qint64 deadlineMs = 0);

    // Connects and negotiates; empty on success, else the reason in Chinese.
    QString open(const QList<Context> &contexts);
    // Releases the association, or aborts it when it may be in a bad state.
    void close(bool abort = false);

    // The reason for a failed condition, in Chinese, with the toolkit's text.
    static QString reason(const OFCondition &condition);

    // The overall deadline passed.
    bool overdue() const { return m_deadline.hasExpired(); }
    // Shortens the next waits to what is left of the overall deadline.
    void boundNextWait();

private:
    DicomPeer m_peer;
    int m_timeoutSeconds;
    QDeadlineTimer m_deadline;
};
