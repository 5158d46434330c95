#pragma once

#include <QList>
#include <QString>

// An impression phrase builder described as data: steps tested in a fixed
// order, each adding a phrase when its codes are ticked. PhraseBuilder::build
// runs any of them.

struct PhraseStep {
    enum Kind {
        Add,          // add the phrase, after the joiner unless the text is empty
        Replace,      // the text so far becomes the phrase
        Start,        // the text so far becomes the phrase, which counts as no finding
        Whole,        // the result becomes the phrase as it stands, with no "。"
        ClearFound,   // no line is to be written for this organ
        Bilateral,    // the finding concerns both sides
        Effusion,     // a rectouterine effusion is ticked
        UreterNormal, // the kidney's ureter is normal
        NormalSide,   // the phrase names the side whose vessels are normal
    };
    // Rows name only what they need, so every member has a default.
    QString allOf = {};  // fires when every one of these codes is ticked
    QString anyOf = {};  // ... and one of these (empty: no such condition)
    QString noneOf = {}; // ... and none of these
    Kind kind = Add;
    QString phrase = {};
    QString laterPhrase = {}; // the wording when the phrase is not the first; empty: the same
    // Of the steps sharing a group other than 0, only the first that applies fires.
    int group = 0;
};

enum class SidePrefix {
    None,
    Text,       // the side prefix stands in front of the whole text
    EachPhrase, // ... in front of every phrase written into the text
};

struct PhraseSpec {
    QString name;
    QString joiner; // "伴", or "，" for the comma lists
    SidePrefix sidePrefix = SidePrefix::None;
    bool alwaysFound = false;
    QList<PhraseStep> steps;
};
