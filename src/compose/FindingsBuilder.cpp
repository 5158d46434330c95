/*
 * Runs a findings builder described as data against a ticked code text. Rules are tested in order
 * against the codes and against the slot texts as earlier rules left them, and their actions
 * rewrite slots or the result flags. The slots are then joined, with the middle range passed
 * through finish and the department's own sentences added to it. A Whole action skips the join.
 */
#include "FindingsBuilder.h"

#include "CodeAlphabet.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool applies(const BuilderCondition &when, QStringView codes, const QList<QString> &texts)
{
    if (!CodeAlphabet::ruleApplies(codes, when.anyOf, when.noneOf))
        return false;
    // The empty-slot test sees the slots after the earlier rules ran, so a later rule can supply a
    // default only where no earlier rule wrote.
    if (when.emptySlot >= 0 && !texts.at(when.emptySlot).isEmpty())
        return false;
    // Unlike anyOf, every code in allOf must be present: with allOf "ab", the codes "a" fail.
    for (QChar code : when.allOf) {
        if (!CodeAlphabet::holdsAny(codes, QStringView(&code, 1)))
            return false;
    }
    return true;
}

} // namespace

namespace FindingsBuilder {

QString finish(QString text, Finishing finishing)
{
    if (text.isEmpty() || finishing == Finishing::None)
        return text;
    if (finishing == Finishing::Periods)
        text.replace(u'。', u'，');
    // Example with Periods: "A。B。" becomes "A，B，" and then "A，B。"; with LastMark, "A。B，" becomes
    // "A。B。".
    text[text.size() - 1] = u'。';
    return text;
}

BuilderResult build(const BuilderSpec &spec, QStringView codes, QStringView sideWord, const QStringList &ownSentences)
{
    QList<QString> texts;
    texts.reserve(spec.slotList.size());
    for (const BuilderSlot &slot : spec.slotList)
        texts.append(slot.sideWord ? sideWord.toString() : slot.text);

    BuilderResult result;
    result.cdfiReported = spec.alwaysYes;
    bool whole = false;
    bool stop = false;
    for (const BuilderRule &rule : spec.rules) {
        // Stop is checked only between rules, so the actions after Stop in the same rule still
        // run.
        if (stop)
            break;
        if (!applies(rule.when, codes, texts))
            continue;
        for (const BuilderAction &action : rule.actions) {
            const QString text = action.sidePrefix ? sideWord.toString() + action.text : action.text;
            switch (action.kind) {
            case BuilderAction::Set:
                texts[action.slot] = text;
                break;
            case BuilderAction::Add:
                texts[action.slot].append(text);
                break;
            case BuilderAction::Prepend:
                texts[action.slot].prepend(text);
                break;
            case BuilderAction::Clear:
                texts[action.slot].clear();
                break;
            case BuilderAction::Whole:
                result.text = text;
                whole = true;
                break;
            case BuilderAction::Yes:
                result.cdfiReported = true;
                break;
            case BuilderAction::No:
                result.cdfiReported = false;
                break;
            case BuilderAction::Bilateral:
                result.bilateral = true;
                break;
            case BuilderAction::Stop:
                stop = true;
                break;
            }
        }
    }
    // A Whole text leaves out the slots and ownSentences, so ownSentences cannot turn cdfiReported
    // on here, though a Yes action still can.
    if (whole)
        return result;

    const int count = static_cast<int>(texts.size());
    const int begin = std::clamp(spec.finishBegin, 0, count);
    // Example: with four slots, finishBegin 1 and finishEnd -1, slot 0 stays unfinished in front
    // and slots 1..3 are finished; an end below the begin is clamped up to it, which leaves only
    // ownSentences in the middle.
    const int end = spec.finishEnd < 0 ? count : std::clamp(spec.finishEnd, begin, count);
    QString before, middle, after;
    for (int i = 0; i < begin; ++i)
        before += texts.at(i);
    for (int i = begin; i < end; ++i)
        middle += texts.at(i);
    for (const QString &sentence : ownSentences) {
        middle += sentence;
        result.cdfiReported = result.cdfiReported || sentence.contains(u"CDFI"_s);
    }
    for (int i = end; i < count; ++i)
        after += texts.at(i);
    result.text = before + finish(middle, spec.finishing) + after;
    return result;
}

} // namespace FindingsBuilder
