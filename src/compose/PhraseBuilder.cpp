#include "PhraseBuilder.h"

#include "CodeAlphabet.h"

using namespace Qt::StringLiterals;
using CodeAlphabet::holdsAny;

namespace {

void join(QString &text, const QString &joiner, const QString &phrase)
{
    if (!text.isEmpty())
        text += joiner;
    text += phrase;
}

} // namespace

namespace PhraseBuilder {

PhraseResult build(const PhraseSpec &spec, QStringView codes, QStringView prefix)
{
    PhraseResult result;
    QString text;
    bool clearFound = false;
    bool whole = false;
    QString wholeText;
    for (const PhraseStep &step : spec.steps) {
        if (!CodeAlphabet::ruleApplies(codes, step.anyOf, step.noneOf))
            continue;
        switch (step.kind) {
        case PhraseStep::Add:
            join(text, spec.joiner, text.isEmpty() || step.laterPhrase.isEmpty() ? step.phrase : step.laterPhrase);
            result.found = true;
            break;
        case PhraseStep::Replace:
            text = step.phrase;
            result.found = true;
            break;
        case PhraseStep::Start:
            text = step.phrase;
            break;
        case PhraseStep::Whole:
            whole = true;
            wholeText = step.phrase;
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
        }
    }
    result.found = (result.found || spec.alwaysFound) && !clearFound;
    if (whole)
        result.phrase = wholeText;
    else
        result.phrase = (spec.sidePrefix ? prefix.toString() : QString()) + text + u"。"_s;
    return result;
}

PhraseResult kidney(QStringView codes, QStringView prefix)
{
    const QString x = prefix.toString();
    auto has = [codes](char16_t code) { return codes.contains(QChar(code)); };
    const bool a = has(u'a'), b = has(u'b'), c = has(u'c'), d = has(u'd'), e = has(u'e');

    QString first;
    bool ureterInvolved = false;
    bool stoneUsed = false;
    const QString mild = x + u"肾轻中度积水"_s;
    const QString severe = x + u"肾重度积水"_s;
    if (a && (c || d)) {
        first = x + u"输尿管段结石伴"_s + (c ? mild : severe);
        ureterInvolved = true;
    } else if (b && (c || d)) {
        first = x + u"输尿管上段扩张伴"_s + (c ? mild : severe);
        ureterInvolved = true;
    } else if (e && (c || d)) {
        first = x + u"肾结石伴"_s + (c ? mild : severe);
        stoneUsed = true;
    } else if (c) {
        first = mild;
    } else if (!d && a) {
        first = x + u"输尿管段结石"_s;
        ureterInvolved = true;
    } else if (!d && b) {
        first = x + u"输尿管段扩张"_s;
        ureterInvolved = true;
    } else if (d) {
        first = severe;
    }

    PhraseResult result;
    QString text = first;
    const std::pair<char16_t, const char16_t *> later[] = {{u'r', u"肾重复肾"},
                                                           {u'f', u"肾囊性占位（肾囊肿）"},
                                                           {u'g', u"肾囊性占位（肾盂旁囊肿）"},
                                                           {u'h', u"肾囊性占位（多囊肾）"},
                                                           {u'i', u"肾皮质内钙化灶"},
                                                           {u'j', u"肾钙乳症"},
                                                           {u'e', u"肾结石"},
                                                           {u'k', u"肾实质性占位（肾错构瘤可能）"},
                                                           {u'l', u"肾实质性占位（肾细胞癌可能）"},
                                                           {u'm', u"肾实质性占位（肾盂癌）"},
                                                           {u'n', u"肾结核"},
                                                           {u'o', u"肾挫伤"},
                                                           {u'p', u"肾部分裂伤"},
                                                           {u'q', u"肾全层裂伤"}};
    for (const auto &[code, phrase] : later) {
        if (!has(code) || (code == u'e' && stoneUsed))
            continue;
        join(text, u"伴"_s, x + QString::fromUtf16(phrase));
    }
    const bool missing = has(u's');
    if (missing)
        text = x + u"肾未探及"_s;
    result.found = !text.isEmpty();
    result.phrase = text + u"。"_s;
    result.ureterNormal = !ureterInvolved && !missing;
    return result;
}

PhraseResult neckVessels(QStringView codes)
{
    struct Finding {
        char16_t right, left;
        const char16_t *both, *bothLater, *rightOnly, *rightLater, *leftOnly, *leftLater;
    };
    // The "，" forms differ from the bare forms in more than the comma for
    // some findings ("内附壁斑块"); both are kept as written.
    static const Finding findings[] = {
        {u'a', u'h', u"双侧颈动脉内中膜增厚", u"，双侧颈动脉内中膜增厚", u"右颈动脉内中膜增厚", u"，右颈动脉内中膜增厚",
         u"左颈动脉内中膜增厚", u"，左颈动脉内中膜增厚"},
        {u'b', u'i', u"双侧颈总动脉附壁斑块", u"，双侧颈总动脉附壁斑块", u"右颈总动脉附壁斑块",
         u"，右颈总动脉内附壁斑块", u"左颈总动脉附壁斑块", u"，左颈总动脉附壁斑块"},
        {u'c', u'j', u"双侧颈内动脉附壁斑块", u"，双侧颈内动脉附壁斑块", u"右颈内动脉附壁斑块",
         u"，右颈内动脉内附壁斑块", u"左颈内动脉附壁斑块", u"，左颈内动脉附壁斑块"},
        {u'd', u'k', u"双侧颈外动脉附壁斑块", u"，双侧颈外动脉附壁斑块", u"右颈外动脉附壁斑块",
         u"，右颈外动脉内附壁斑块", u"左颈外动脉附壁斑块", u"，左颈外动脉附壁斑块"},
        {u'e', u'l', u"双椎动脉发育细小", u"，双侧椎动脉发育细小", u"右椎动脉发育细小", u"，右椎动脉发育细小",
         u"左椎动脉发育细小", u"，左椎动脉发育细小"},
        // Steal on both sides cannot be told apart: the right one wins.
        {u'o', u'p', nullptr, nullptr, u"右锁骨下动脉盗血", u"，右锁骨下动脉盗血", u"左锁骨下动脉盗血",
         u"，左锁骨下动脉盗血"},
        {u'f', u'm', u"双侧椎动脉走行扭曲", u"，双侧椎动脉走行扭曲", u"右椎动脉走行扭曲", u"，右椎动脉走行扭曲",
         u"左椎动脉走行扭曲", u"，左椎动脉走行扭曲"},
        {u'g', u'n', u"双侧椎动脉附壁斑块", u"，双侧椎动脉附壁斑块", u"右椎动脉附壁斑块", u"，右椎动脉内附壁斑块",
         u"左椎动脉附壁斑块", u"，左椎动脉附壁斑块"},
    };
    PhraseResult result;
    QString text;
    for (const Finding &finding : findings) {
        const bool right = codes.contains(QChar(finding.right));
        const bool left = codes.contains(QChar(finding.left));
        const char16_t *bare = nullptr;
        const char16_t *joined = nullptr;
        if (right && left && finding.both) {
            bare = finding.both;
            joined = finding.bothLater;
        } else if (right) {
            bare = finding.rightOnly;
            joined = finding.rightLater;
        } else if (left) {
            bare = finding.leftOnly;
            joined = finding.leftLater;
        }
        if (bare == nullptr)
            continue;
        text += QString::fromUtf16(text.isEmpty() ? bare : joined);
        result.found = true;
    }
    result.phrase = text + u"。"_s;
    if (!holdsAny(codes, u"abcdefgo"))
        result.sideText = u"右侧颈动脉"_s;
    else if (!holdsAny(codes, u"hijklmnp"))
        result.sideText = u"左侧颈动脉"_s;
    return result;
}

} // namespace PhraseBuilder
