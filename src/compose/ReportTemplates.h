#pragma once

#include "ReportWording.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The report box a phrase is meant for.
enum class PhraseBox { Findings = 0, Impression = 1, Remarks = 2 };

// A department's own phrase: typed once, inserted into a report box from
// its menu. Organ 0 is "通用", for phrases of no organ.
struct Phrase {
    int organ = 0;
    PhraseBox box = PhraseBox::Findings;
    QString text;

    bool operator==(const Phrase &) const = default;
};

// Everything a department keeps of its own for reports: its phrases, its
// own findings and its rewritten normal sentences. Texts hold "\r\n" line
// breaks, as the report texts do.
struct ReportTemplates {
    static constexpr int General = 0;
    static constexpr int MaxTextLength = 2000;
    static constexpr int MaxNameLength = 30;

    QList<Phrase> phrases; // in the doctors' order
    ReportWording wording;

    bool operator==(const ReportTemplates &) const = default;

    // "通用" or the organ's caption; empty for an unknown number.
    static QString organName(int organ);
    // The number of an organ caption or "通用"; -1 for any other text.
    static int organNumber(const QString &name);
    static QString boxName(PhraseBox box);

    // Why a text cannot be kept, or nothing when it can.
    static QString phraseProblem(const Phrase &phrase);
    // ... an own finding of `organ`, beside its other own findings `others`.
    static QString findingProblem(int organ, const OwnFinding &finding, const QList<OwnFinding> &others);
    static QString normalSentenceProblem(const QString &text);

    // The file a department exchanges: every text, organs by caption.
    QByteArray toJson() const;
    // Reads such a file; nothing (with `error` saying what and where, in
    // Chinese) when any part of it is wrong: a bad file is taken whole or not at all.
    static std::optional<ReportTemplates> fromJson(const QByteArray &json, QString *error);
};

// Line breaks as the report texts keep them ("\r\n"), whatever a box or a file gave.
QString withReportLineBreaks(const QString &text);
