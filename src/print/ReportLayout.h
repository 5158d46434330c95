#pragma once

#include "ReportSnapshot.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QStringList>

// The paper of a report: its size in millimetres and, in 0.01 mm, its size
// and the margins every position of the page counts from.
struct ReportPaper {
    QSizeF sizeMm;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
};

// One text of the page: the top-left corner of its first line (the top of
// the line box) in 0.01 mm inside the margins, its font, and its lines.
struct ReportText {
    QPoint position;
    int points = 0;
    bool bold = false;
    QStringList lines;
    // The width the text may take from its x before it would run into what
    // stands to its right; a longer text is cut between characters. 0: any.
    int room = 0;
    // A text of a section: its lines end above this y, where the next
    // heading stands, and go on on a further sheet. 0: not a section text.
    int bottom = 0;
    // Printed on every sheet of a report that takes more than one.
    bool repeats = false;

    bool operator==(const ReportText &) const = default;
};

struct ReportLine {
    QPoint from;
    QPoint to;
    bool repeats = false;

    bool operator==(const ReportLine &) const = default;
};

// A report page as data: what is drawn where, in the order it is drawn
// (texts, then lines, then the picture). Positions are in 0.01 mm from the
// top-left corner of the printable area inside the margins.
struct ReportPage {
    static constexpr int LineWidth = 20;

    ReportPaper paper;
    QString title;
    QList<ReportText> texts;
    QList<ReportLine> lines;
    QRect pictureRect;
    QImage picture;
    // Where "第n页 共m页" stands (its centre x and its top) when the report
    // takes more than one sheet.
    QPoint pageNumber;
};

namespace ReportLayout {

inline constexpr int FindingsWidth = 74;
inline constexpr int RemarksWidth = 97;
inline constexpr int ValuePoints = 13;
inline constexpr int PageNumberPoints = 10;
inline constexpr char16_t FontFamily[] = u"AR PL UMing CN";

ReportPaper paper(bool a4);
// The report as one page, every text whole; ReportPainter fits it to the
// paper's sheets.
ReportPage layout(const ReportSnapshot &snapshot);
// "第n页 共m页".
QString pageNumberText(int sheet, int sheets);
// "\n" and "\r" alone become "\r\n", the line break of the system's texts.
QString withCrLf(const QString &text);

} // namespace ReportLayout
