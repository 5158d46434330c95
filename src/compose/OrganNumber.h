#pragma once

// Organ numbers: the tag of each organ check box and the index of its
// FindingCodes slot.
namespace OrganNumber {
enum : int {
    Liver = 1,
    Gallbladder = 2,
    Pancreas = 3,
    Spleen = 4,
    RightKidney = 5,
    LeftKidney = 6,
    Stomach = 7,
    Appendix = 8,
    Bladder = 9,
    Prostate = 10,
    Thyroid = 11,
    Heart = 12,
    Uterus = 13,
    RightAdnexa = 14,
    LeftAdnexa = 15,
    Ovulation = 16,
    RightBreast = 17,
    LeftBreast = 18,
    VeryEarlyPregnancy = 19,
    EarlyPregnancy = 20,
    EarlyMidPregnancy = 21,
    MidLatePregnancy = 22,
    Bowel = 23,
    RightTestis = 24,
    LeftTestis = 25,
    RightEye = 26,
    LeftEye = 27,
    BodySurface = 28,
    NeckVessels = 29,
    Ascites = 30,
    PleuralEffusion = 31,
};
constexpr int OrganCount = 31;
constexpr int SlotCount = 35;
} // namespace OrganNumber
