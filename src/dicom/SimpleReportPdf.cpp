/*
 * Draws a one-page A4 PDF in memory from a SimpleReport, with the title, particulars, findings,
 * impression and optional remarks as stacked, wrapped text blocks. Each block is drawn into the
 * remaining rectangle, whose top then moves down by the block's height plus a gap.
 */
#include "SimpleReportPdf.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

QByteArray simpleReportPdf(const SimpleReport &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        // At 300 dpi, painter units are device pixels, so the 60-unit gap between blocks is about
        // 5 mm.
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(u"澄影超声工作站"_s);
        QPainter painter(&writer);
        const QRect page = painter.viewport();
        QFont font(u"AR PL UMing CN"_s);
        font.setPointSize(16);
        painter.setFont(font);
        QRect rest = page;
        auto block = [&](const QString &text, int points, int flags) {
            QFont f = painter.font();
            f.setPointSize(points);
            painter.setFont(f);
            // The bounding rectangle uses the same rectangle and flags as the drawing, so its
            // height is the space the block took.
            const QRect used = painter.boundingRect(rest, flags | Qt::TextWordWrap, text);
            painter.drawText(rest, flags | Qt::TextWordWrap, text);
            rest.setTop(rest.top() + used.height() + 60);
        };
        block(report.title, 16, Qt::AlignHCenter | Qt::AlignTop);
        block(report.particulars, 10, Qt::AlignLeft | Qt::AlignTop);
        block(u"超声所见：\n"_s + report.findings, 11, Qt::AlignLeft | Qt::AlignTop);
        block(u"超声提示：\n"_s + report.impression, 11, Qt::AlignLeft | Qt::AlignTop);
        if (!report.remarks.isEmpty())
            block(u"备注："_s + report.remarks, 10, Qt::AlignLeft | Qt::AlignTop);
        Q_UNUSED(page);
    }
    buffer.close();
    return bytes;
}
