/*
 * Builds the findings text from the organ selection in one pass. Composition::run visits the
 * organs in report order, and each visit writes either the organ's normal sentence or its
 * builder's text into the maternal part. Each visit also records whether it wants the closing CDFI
 * sentence and whether CDFI was already reported. Left/right pairs are merged so that two normal
 * sides share one sentence. After the closing sentence, effusions and body surface are appended,
 * and the fetal text, kept apart, is joined to the maternal one under headings when both exist.
 */
#include "FindingsComposer.h"

#include "FindingsBuilderTable.h"
#include "NormalSentences.h"
#include "OrganNumber.h"
#include "ReportWording.h"
#include "SelectionState.h"

using namespace Qt::StringLiterals;
using namespace OrganNumber;
namespace N = NormalSentences;

namespace {

// Whether a written organ asks for the closing CDFI sentence that is added after the organs.
enum class Closing { No, Yes };
// How an organ affects "CDFI reported".
enum class Cdfi {
    AsBuilder,         // set when the builder answers yes
    NormalOrAsBuilder, // set when normal; with codes as the builder answers
    Always,            // set whenever the organ is written
    Untouched,         // no change
};

class Composition {
public:
    Composition(const SelectionState &selection, const ReportWording &wording)
        : m_selection(selection), m_wording(wording)
    {}

    QString run();

private:
    bool ticked(int organ) const { return m_selection.isTicked(organ); }
    QString codes(int organ) const { return m_selection.codes().text(organ); }
    // Every organ with a disease list has a builder; codes on an organ
    // without one cannot be ticked, so such an organ reads as normal.
    bool hasCodes(int organ) const
    {
        return !codes(organ).isEmpty() && FindingsBuilderTable::forOrgan(organ) != nullptr;
    }
    // hasCodes is checked before every call, so the empty fallback is reached only if that check
    // is skipped; the department's own sentences for these codes go along to the builder.
    BuilderResult build(int organ, QStringView side = {}) const
    {
        const QString ticked = codes(organ);
        return FindingsBuilderTable::build(organ, ticked, side, m_wording.findingsSentences(organ, ticked))
            .value_or(BuilderResult{});
    }
    QString normalText(N::Name name) const { return m_wording.normalSentence(name); }

    // One side of a pair: its normal sentence, or its builder's text with
    // the side word; `reports` gathers the builder's CDFI answer.
    QString side(int organ, const QString &word, N::Name normal, bool &reports) const;
    void fetus();
    void single(int organ, N::Name normal, Closing closing, Cdfi cdfi, const QString &afterBuilderText = {},
                const QString &closesNotWhen = {});
    void eyes();
    void breasts();
    void kidneys();
    void testes();
    void adnexa();
    void outsideClosing();

    // Appends one organ's contribution to the maternal text.
    void write(const QString &text, bool closes, bool reportsCdfi)
    {
        // An empty contribution changes nothing, not even the closing and CDFI flags.
        if (text.isEmpty())
            return;
        m_maternal += text;
        m_maternalPresent = true;
        m_closingWanted = m_closingWanted || closes;
        m_cdfiReported = m_cdfiReported || reportsCdfi;
    }

