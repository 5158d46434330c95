#include "ReportPainter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace {

// A report takes at most this many sheets: a document pasted into the
// remarks by mistake would otherwise print page after page.
constexpr int MaxSheets = 10;

// The longest start of `text` whose advance is at most `room`, cut between
// characters; the text itself when it fits.
QString cutToRoom(const QString &text, int room, const QFontMetricsF &metrics)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype next = i + (pair ? 2 : 1);
        if (metrics.horizontalAdvance(text.first(next)) > room)
            break;
        end = next;
        i = next;
    }
    return text.first(end);
}

// How many lines of a text whose first line's top is at y end above
// `bottom`, placed line under line as paint() places them; at least one.
qsizetype linesAbove(double y, int bottom, const QFontMetricsF &metrics)
{
    const double step = metrics.lineSpacing();
    if (step <= 0)
        return 1;
    qsizetype n = 0;
    for (; y + metrics.height() <= bottom; y += step)
        ++n;
    return qMax<qsizetype>(n, 1);
}

// The lines a text prints: trailing empty lines take no room.
qsizetype printedLines(const QStringList &lines)
{
    qsizetype n = lines.size();
    while (n > 0 && lines.at(n - 1).isEmpty())
        --n;
    return n;
}

} // namespace

namespace ReportPainter {

QFont font(int points, bool bold)
{
    // The report face: its glyphs extract from a PDF as the characters typed.
    QFont f(QString::fromUtf16(ReportLayout::FontFamily));
    f.setStyleStrategy(QFont::PreferOutline);
    f.setPixelSize(qRound(points * 2540.0 / 72.0));
    f.setBold(bold);
    f.setKerning(false);
    return f;
}

QPageSize pageSize(const ReportPaper &paper)
{
    return QPageSize(paper.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QList<ReportPage> sheets(const ReportPage &page, const QPaintDevice *device)
{
    ReportPage first = page;
    // Section texts and how many of their lines one sheet holds.
    struct Flow {
        qsizetype text;
        qsizetype perSheet;
        qsizetype lines;
    };
    QList<Flow> flows;
    qsizetype count = 1;
    for (qsizetype i = 0; i < first.texts.size(); ++i) {
        ReportText &t = first.texts[i];
        const QFontMetricsF metrics(font(t.points, t.bold), device);
        if (t.room > 0) {
            for (QString &line : t.lines)
                line = cutToRoom(line, t.room, metrics);
        }
        if (t.bottom > 0) {
            const Flow flow{i, linesAbove(t.position.y(), t.bottom, metrics), printedLines(t.lines)};
            flows.append(flow);
            count = qMax(count, (flow.lines + flow.perSheet - 1) / flow.perSheet);
        }
    }
    count = qMin<qsizetype>(count, MaxSheets);
    if (count == 1)
        return {first};

    QList<ReportPage> out;
    for (qsizetype n = 0; n < count; ++n) {
        ReportPage sheet;
        sheet.paper = first.paper;
        sheet.title = first.title;
        sheet.pageNumber = first.pageNumber;
        if (n == 0) {
            sheet.lines = first.lines;
            sheet.pictureRect = first.pictureRect;
            sheet.picture = first.picture;
        } else {
            for (const ReportLine &l : std::as_const(first.lines)) {
                if (l.repeats)
                    sheet.lines.append(l);
            }
        }
        qsizetype flow = 0;
        for (qsizetype i = 0; i < first.texts.size(); ++i) {
            const ReportText &t = first.texts.at(i);
            if (flow < flows.size() && flows.at(flow).text == i) {
                const Flow &f = flows.at(flow++);
                const qsizetype from = n * f.perSheet;
                if (from < f.lines) {
                    ReportText part = t;
                    part.lines = t.lines.mid(from, qMin(f.perSheet, f.lines - from));
                    sheet.texts.append(part);
                }
            } else if (n == 0 || t.repeats) {
                sheet.texts.append(t);
            }
        }
        const QString number = ReportLayout::pageNumberText(int(n + 1), int(count));
        const QFont numberFont = font(ReportLayout::PageNumberPoints, false);
        const double width = QFontMetricsF(numberFont, device).horizontalAdvance(number);
        const int x = static_cast<int>(first.pageNumber.x() - width / 2);
        sheet.texts.append({{x, first.pageNumber.y()}, ReportLayout::PageNumberPoints, false, {number}, 0, 0, false});
        out.append(sheet);
    }
    return out;
}

bool paintSheets(QPainter &painter, QPagedPaintDevice &device, const ReportPage &page)
{
    const QList<ReportPage> all = sheets(page, &device);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        paint(painter, all.at(i));
    }
    return true;
}

void paint(QPainter &painter, const ReportPage &page)
{
    QPaintDevice *device = painter.device();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(device->logicalDpiX() / 2540.0, device->logicalDpiY() / 2540.0);
    painter.translate(page.paper.left, page.paper.top);
    painter.setPen(Qt::black);

    for (const ReportText &t : page.texts) {
        const QFont textFont = font(t.points, t.bold);
        painter.setFont(textFont);
        const QFontMetricsF metrics(textFont, device);
        // The position is the top of the line box; the baseline lies one ascent lower.
        const double ascent = metrics.ascent();
        const double lineHeight = metrics.lineSpacing();
        double y = t.position.y();
        for (const QString &line : t.lines) {
            // A text that runs off the paper is not drawn on: a pasted book
            // in the remarks costs nothing beyond the page.
            if (y > page.paper.height - page.paper.top)
                break;
            if (!line.isEmpty())
                painter.drawText(QPointF(t.position.x(), y + ascent), line);
            y += lineHeight;
        }
    }

    QPen pen(Qt::black, ReportPage::LineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    for (const ReportLine &l : page.lines)
        painter.drawLine(l.from, l.to);

    if (!page.picture.isNull())
        painter.drawImage(page.pictureRect, page.picture);
    painter.restore();
}

} // namespace ReportPainter

QByteArray renderReportPdf(const ReportSnapshot &snapshot)
{
    const ReportPage page = ReportLayout::layout(snapshot);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(snapshot.title);
        writer.setCreator(u"澄影超声工作站"_s);
        writer.setPageSize(ReportPainter::pageSize(page.paper));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        if (!ReportPainter::paintSheets(painter, writer, page)) {
            painter.end();
            return {};
        }
        if (!painter.end())
            return {};
    }
    buffer.close();
    return pdf;
}
