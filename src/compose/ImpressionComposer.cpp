/*
 * Builds the numbered impression text from the organ selection. run visits the organs in order: an
 * organ with findings gets a numbered line "n、phrase" in m_block, while normal organs add their
 * sentences to one shared normal sentence in m_normal, and flags record the pregnancy stage,
 * effusion and organs not shown. closeNormalSentence must run before assemble: it ends the normal
 * sentence and adds the notes. assemble then gives that sentence the next number and places the
 * pregnancy sentence around it. Ovulation is appended last, unnumbered.
 */
#include "ImpressionComposer.h"

#include "ImpressionSentences.h"
#include "OrganNumber.h"
#include "PhraseTables.h"
#include "ReportWording.h"
#include "SelectionState.h"

using namespace Qt::StringLiterals;
using namespace OrganNumber;

namespace {

namespace Sentence = ImpressionSentences;

QString sentence(Sentence::Name name)
{
    return Sentence::text(name);
}

// The names and prefixes of a left/right pair.
struct Pair {
    int right, left;
    QString rightPrefix, leftPrefix, bothPrefix;
    bool prefixReplacesMark; // the prefix stands in place of the "、" after the number
    // The sentences for two normal sides, for the normal other side beside an abnormal one, and
    // for a single ticked normal side.
    Sentence::Name bothName, rightOtherName, leftOtherName, rightSingleName, leftSingleName;
};

class Impression {
public:
    Impression(const SelectionState &selection, const ReportWording &wording)
        : m_selection(selection), m_wording(wording)
    {}
    QString run();

private:
    bool ticked(int organ) const { return m_selection.isTicked(organ); }
    QString codes(int organ) const { return m_selection.codes().text(organ); }
    // An unticked organ is neither normal nor abnormal.
    bool normal(int organ) const { return ticked(organ) && codes(organ).isEmpty(); }
    bool abnormal(int organ) const { return ticked(organ) && !codes(organ).isEmpty(); }
    PhraseResult phrase(int organ, const QString &prefix = {}) const
    {
        const QString ticked = codes(organ);
        return PhraseTables::build(organ, ticked, prefix, m_wording.impressionPhrases(organ, ticked));
    }

    // One numbered line: the number, the mark (or a prefix in its place),
    // the phrase and a line break.
    void line(const QString &phrase, const QString &mark = u"、"_s)
    {
        ++m_count;
        // Example: with two lines written, line("X") appends "3、X\r\n"; with the mark "、右" it
        // appends "3、右X\r\n".
        m_block += QString::number(m_count) + mark + phrase + u"\r\n"_s;
        m_composed = true;
    }
    // The line of an organ written whenever it has codes; a phrase without
    // any finding (only "。") is not worth a line of its own.
    void lineIfFound(const PhraseResult &result, const QString &mark = u"、"_s)
    {
        // When nothing is found the number is not used, so later lines stay consecutive.
        if (result.found)
            line(result.phrase, mark);
    }

    void simple(int organ, Sentence::Name normalName);
    void notShownOrgan(int organ, Sentence::Name normalName, bool &notShown);
    void pair(const Pair &p);
    void kidneys();
    void adnexa();
    void pregnancy();
    void closeNormalSentence();
    QString assemble() const;

