#pragma once

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

// Adds stored names to a drop-down list. A box the doctor can type into starts
// empty rather than showing the first name as if it had been chosen.
inline void appendChoices(QComboBox *box, const QStringList &names)
{
    box->addItems(names);
    if (box->isEditable())
        box->setCurrentIndex(-1);
}

// Adds one name learned while the program runs; a box the doctor can type into
// keeps what was typed rather than taking the first name as chosen.
inline void addChoice(QComboBox *box, const QString &name)
{
    const QString text = box->currentText();
    const int current = box->currentIndex();
    box->addItem(name);
    if (box->isEditable() && current < 0) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

// Removes the last entry showing the name. Entries are found by their text,
// not by the name's position in a stored list: empty names the lists skipped
// would otherwise point at a neighbour. A box whose chosen entry goes keeps
// the text the doctor sees and chooses nothing: it never moves on to a
// neighbour's name, which would then print, file, filter or be deleted next as
// if the doctor had chosen it. Returns whether an entry was removed.
inline bool removeChoice(QComboBox *box, const QString &name)
{
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i) != name)
            continue;
        const QString text = box->currentText();
        const bool wasChosen = box->currentIndex() == i;
        // Pickers react to the doctor's choices only; a list change is none.
        const QSignalBlocker quiet(box);
        box->removeItem(i);
        if (wasChosen)
            box->setCurrentIndex(-1);
        if (box->isEditable() && box->currentText() != text)
            box->setEditText(text);
        return true;
    }
    return false;
}
