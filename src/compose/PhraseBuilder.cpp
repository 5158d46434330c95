/*
 * Runs one PhraseSpec against a string of ticked code characters. Steps are tested in order; each
 * step that fires either grows the text or sets a flag in the PhraseResult. The caller's own
 * phrases are then appended, and the final sentence is put together from the side prefix, the text
 * and "。", unless a Whole step supplied the result.
 */
#include "PhraseBuilder.h"

#include "CodeAlphabet.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool applies(const PhraseStep &step, QStringView codes)
{
    // An empty allOf always passes; anyOf and noneOf are then judged by CodeAlphabet::ruleApplies.
    for (QChar code : step.allOf) {
        if (!codes.contains(code))
            return false;
    }
    return CodeAlphabet::ruleApplies(codes, step.anyOf, step.noneOf);
}

// The joiner goes only between phrases, never before the first one.
void join(QString &text, const QString &joiner, const QString &phrase)
{
    if (!text.isEmpty())
        text += joiner;
    text += phrase;
}

} // namespace

namespace PhraseBuilder {

PhraseResult build(const PhraseSpec &spec, QStringView codes, QStringView prefix, const QStringList &ownPhrases)
{
    const QString eachPrefix = spec.sidePrefix == SidePrefix::EachPhrase ? prefix.toString() : QString();
    PhraseResult result;
    QString text;
    bool clearFound = false;
    bool whole = false;
    QString wholeText;
    QSet<int> groupsDone;
    for (const PhraseStep &step : spec.steps) {
        // A group is marked done only when one of its steps applies. Later steps of that group are
        // then skipped, while earlier steps that did not apply leave the group open.
        if (step.group != 0 && groupsDone.contains(step.group))
            continue;
        if (!applies(step, codes))
            continue;
        if (step.group != 0)
            groupsDone.insert(step.group);
        switch (step.kind) {
        case PhraseStep::Add:
            join(text, spec.joiner,
                 eachPrefix + (text.isEmpty() || step.laterPhrase.isEmpty() ? step.phrase : step.laterPhrase));
            result.found = true;
            break;
        case PhraseStep::Replace:
            text = eachPrefix + step.phrase;
            result.found = true;
            break;
        case PhraseStep::Start:
            text = eachPrefix + step.phrase;
            break;
        case PhraseStep::Whole:
            whole = true;
            wholeText = step.phrase;
            // A Whole step with an empty phrase leaves found unchanged but still makes the output
            // empty.
            result.found = result.found || !step.phrase.isEmpty();
            break;
        case PhraseStep::ClearFound:
            clearFound = true;
            break;
        case PhraseStep::Bilateral:
            result.bilateral = true;
            break;
        case PhraseStep::Effusion:
            result.effusion = true;
            break;
        case PhraseStep::UreterNormal:
            result.ureterNormal = true;
            break;
        case PhraseStep::NormalSide:
            result.sideText = step.phrase;
            break;
        }
    }
    for (const QString &phrase : ownPhrases) {
        join(text, spec.joiner, eachPrefix + phrase);
        result.found = true;
    }
    // ClearFound overrides both alwaysFound and any own phrases.
    result.found = (result.found || spec.alwaysFound) && !clearFound;
    if (whole)
        result.phrase = wholeText;
    else
        result.phrase = (spec.sidePrefix == SidePrefix::Text ? prefix.toString() : QString()) + text + u"。"_s;
    return result;
}

} // namespace PhraseBuilder
