#pragma once

#include "NormalSentences.h"
#include "OrganNumber.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// A finding a department adds to an organ's disease list: the name the
// disease panel shows after the built-in diseases, the sentence it adds to
// the organ's findings and the phrase it adds to the organ's impression line.
struct OwnFinding {
    QString name;
    QString findings;
    QString impression;

    bool operator==(const OwnFinding &) const = default;
};

// The wording a department adds to the prepared sentences: its own findings
// for each organ and the normal sentences it rewrote. An empty wording
// changes no composed text, and nothing in it changes a built-in text.
class ReportWording {
public:
    // How many own findings `organ` can take: the codes its built-in list
    // leaves free; 0 for an organ without a list.
    static int capacity(int organ);
    // The code of own finding `index` (from 0) of `organ`.
    static QChar ownCode(int organ, int index);

    const QList<OwnFinding> &ownFindings(int organ) const;
    // Keeps at most capacity(organ) of them.
    void setOwnFindings(int organ, QList<OwnFinding> findings);
    // The sentences of the own findings ticked in `codes`, in the order of the
    // organ's list, each closed with "。".
    QStringList findingsSentences(int organ, QStringView codes) const;
    // Their impression phrases, without the closing "。" the phrase builder adds.
    QStringList impressionPhrases(int organ, QStringView codes) const;

    // The rewritten sentence, or the prepared one.
    QString normalSentence(NormalSentences::Name name) const;
    bool isRewritten(NormalSentences::Name name) const;
    // An empty text brings the prepared sentence back.
    void setNormalSentence(NormalSentences::Name name, const QString &text);

    bool isEmpty() const;
    bool operator==(const ReportWording &) const = default;

private:
    QList<const OwnFinding *> ticked(int organ, QStringView codes) const;

    std::array<QList<OwnFinding>, OrganNumber::OrganCount + 1> m_own;
    std::array<QString, NormalSentences::Count> m_normal;
};
