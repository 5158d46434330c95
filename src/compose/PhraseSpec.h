#pragma once

#include <QList>
#include <QString>

// An impression phrase builder described as data: steps tested in a fixed
// order, each adding a phrase when its codes are ticked. PhraseBuilder::build
// runs any of them.

struct PhraseStep {
    enum Kind {
        Add,        // add the phrase, after the joiner unless the text is empty
        Replace,    // the text so far becomes the phrase
        Start,      // the text so far becomes the phrase, which counts as no finding
        Whole,      // the result becomes the phrase as it stands, with no "。"
        ClearFound, // no line is to be written for this organ
        Bilateral,  // the finding concerns both sides
        Effusion,   // a rectouterine effusion is ticked
    };
    QString anyOf;  // fires when one of these codes is ticked; empty: always
    QString noneOf; // ... and none of these is ticked
    Kind kind = Add;
    QString phrase;
    QString laterPhrase; // the wording when the phrase is not the first; empty: the same
};

struct PhraseSpec {
    QString name;
    QString joiner;          // "伴", or "，" for the comma lists
    bool sidePrefix = false; // the side prefix stands in front of the whole text
    bool alwaysFound = false;
    QList<PhraseStep> steps;
};
