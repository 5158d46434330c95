#pragma once

#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>

// Which page is printed: the examination in hand, or a filed one from the
// record view, whose examining doctor stands on the bottom row's own line.
enum class ReportKind { Diagnosis, Record };

// Everything one report page needs, copied from the controls at the moment
// of printing, so that the page can be drawn on any thread while the doctor
// goes on typing. Texts are as the boxes hold them; the layout removes the
// spaces where the page wants none and breaks the long texts into lines.
struct ReportSnapshot {
    ReportKind kind = ReportKind::Diagnosis;
    bool paperA4 = false;
    QString title;
    QString name;
    QString sex;
    QString age;
    QString ageUnit;
    // "地址", "住院号", "门诊号" or "床号"; it decides where the address and
    // the department stand.
    QString addressCaption;
    QString address;
    QString department;
    QString findings;
    QString impression;
    QString remarks;
    QDate date;
    QString referringDoctor;
    QString examiningDoctor;
    // The report picture at full resolution; null prints none.
    QImage picture;
    // The on-screen picture's size in pixels, which sets the printed size.
    QSize pictureBoard{472, 184};
};
