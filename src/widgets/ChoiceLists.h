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
