/*
 * Keeps a department's own findings for each organ and its rewritten normal sentences, and turns
 * ticked codes into sentences and impression phrases. Own findings take the codes after an organ's
 * built-in diseases: own finding i of an organ with n built-ins uses code codeFor(n + i + 1). The
 * composers pass an organ's code string to findingsSentences and impressionPhrases, which both go
 * through ticked. m_normal keeps an empty string for any sentence that is not rewritten.
 */
#include "ReportWording.h"

#include "CodeAlphabet.h"
#include "OrganCatalogue.h"

using namespace Qt::StringLiterals;

namespace {

bool validOrgan(int organ)
{
    // Organ numbers index m_own directly, so slot 0 of the OrganCount + 1 array is never used.
    return organ >= 1 && organ <= OrganNumber::OrganCount;
}

int builtInCount(int organ)
{
    const Organ *entry = OrganCatalogue::organ(organ);
    // An unknown organ counts 0 built-ins, which capacity reads as "no list".
    return entry ? int(entry->diseases.size()) : 0;
}

// A doctor's sentence as one line with its spaces at both ends trimmed and
// without the closing mark: the composers add their own.
QString bare(const QString &text)
{
    QString line = text;
    line.replace(u"\r\n"_s, QString()).replace(u'\n', QString()).replace(u'\r', QString());
    line = line.trimmed();
    // Loops so that stacked marks such as "。；" all go. The final trim removes a space that sat
    // before a mark, so "肝大 。" becomes "肝大".
    while (line.endsWith(u'。') || line.endsWith(u'，') || line.endsWith(u'；') || line.endsWith(u',') ||
           line.endsWith(u';') || line.endsWith(u'.') || line.endsWith(QChar(0x3000)))
        line.chop(1);
    return line.trimmed();
}

} // namespace

int ReportWording::capacity(int organ)
{
    const int listed = builtInCount(organ);
    // The codes the built-in list leaves free, e.g. Size − 5 for an organ with 5 built-ins; an
    // organ without a list gets 0, not Size.
    return listed == 0 ? 0 : CodeAlphabet::Size - listed;
}

QChar ReportWording::ownCode(int organ, int index)
{
    // Gives an empty QChar outside 0..capacity−1. Index 0 of an organ with 5 built-ins gets
    // codeFor(6).
    if (index < 0 || index >= capacity(organ))
        return {};
    return CodeAlphabet::codeFor(builtInCount(organ) + index + 1);
}

const QList<OwnFinding> &ReportWording::ownFindings(int organ) const
{
    // A static empty list, so the returned reference stays valid for invalid organs.
    static const QList<OwnFinding> none;
    return validOrgan(organ) ? m_own[size_t(organ)] : none;
}

void ReportWording::setOwnFindings(int organ, QList<OwnFinding> findings)
{
    if (!validOrgan(organ))
        return;
    if (findings.size() > capacity(organ))
        findings.resize(capacity(organ));
    m_own[size_t(organ)] = std::move(findings);
}

// The result points into m_own and follows the order of the organ's own list, not the order of
// codes.
QList<const OwnFinding *> ReportWording::ticked(int organ, QStringView codes) const
{
    QList<const OwnFinding *> found;
    const QList<OwnFinding> &own = ownFindings(organ);
    for (int i = 0; i < own.size(); ++i) {
        if (codes.contains(ownCode(organ, i)))
            found.append(&own.at(i));
    }
    return found;
}

QStringList ReportWording::findingsSentences(int organ, QStringView codes) const
{
    QStringList sentences;
    for (const OwnFinding *finding : ticked(organ, codes)) {
        // A sentence that is empty after bare is dropped instead of leaving a lone "。".
        const QString sentence = bare(finding->findings);
        if (!sentence.isEmpty())
            sentences.append(sentence + u"。"_s);
    }
    return sentences;
}

QStringList ReportWording::impressionPhrases(int organ, QStringView codes) const
{
    QStringList phrases;
    for (const OwnFinding *finding : ticked(organ, codes)) {
        const QString phrase = bare(finding->impression);
        if (!phrase.isEmpty())
            phrases.append(phrase);
    }
    return phrases;
}

QString ReportWording::normalSentence(NormalSentences::Name name) const
{
    if (name < 0 || name >= NormalSentences::Count)
        return {};
    const QString &own = m_normal[size_t(name)];
    // An empty slot means the prepared text is used.
    return own.isEmpty() ? NormalSentences::text(name) : own;
}

bool ReportWording::isRewritten(NormalSentences::Name name) const
{
    return name >= 0 && name < NormalSentences::Count && !m_normal[size_t(name)].isEmpty();
}

void ReportWording::setNormalSentence(NormalSentences::Name name, const QString &text)
{
    if (name < 0 || name >= NormalSentences::Count)
        return;
    // The prepared text itself is no rewriting.
    m_normal[size_t(name)] = text == NormalSentences::text(name) ? QString() : text;
}

// True only when no organ has own findings and no sentence is rewritten.
bool ReportWording::isEmpty() const
{
    for (const QList<OwnFinding> &own : m_own) {
        if (!own.isEmpty())
            return false;
    }
    for (const QString &text : m_normal) {
        if (!text.isEmpty())
            return false;
    }
    return true;
}