    const SelectionState &m_selection;
    const ReportWording &m_wording;
    QString m_fetal;
    QString m_maternal;
    bool m_cdfiReported = false;
    bool m_closingWanted = false;
    bool m_maternalPresent = false;
};

QString Composition::run()
{
    // The order of these calls is the order of the organs in the text.
    fetus();
    // The heart and neck-vessel normal sentences count as reporting CDFI; the blank line follows
    // only the heart's builder text.
    single(Heart, N::Heart, Closing::No, Cdfi::NormalOrAsBuilder, u"\r\n\r\n"_s);
    single(NeckVessels, N::Carotid, Closing::No, Cdfi::NormalOrAsBuilder);
    eyes();
    single(Thyroid, N::Thyroid, Closing::Yes, Cdfi::AsBuilder);
    breasts();
    single(Stomach, N::Stomach, Closing::Yes, Cdfi::AsBuilder);
    single(Liver, N::Liver, Closing::Yes, Cdfi::AsBuilder);
    single(Gallbladder, N::Gallbladder, Closing::Yes, Cdfi::AsBuilder);
    single(Pancreas, N::Pancreas, Closing::Yes, Cdfi::AsBuilder, {}, u"胰腺因胃肠气干扰未显示。"_s);
    single(Spleen, N::Spleen, Closing::Yes, Cdfi::AsBuilder);
    kidneys();
    single(Bladder, N::Bladder, Closing::Yes, Cdfi::AsBuilder, {}, u"膀胱无尿未显示。"_s);
    single(Prostate, N::Prostate, Closing::Yes, Cdfi::AsBuilder);
    testes();
    single(Appendix, N::Appendix, Closing::No, Cdfi::AsBuilder);
    single(Bowel, N::Bowel, Closing::Yes, Cdfi::AsBuilder);
    single(Uterus, N::Uterus, Closing::Yes, Cdfi::AsBuilder);
    // When both early stages are ticked, only the very early one is written.
    if (ticked(VeryEarlyPregnancy))
        single(VeryEarlyPregnancy, N::VeryEarlyPregnancy, Closing::Yes, Cdfi::AsBuilder);
    else
        single(EarlyPregnancy, N::EarlyPregnancy, Closing::Yes, Cdfi::AsBuilder);
    adnexa();
    single(Ovulation, N::Ovulation, Closing::No, Cdfi::Untouched);

    // Example: a normal liver alone wants the closing and reports nothing, so the sentence is
    // added; a normal heart alone has Closing::No and gets none.
    if (m_closingWanted && !m_cdfiReported)
        m_maternal += u"CDFI：上述脏器未探及异常血流信号。"_s;
    // Effusions and body surface come after the closing sentence and have no effect on it.
    outsideClosing();

    const bool fetalPresent = !m_fetal.isEmpty();
    // Headings appear only when both parts exist; otherwise the part present is returned bare, and
    // an empty string when neither is.
    if (fetalPresent && m_maternalPresent)
        return u"胎儿：\r\n"_s + m_fetal + u"\r\n\r\n母体：\r\n"_s + m_maternal;
    if (m_maternalPresent)
        return m_maternal;
    return m_fetal;
}

void Composition::fetus()
{
    // The early-to-middle stage wins when both are ticked; the fetal
    // builders' CDFI answers do not matter.
    for (auto [organ, normal] :
         {std::pair{EarlyMidPregnancy, N::EarlyMidPregnancy}, std::pair{MidLatePregnancy, N::MidLatePregnancy}}) {
        if (!ticked(organ))
            continue;
        // The loop returns after the first ticked stage, and the fetal text never goes through
        // write, so it sets no maternal flag.
        m_fetal = hasCodes(organ) ? build(organ).text : normalText(normal);
        return;
    }
}

void Composition::single(int organ, N::Name normal, Closing closing, Cdfi cdfi, const QString &afterBuilderText,
                         const QString &closesNotWhen)
{
    if (!ticked(organ))
        return;
    const bool closes = closing == Closing::Yes;
    if (!hasCodes(organ)) {
        // A normal sentence reports CDFI only for the NormalOrAsBuilder and Always kinds.
        write(normalText(normal), closes, cdfi == Cdfi::NormalOrAsBuilder || cdfi == Cdfi::Always);
        return;
    }
    const BuilderResult result = build(organ);
    // Always wins, Untouched ignores the builder, and the other two follow its answer.
    const bool reports = cdfi == Cdfi::Always || (cdfi != Cdfi::Untouched && result.cdfiReported);
    // afterBuilderText is added only after builder text, and the closesNotWhen test compares the
    // builder text alone: for the pancreas, a builder text exactly equal to the given sentence is
    // written without asking for the closing.
    write(result.text + afterBuilderText, closes && (closesNotWhen.isEmpty() || result.text != closesNotWhen), reports);
}

QString Composition::side(int organ, const QString &word, N::Name normal, bool &reports) const
{
    // The side word goes into the builder only; a normal side uses its own sentence and leaves
    // reports as it was.
    if (!hasCodes(organ))
        return normalText(normal);
    const BuilderResult result = build(organ, word);
    reports = reports || result.cdfiReported;
    return result.text;
}

void Composition::eyes()
{
    const bool right = ticked(RightEye);
    const bool left = ticked(LeftEye);
    if (!right && !left)
        return;
    // The eye sentences always count as reporting CDFI.
    bool reports = true;
    QString text;
    // Two normal eyes share one sentence; otherwise each side is written, and a normal side uses
    // its in-pair wording.
    if (right && left) {
        if (!hasCodes(RightEye) && !hasCodes(LeftEye))
            text = normalText(N::EyesBoth);
        else
            text =
                side(RightEye, u"右"_s, N::RightEyeInPair, reports) + side(LeftEye, u"左"_s, N::LeftEyeInPair, reports);
    } else if (right) {
        // A single ticked eye uses the alone wording instead of the in-pair one.
        text = side(RightEye, u"右"_s, N::RightEyeAlone, reports);
    } else {
        text = side(LeftEye, u"左"_s, N::LeftEyeAlone, reports);
    }
    write(text, true, reports);
}

void Composition::breasts()
{
    const bool right = ticked(RightBreast);
    const bool left = ticked(LeftBreast);
    if (!right && !left)
        return;
    bool reports = false;
    // "右侧"/"左侧" stand in front of the builder's text, which carries no side.
    auto abnormal = [&](int organ, const QString &sideWord) -> QString {
        // Breast builders get no side word; the prefix here supplies it.
        const BuilderResult result = build(organ);
        reports = reports || result.cdfiReported;
        return sideWord + result.text;
    };
    QString text;
    const bool rightCodes = hasCodes(RightBreast);
    const bool leftCodes = hasCodes(LeftBreast);
    if (right && left) {
        if (!rightCodes && !leftCodes)
            text = normalText(N::BreastsBoth);
        else if (rightCodes && !leftCodes)
            text = abnormal(RightBreast, u"右侧"_s) + normalText(N::LeftBreastInPair);
        else if (!rightCodes)
            // The right sentence ends with "左侧", which leads into the left text.
            text = normalText(N::RightBreastInPair) + abnormal(LeftBreast, {});
        else
            text = abnormal(RightBreast, u"右侧"_s) + abnormal(LeftBreast, u"左侧"_s);
    } else if (right) {
        text = rightCodes ? abnormal(RightBreast, u"右侧"_s) : normalText(N::RightBreastAlone);
    } else {
        text = leftCodes ? abnormal(LeftBreast, u"左侧"_s) : normalText(N::LeftBreastAlone);
    }
    write(text, true, reports);
}

void Composition::kidneys()
{
    const bool right = ticked(RightKidney);
    const bool left = ticked(LeftKidney);
    if (!right && !left)
        return;
    bool reports = false;
    QString text;
    // Only two normal kidneys merge; in every other case each ticked side is written right then
    // left, and a normal side uses its own sentence.
    if (right && left && !hasCodes(RightKidney) && !hasCodes(LeftKidney))
        text = normalText(N::KidneysBoth);
    else
        text = (right ? side(RightKidney, u"右"_s, N::RightKidney, reports) : QString()) +
               (left ? side(LeftKidney, u"左"_s, N::LeftKidney, reports) : QString());
    write(text, true, reports);
}

void Composition::testes()
{
    const bool right = ticked(RightTestis);
    const bool left = ticked(LeftTestis);
    if (!right && !left)
        return;
    bool reports = false;
    QString text;
    const bool rightCodes = hasCodes(RightTestis);
    const bool leftCodes = hasCodes(LeftTestis);
    // Example: right codes "ab" and left codes "ab" give one text, while "ab" against "ba" falls
    // through to two separate sides.
    if (right && left && !rightCodes && !leftCodes)
        text = normalText(N::TestesBoth);
    else if (right && left && rightCodes && leftCodes && codes(RightTestis) == codes(LeftTestis))
        // Same diseases ticked in the same order on both sides: one "双" text.
        text = side(RightTestis, u"双"_s, N::RightTestis, reports);
    else
        text = (right ? side(RightTestis, u"右"_s, N::RightTestis, reports) : QString()) +
               (left ? side(LeftTestis, u"左"_s, N::LeftTestis, reports) : QString());
    write(text, true, reports);
}

void Composition::adnexa()
{
    const bool right = ticked(RightAdnexa);
    const bool left = ticked(LeftAdnexa);
    if (!right && !left)
        return;
    const bool rightCodes = hasCodes(RightAdnexa);
    const bool leftCodes = hasCodes(LeftAdnexa);
    // Adnexa builders get no side word, since the side is added below; an empty BuilderResult
    // stands for a side without codes, with cdfiReported false.
    const BuilderResult rightResult = rightCodes ? build(RightAdnexa) : BuilderResult{};
    const BuilderResult leftResult = leftCodes ? build(LeftAdnexa) : BuilderResult{};
    const QString &rightText = rightResult.text;
    const QString &leftText = leftResult.text;
    const bool rightBoth = rightResult.bilateral;
    const bool leftBoth = leftResult.bilateral;

    QString text;
    // bilateral means the builder's text covers both sides, so no side word is added; with codes
    // on both sides, a bilateral left text is written alone.
    if (right && left) {
        if (!rightCodes && !leftCodes)
            text = normalText(N::AdnexaBoth);
        else if (rightCodes && !leftCodes)
            text = rightBoth ? rightText : QString(u"右"_s + rightText + normalText(N::LeftAdnexa));
        else if (!rightCodes)
            text = leftBoth ? leftText : QString(normalText(N::RightAdnexaThenLeft) + leftText);
        else if (leftBoth)
            text = leftText;
        else if (rightBoth)
            // Both ovaries are described on the right already; the left
            // findings follow as their own side.
            text = rightText + u"左"_s + leftText;
        else
            text = u"右"_s + rightText + u"左"_s + leftText;
    } else if (right) {
        // A finding on one adnexa names its side, as it does beside the
        // other adnexa; only a text about both ovaries goes without.
        text = !rightCodes ? normalText(N::RightAdnexa) : rightBoth ? rightText : QString(u"右"_s + rightText);
    } else {
        text = !leftCodes ? normalText(N::LeftAdnexa) : leftBoth ? leftText : QString(u"左"_s + leftText);
    }
    // CDFI is taken from both builders, whichever text was written.
    const bool reports = rightResult.cdfiReported || leftResult.cdfiReported;
    write(text, true, reports);
}

void Composition::outsideClosing()
{
    // Unlike write, this sets no closing or CDFI flag, since run calls it after the closing
    // sentence is decided.
    auto add = [this](const QString &text) {
        if (text.isEmpty())
            return;
        m_maternal += text;
        m_maternalPresent = true;
    };
    if (ticked(PleuralEffusion))
        add(normalText(N::PleuralEffusion));
    if (ticked(Ascites))
        add(normalText(N::Ascites));
    if (ticked(BodySurface)) {
        if (!hasCodes(BodySurface))
            add(normalText(N::BodySurface));
        else
            add(build(BodySurface).text);
    }
}

} // namespace

namespace FindingsComposer {

// Uses a default-constructed ReportWording.
QString composeFindings(const SelectionState &selection)
{
    return composeFindings(selection, ReportWording());
}

QString composeFindings(const SelectionState &selection, const ReportWording &wording)
{
    // A fresh Composition per call, since its text and flags accumulate during run.
    return Composition(selection, wording).run();
}

} // namespace FindingsComposer
