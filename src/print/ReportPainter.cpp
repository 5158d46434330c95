#include "ReportPainter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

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
        ReportPainter::paint(painter, page);
        if (!painter.end())
            return {};
    }
    buffer.close();
    return pdf;
}
