#pragma once

#include <QComboBox>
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
// would otherwise point at a neighbour.
inline void removeChoice(QComboBox *box, const QString &name)
{
    for (int i = box->count() - 1; i >= 0; --i) {
        if (box->itemText(i) == name) {
            box->removeItem(i);
            return;
        }
    }
}
