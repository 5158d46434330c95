#pragma once

#include <QString>

// What an impression phrase builder gives back to the impression composer.
struct PhraseResult {
    QString phrase;            // ends with "。", or is empty
    bool found = false;        // at least one phrase was added
    bool ureterNormal = false; // kidneys: this side's ureter is normal
    bool bilateral = false;    // adnexa: the finding concerns both ovaries
    bool effusion = false;     // uterus and early pregnancy: rectouterine effusion
    QString sideText;          // neck vessels: the side whose arteries are normal
};
