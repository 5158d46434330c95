#pragma once

#include <QString>

// The fixed wording of the impression: the names organs found normal have in
// the closing sentence, the notes that end it, and the sentences written on
// lines of their own.
namespace ImpressionSentences {

enum Name {
    // Names in the closing sentence
    Heart,
    NeckVessels,
    EyesBoth,
    RightEye,
    LeftEye,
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
    RightKidneyInPair,
    LeftKidneyInPair,
    RightKidneyAlone,
    LeftKidneyAlone,
    UretersBoth,
    RightUreter,
    LeftUreter,
    Bladder,
    Prostate,
    TestesBoth,
    RightTestis,
    LeftTestis,
    Uterus,
    AdnexaBothNormal,
    AdnexaBoth,
    RightAdnexa,
    LeftAdnexa,
    NothingAbnormal,
    // Notes ending the closing sentence, first in it or after other words
    GallbladderNotShown,
    GallbladderNotShownAfter,
    PancreasNotShown,
    PancreasNotShownAfter,
    BladderNotShown,
    BladderNotShownAfter,
    ProstateNotShown,
    ProstateNotShownAfter,
    AppendixNormal,
    AppendixNormalAfter,
    BowelNormal,
    BowelNormalAfter,
    // Sentences of their own
    RectouterineEffusion,
    PleuralEffusion,
    Ascites,
    VeryEarlyPregnancy,
    EarlyPregnancy,
    EarlyMidPregnancy,
    MidLatePregnancy,
    Maternal,
    BodySurfaceNormal,
    Ovulation,
    Count
};

QString text(Name name);

} // namespace ImpressionSentences
