#pragma once

#include "DatabaseFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class RecordEngine;

// One examination as the diagnosis page hands it over for filing: the texts
// as typed (spaces are removed here) and the report picture as a JPEG file.
struct ExaminationEntry {
    QString name;
    QString sexText; // "男" files as male, anything else as female
    QString age;
    QString ageUnitCaption; // "岁", "月", anything else days
    QString addressCaption; // "地址", "住院号", "门诊号", "床号"; another leaves 地址标识 0
    QString address;
    QString findings;
    QString impression;
    QString remarks;
    QDateTime time;
    QString referringDoctor;
    QString examiningDoctor;
    QString department;
    QByteArray picture;
};

// A tree node that a filing added, in the order they were appended.
struct FiledNode {
    int index = -1;
    int parent = -1;
    QString text;
    int icon = 0;
    int selectedIcon = 0;
};

struct FilingResult {
    bool ok = false;
    DatabaseFailure failure; // why nothing was filed
    QList<FiledNode> nodes;  // year and month folders when new, then the examination
    // The values as stored, for learning departments and doctors.
    QString department;
    QString referringDoctor;
    QString examiningDoctor;

    int examinationIndex() const { return nodes.isEmpty() ? -1 : nodes.last().index; }
};

namespace Filing {

// Appends the examination to the record database "超声库", under the last year
// folder and its last month when they match the examination's date, else
// under new folders appended before it. Everything is written in one
// transaction: on failure the table is exactly as it was and the result says
// why.
FilingResult FileExamination(RecordEngine &engine, const ExaminationEntry &entry);

} // namespace Filing
