#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The prepared sentences the findings composer writes for an organ that is
// ticked without diseases.
namespace NormalSentences {

enum Name {
    EarlyMidPregnancy,
    MidLatePregnancy,
    Heart,
    Carotid,
    EyesBoth,
    RightEyeInPair,
    LeftEyeInPair,
    RightEyeAlone,
    LeftEyeAlone,
    Thyroid,
    BreastsBoth,
    RightBreastInPair,
    LeftBreastInPair,
    RightBreastAlone,
    LeftBreastAlone,
    Stomach,
    Liver,
    Gallbladder,
    Pancreas,
    Spleen,
    KidneysBoth,
    RightKidney,
    LeftKidney,
    Bladder,
    Prostate,
    TestesBoth,
    RightTestis,
    LeftTestis,
    Appendix,
    Bowel,
    Uterus,
    VeryEarlyPregnancy,
    EarlyPregnancy,
    AdnexaBoth,
    RightAdnexa,
    LeftAdnexa,
    RightAdnexaThenLeft,
    Ovulation,
    PleuralEffusion,
    Ascites,
    BodySurface,
    Count
};

QString text(Name name);

// A short stable name of each sentence, as stored files and exports name it
// ("liver", "kidneys-both").
QString key(Name name);
// The sentence of `key`; Count when no sentence has it.
Name fromKey(QStringView key);
// When the sentence is written, in words for the doctor ("只勾选右眼").
QString label(Name name);
// The organs whose ticked state chooses the sentence: one, or both members of a pair.
QList<int> organsOf(Name name);
// The sentences an organ may write when it is ticked without diseases.
QList<Name> sentencesOf(int organ);

} // namespace NormalSentences
