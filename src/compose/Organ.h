#pragma once

#include <QList>
#include <QRect>
#include <QString>

// What a left click on an organ box does besides ticking it.
enum class LeftClickRule { Plain, Uterus, PregnancyStage, Adnexa, Ovulation, Effusion };

// One organ of the quick-selection panel.
struct Organ {
    int number = 0;
    QString checkBoxName;
    QString caption;
    int page = 0;   // 0 first, 1 second page of the organ tab control
    int row = 0;    // 1-based
    int column = 0; // 1-based
    QList<QString> diseases;
    LeftClickRule rule = LeftClickRule::Plain;

    bool hasList() const { return !diseases.isEmpty(); }
    // The box's place and size within its tab page.
    QRect boxGeometry() const;
};
