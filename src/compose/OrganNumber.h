/*
 * Names each organ's number, 1 to 31, in the same order as the organ catalogue's entries and the
 * phrase tables' keys. OrganCatalogue::organ(n) reads index n - 1, so renumbering an organ means
 * reordering the catalogue to match.
 */
#pragma once

// Organ numbers: the tag of each organ check box and the index of its
// FindingCodes slot.
namespace OrganNumber {
constexpr int Liver = 1;
constexpr int Gallbladder = 2;
constexpr int Pancreas = 3;
constexpr int Spleen = 4;
constexpr int RightKidney = 5;
constexpr int LeftKidney = 6;
constexpr int Stomach = 7;
constexpr int Appendix = 8;
constexpr int Bladder = 9;
constexpr int Prostate = 10;
constexpr int Thyroid = 11;
constexpr int Heart = 12;
constexpr int Uterus = 13;
constexpr int RightAdnexa = 14;
constexpr int LeftAdnexa = 15;
constexpr int Ovulation = 16;
constexpr int RightBreast = 17;
constexpr int LeftBreast = 18;
constexpr int VeryEarlyPregnancy = 19;
constexpr int EarlyPregnancy = 20;
constexpr int EarlyMidPregnancy = 21;
constexpr int MidLatePregnancy = 22;
constexpr int Bowel = 23;
constexpr int RightTestis = 24;
constexpr int LeftTestis = 25;
constexpr int RightEye = 26;
constexpr int LeftEye = 27;
constexpr int BodySurface = 28;
constexpr int NeckVessels = 29;
constexpr int Ascites = 30;
constexpr int PleuralEffusion = 31;
constexpr int OrganCount = 31;
// SlotCount is larger than OrganCount, so slot indexes run past the last organ number.
constexpr int SlotCount = 35;
} // namespace OrganNumber
