#pragma once

#include "OrganCatalogue.h"
#include "SelectionState.h"

#include <QStringList>
#include <QtGlobal>

// Organs named by their captions, as the tests' tables write them.
inline int organNumber(const QString &caption)
{
    for (const Organ &organ : OrganCatalogue::organs()) {
        if (organ.caption == caption)
            return organ.number;
    }
    qFatal("no organ %s", qPrintable(caption));
    return 0;
}

// "肝脏:ac 胆囊" ticks 肝脏 with the codes "ac" and 胆囊 without codes.
inline SelectionState preparedSelection(const QString &spec)
{
    SelectionState state;
    for (const QString &item : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        state.setOrgan(organNumber(parts.at(0)), true, parts.value(1));
    }
    return state;
}
