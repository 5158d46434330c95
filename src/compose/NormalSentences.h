#pragma once

#include <QString>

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

} // namespace NormalSentences
