#pragma once

#include <QList>
#include <QString>

// A findings builder described as data: ordered slots holding the pieces of
// the organ's normal description, and ordered rules that rewrite them for
// the ticked diseases. FindingsBuilder::build runs any of them.

struct BuilderSlot {
    QString role;          // a short name, for readers and tests
    QString text;          // the default wording, possibly empty
    bool fixed = false;    // no rule may touch it
    bool sideWord = false; // its default is the side word given by the composer
};

struct BuilderCondition {
    QString anyOf;      // fires when one of these codes is ticked; empty: always
    QString noneOf;     // ... and none of these is ticked
    int emptySlot = -1; // ... and this slot is empty (a default applied late)
    QString allOf;      // ... and every one of these is ticked (a finding on both sides)
};

struct BuilderAction {
    enum Kind {
        Set,       // slot becomes text
        Add,       // text appended to slot
        Prepend,   // text put in front of slot
        Clear,     // slot becomes empty
        Whole,     // output becomes text; slots and finishing are skipped
        Yes,       // answer yes to "CDFI reported"
        No,        // answer no
        Bilateral, // the text describes both sides
        Stop,      // apply no further rule
    };
    Kind kind = Set;
    int slot = -1;
    QString text;
    bool sidePrefix = false; // the side word stands in front of text
};

struct BuilderRule {
    BuilderCondition when;
    QList<BuilderAction> actions;
};

enum class Finishing {
    None,     // the joined text is the output
    Periods,  // every "。" becomes "，" and the last character becomes "。"
    LastMark, // only the last character becomes "。"
};

struct BuilderSpec {
    QString name;
    QList<BuilderSlot> slotList;
    QList<BuilderRule> rules;
    Finishing finishing = Finishing::None;
    // The finishing step covers the slots [finishBegin, finishEnd); the
    // slots outside are joined around it unfinished. finishEnd < 0: to the end.
    int finishBegin = 0;
    int finishEnd = -1;
    bool alwaysYes = false;

    int slotIndex(const QString &role) const
    {
        for (int i = 0; i < slotList.size(); ++i) {
            if (slotList.at(i).role == role)
                return i;
        }
        return -1;
    }
};