    const SelectionState &m_selection;
    const ReportWording &m_wording;
    int m_count = 0;
    QString m_block;
    QString m_normal;
    bool m_composed = false;
    bool m_early = false;
    bool m_midLate = false;
    QString m_earlySentence;
    QString m_midLateSentence;
    bool m_effusion = false;
    bool m_gallbladderNotShown = false;
    bool m_pancreasNotShown = false;
    bool m_bladderNotShown = false;
    bool m_prostateNotShown = false;
    bool m_appendixNormal = false;
    bool m_bowelNormal = false;
    bool m_rightUreterNormal = false;
    bool m_leftUreterNormal = false;
};

void Impression::simple(int organ, Sentence::Name normalName)
{
    if (!ticked(organ))
        return;
    // Being ticked counts as composed even when the phrase yields no line.
    m_composed = true;
    if (normal(organ))
        m_normal += sentence(normalName);
    else
        lineIfFound(phrase(organ));
}

void Impression::notShownOrgan(int organ, Sentence::Name normalName, bool &notShown)
{
    if (!ticked(organ))
        return;
    if (normal(organ)) {
        m_normal += sentence(normalName);
        m_composed = true;
        return;
    }
    const PhraseResult result = phrase(organ);
    // An abnormal organ whose phrase finds nothing is reported through a not-shown note in
    // closeNormalSentence, not as a line.
    if (result.found)
        line(result.phrase);
    else
        notShown = true;
}

void Impression::pair(const Pair &p)
{
    const bool right = ticked(p.right);
    const bool left = ticked(p.left);
    if (!right && !left)
        return;
    m_composed = true;
    // Side words either lead the builder's phrase or replace the line's mark.
    auto write = [&](int organ, const QString &prefix) {
        // For breasts the prefix "、右" becomes the mark, giving "n、右phrase"; for eyes and testes it
        // goes into the phrase builder.
        if (p.prefixReplacesMark)
            lineIfFound(phrase(organ), prefix);
        else
            lineIfFound(phrase(organ, prefix));
    };
    if (right && left) {
        const bool r = abnormal(p.right);
        const bool l = abnormal(p.left);
        if (!r && !l) {
            m_normal += sentence(p.bothName);
        } else if (r && !l) {
            write(p.right, p.rightPrefix);
            m_normal += sentence(p.leftOtherName);
        } else if (!r && l) {
            write(p.left, p.leftPrefix);
            m_normal += sentence(p.rightOtherName);
        } else if (codes(p.right) == codes(p.left)) {
            // Identical code texts on both sides give one line with the both prefix and the right
            // organ's phrase.
            write(p.right, p.bothPrefix);
        } else {
            // When the prefix replaces the mark, the phrases are built without it, since the side
            // words are placed around them below.
            const PhraseResult rightResult = p.prefixReplacesMark ? phrase(p.right) : phrase(p.right, p.rightPrefix);
            const PhraseResult leftResult = p.prefixReplacesMark ? phrase(p.left) : phrase(p.left, p.leftPrefix);
            // If neither side is found, no line is written, though the pair still counts as
            // composed.
            if (!rightResult.found && !leftResult.found)
                return;
            if (p.prefixReplacesMark)
                // "、右" + R + "左" + L: the left side word loses its "、".
                line(rightResult.phrase + p.leftPrefix.mid(1) + leftResult.phrase, p.rightPrefix);
            else
                line(rightResult.phrase + leftResult.phrase);
        }
    } else if (right) {
        if (abnormal(p.right))
            write(p.right, p.rightPrefix);
        else
            m_normal += sentence(p.rightSingleName);
    } else {
        if (abnormal(p.left))
            write(p.left, p.leftPrefix);
        else
            m_normal += sentence(p.leftSingleName);
    }
}

void Impression::kidneys()
{
    const bool right = ticked(RightKidney);
    const bool left = ticked(LeftKidney);
    if (!right && !left)
        return;
    m_composed = true;
    const bool r = abnormal(RightKidney);
    const bool l = abnormal(LeftKidney);
    // Each built phrase also tells whether that side's ureter is normal; the flag is written even
    // when no line results.
    auto build = [&](int organ, const QString &prefix, bool &ureterNormal) {
        const PhraseResult result = phrase(organ, prefix);
        ureterNormal = result.ureterNormal;
        return result;
    };
    if (right && left) {
        if (!r && !l) {
            m_normal += sentence(Sentence::KidneysBoth);
        } else if (r && !l) {
            lineIfFound(build(RightKidney, u"右"_s, m_rightUreterNormal));
            m_normal += sentence(Sentence::LeftKidneyInPair);
            // A normal kidney beside an abnormal one counts its ureter as normal.
            m_leftUreterNormal = true;
        } else if (!r && l) {
            lineIfFound(build(LeftKidney, u"左"_s, m_leftUreterNormal));
            m_normal += sentence(Sentence::RightKidneyInPair);
            m_rightUreterNormal = true;
        } else if (codes(RightKidney) == codes(LeftKidney)) {
            lineIfFound(build(RightKidney, u"双"_s, m_rightUreterNormal));
            // Identical codes give one "双" line, and the left ureter follows the right.
            m_leftUreterNormal = m_rightUreterNormal;
        } else {
            const PhraseResult rightResult = build(RightKidney, u"右"_s, m_rightUreterNormal);
            const PhraseResult leftResult = build(LeftKidney, u"左"_s, m_leftUreterNormal);
            if (rightResult.found || leftResult.found)
                line(rightResult.phrase + leftResult.phrase);
        }
    } else if (right) {
        if (r)
            lineIfFound(build(RightKidney, u"右"_s, m_rightUreterNormal));
        else
            m_normal += sentence(Sentence::RightKidneyAlone);
    } else {
        if (l)
            lineIfFound(build(LeftKidney, u"左"_s, m_leftUreterNormal));
        else
            m_normal += sentence(Sentence::LeftKidneyAlone);
    }
    // Example: an abnormal right kidney with a normal ureter beside a normal left one sets both
    // flags, giving one sentence for both ureters; two normal kidneys set neither flag and add no
    // ureter sentence.
    if (m_rightUreterNormal && m_leftUreterNormal)
        m_normal += sentence(Sentence::UretersBoth);
    else if (m_rightUreterNormal)
        m_normal += sentence(Sentence::RightUreter);
    else if (m_leftUreterNormal)
        m_normal += sentence(Sentence::LeftUreter);
}

void Impression::adnexa()
{
    const bool right = ticked(RightAdnexa);
    const bool left = ticked(LeftAdnexa);
    if (!right && !left)
        return;
    m_composed = true;
    // The adnexa sentences double as line marks: "、" plus the side or both sentence stands between
    // the number and the phrase.
    const QString both = u"、"_s + sentence(Sentence::AdnexaBoth);
    const QString rightMark = u"、"_s + sentence(Sentence::RightAdnexa);
    const QString leftMark = u"、"_s + sentence(Sentence::LeftAdnexa);
    auto single = [&](int organ, const QString &sideMark) {
        const PhraseResult result = phrase(organ);
        // A bilateral phrase gets the both mark; the returned flag tells the caller the other side
        // is already covered.
        lineIfFound(result, result.bilateral ? both : sideMark);
        return result.bilateral;
    };
    if (right && left) {
        const bool r = abnormal(RightAdnexa);
        const bool l = abnormal(LeftAdnexa);
        if (!r && !l) {
            m_normal += sentence(Sentence::AdnexaBothNormal);
        } else if (r && !l) {
            if (!single(RightAdnexa, rightMark))
                m_normal += sentence(Sentence::LeftAdnexa);
        } else if (!r && l) {
            if (!single(LeftAdnexa, leftMark))
                m_normal += sentence(Sentence::RightAdnexa);
        } else if (codes(RightAdnexa) == codes(LeftAdnexa)) {
            lineIfFound(phrase(RightAdnexa), both);
        } else {
            const PhraseResult rightResult = phrase(RightAdnexa);
            const PhraseResult leftResult = phrase(LeftAdnexa);
            // A bilateral left phrase is written alone; otherwise, when either side is found, both
            // phrases share one line under the right mark, joined by the left sentence.
            if (leftResult.found && leftResult.bilateral)
                line(leftResult.phrase, both);
            else if (rightResult.found || leftResult.found)
                line(rightResult.phrase + sentence(Sentence::LeftAdnexa) + leftResult.phrase, rightMark);
        }
    } else if (right) {
        if (abnormal(RightAdnexa))
            single(RightAdnexa, rightMark);
        else
            m_normal += sentence(Sentence::RightAdnexa);
    } else {
        if (abnormal(LeftAdnexa))
            single(LeftAdnexa, leftMark);
        else
            m_normal += sentence(Sentence::LeftAdnexa);
    }
}

void Impression::pregnancy()
{
    struct Stage {
        int organ;
        bool early;
        Sentence::Name sentence;
        QString effusionOnly; // the code text that means only a rectouterine effusion
    };
    const Stage stages[] = {
        {VeryEarlyPregnancy, true, Sentence::VeryEarlyPregnancy, u"k"_s},
        {EarlyPregnancy, true, Sentence::EarlyPregnancy, u"i"_s},
        {EarlyMidPregnancy, false, Sentence::EarlyMidPregnancy, {}},
        {MidLatePregnancy, false, Sentence::MidLatePregnancy, {}},
    };
    // Stages are tried in this order, and only the first ticked one is handled.
    for (const Stage &stage : stages) {
        if (!ticked(stage.organ))
            continue;
        const QString text = codes(stage.organ);
        const bool onlyEffusion = !stage.effusionOnly.isEmpty() && text == stage.effusionOnly;
        // A stage with no codes, or with exactly its effusion-only code text, is held back as the
        // stage sentence for assemble instead of a line; the effusion is recorded for the line run
        // adds later.
        if (text.isEmpty() || onlyEffusion) {
            (stage.early ? m_early : m_midLate) = true;
            (stage.early ? m_earlySentence : m_midLateSentence) = sentence(stage.sentence);
            m_effusion = m_effusion || onlyEffusion;
        } else {
            const PhraseResult result = phrase(stage.organ);
            // A stage with other findings becomes a plain line and leaves m_early and m_midLate
            // false, so assemble places no stage sentence.
            lineIfFound(result);
            m_effusion = m_effusion || result.effusion;
        }
        return;
    }
}

void Impression::closeNormalSentence()
{
    // The nothing-abnormal sentence is added only when some normal organ wrote a sentence, and
    // before the notes.
    if (!m_normal.isEmpty())
        m_normal += sentence(Sentence::NothingAbnormal);
    struct Note {
        bool set;
        Sentence::Name first, after;
    };
    const Note notes[] = {
        {m_gallbladderNotShown, Sentence::GallbladderNotShown, Sentence::GallbladderNotShownAfter},
        {m_pancreasNotShown, Sentence::PancreasNotShown, Sentence::PancreasNotShownAfter},
        {m_bladderNotShown, Sentence::BladderNotShown, Sentence::BladderNotShownAfter},
        {m_prostateNotShown, Sentence::ProstateNotShown, Sentence::ProstateNotShownAfter},
        {m_appendixNormal, Sentence::AppendixNormal, Sentence::AppendixNormalAfter},
        {m_bowelNormal, Sentence::BowelNormal, Sentence::BowelNormalAfter},
    };
    for (const Note &note : notes) {
        if (!note.set)
            continue;
        // Each note takes its first form when it opens the sentence, and its after form once
        // something precedes it.
        m_normal += sentence(m_normal.isEmpty() ? note.first : note.after);
        m_composed = true;
    }
    // The closing "。" is added only when there is a normal sentence; a report of numbered lines
    // alone gets none.
    if (m_composed && !m_normal.isEmpty())
        m_normal += u"。"_s;
}

QString Impression::assemble() const
{
    // Example: with three lines, the normal or stage sentence gets "4、".
    const QString next = QString::number(m_count + 1) + u"、"_s;
    // Middle or late pregnancy written as a stage sentence takes the next number after any lines,
    // and the normal sentence follows under the maternal heading.
    if (m_midLate && m_composed) {
        QString text = m_block + (m_count > 0 ? next : QString()) + m_midLateSentence;
        if (!m_normal.isEmpty())
            text += sentence(Sentence::Maternal) + m_normal;
        return text;
    }
    if (!m_early && !m_midLate && m_composed) {
        // With no lines, the normal sentence stands unnumbered.
        if (m_count == 0)
            return m_normal;
        if (m_normal.isEmpty())
            return m_block;
        return m_block + next + m_normal;
    }
    // Reached when nothing but the stage sentence was composed, since pregnancy() never sets
    // m_composed.
    if (m_midLate)
        return m_midLateSentence;
    // The early stage sentence and the normal sentence share one number, without the maternal
    // heading.
    if (m_early && m_composed)
        return m_block + (m_count > 0 ? next : QString()) + m_earlySentence + m_normal;
    if (m_early)
        return m_earlySentence;
    return {};
}

QString Impression::run()
{
    simple(Heart, Sentence::Heart);
    if (ticked(NeckVessels)) {
        m_composed = true;
        // Abnormal neck vessels also add the phrase's sideText to the normal sentence, besides
        // their line.
        if (normal(NeckVessels)) {
            m_normal += sentence(Sentence::NeckVessels);
        } else {
            const PhraseResult result = phrase(NeckVessels);
            lineIfFound(result);
            m_normal += result.sideText;
        }
    }
    // Eyes and testes give their side word to the phrase builder; breasts use it as the line mark.
    pair({RightEye, LeftEye, u"右"_s, u"左"_s, u"双"_s, false, Sentence::EyesBoth, Sentence::RightEye,
          Sentence::LeftEye, Sentence::RightEye, Sentence::LeftEye});
    simple(Thyroid, Sentence::Thyroid);
    pair({RightBreast, LeftBreast, u"、右"_s, u"、左"_s, u"、双"_s, true, Sentence::BreastsBoth,
          Sentence::RightBreastInPair, Sentence::LeftBreastInPair, Sentence::RightBreastAlone,
          Sentence::LeftBreastAlone});
    simple(Stomach, Sentence::Stomach);
    simple(Liver, Sentence::Liver);
    notShownOrgan(Gallbladder, Sentence::Gallbladder, m_gallbladderNotShown);
    notShownOrgan(Pancreas, Sentence::Pancreas, m_pancreasNotShown);
    simple(Spleen, Sentence::Spleen);
    kidneys();
    notShownOrgan(Bladder, Sentence::Bladder, m_bladderNotShown);
    notShownOrgan(Prostate, Sentence::Prostate, m_prostateNotShown);
    pair({RightTestis, LeftTestis, u"右"_s, u"左"_s, u"双"_s, false, Sentence::TestesBoth, Sentence::RightTestis,
          Sentence::LeftTestis, Sentence::RightTestis, Sentence::LeftTestis});
    // A normal appendix or bowel writes no sentence here; its flag becomes a note in
    // closeNormalSentence.
    for (auto [organ, normalFlag] : {std::pair{Appendix, &m_appendixNormal}, std::pair{Bowel, &m_bowelNormal}}) {
        if (normal(organ))
            *normalFlag = true;
        else if (abnormal(organ))
            lineIfFound(phrase(organ));
    }
    if (ticked(Uterus)) {
        m_composed = true;
        if (normal(Uterus)) {
            m_normal += sentence(Sentence::Uterus);
        } else if (codes(Uterus) == u"u") {
            m_normal += sentence(Sentence::Uterus);
            m_effusion = true;
        } else {
            const PhraseResult result = phrase(Uterus);
            lineIfFound(result);
            m_effusion = m_effusion || result.effusion;
        }
    }
    pregnancy();
    adnexa();
    // The effusion line comes after the uterus, pregnancy and adnexa so that all their effusion
    // flags are gathered first.
    if (m_effusion)
        line(sentence(Sentence::RectouterineEffusion));
    // Called before the pleural effusion, ascites and body surface lines; those lines still go
    // into m_block, which assemble places before the normal sentence.
    closeNormalSentence();
    if (ticked(PleuralEffusion))
        line(sentence(Sentence::PleuralEffusion));
    if (ticked(Ascites))
        line(sentence(Sentence::Ascites));
    if (ticked(BodySurface)) {
        m_composed = true;
        if (normal(BodySurface))
            m_normal += sentence(Sentence::BodySurfaceNormal);
        else
            lineIfFound(phrase(BodySurface));
    }
    QString text = assemble();
    // The ovulation sentence follows everything, unnumbered, and is appended even when assemble
    // returned empty.
    if (ticked(Ovulation))
        text += sentence(Sentence::Ovulation);
    return text;
}

} // namespace

namespace ImpressionComposer {

QString composeImpression(const SelectionState &selection)
{
    // Uses a default-constructed ReportWording.
    return composeImpression(selection, ReportWording());
}

QString composeImpression(const SelectionState &selection, const ReportWording &wording)
{
    // A fresh Impression per call, since run accumulates its numbering and flags.
    return Impression(selection, wording).run();
}

} // namespace ImpressionComposer
