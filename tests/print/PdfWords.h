/*
 * Writes the PDF to a temporary file, runs pdftotext -bbox on it and parses the XHTML it prints
 * with two regular expressions into pages of words, each with its box in points. readPdfPages
 * finds every page tag, cuts the text up to the next </page> and collects each word element in it.
 * readPdfWords keeps only the first page, and unitsToPoints turns 0.01 mm into points so expected
 * positions can be compared with those boxes. A failure to write the file or run the tool ends the
 * whole run with qFatal.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// The words of a PDF's pages with their boxes in points, as
// `pdftotext -bbox` reads them back.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

struct PdfPage {
    double width = 0;
    double height = 0;
    QList<PdfWord> words;

    // A linear search that returns the first word whose text matches exactly, or nullptr; text the
    // reader split into several words is not found as one.
    const PdfWord *find(const QString &text) const
    {
        for (const PdfWord &w : words) {
            if (w.text == text)
                return &w;
        }
        return nullptr;
    }
};

// Every page of the PDF with its words.
inline QList<PdfPage> readPdfPages(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        qFatal("cannot write the PDF");
    file.close();
    QProcess p;
    // The trailing "-" makes pdftotext print to standard output, which is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed: %s", p.readAllStandardError().constData());
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Static, so each pattern is compiled once for all calls; page sizes take digits and dots, and
    // word boxes also take a minus sign.
    static const QRegularExpression pageSize(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    QList<PdfPage> pages;
    for (auto pit = pageSize.globalMatch(html); pit.hasNext();) {
        const auto m = pit.next();
        const qsizetype end = html.indexOf(QStringLiteral("</page>"), m.capturedEnd());
        PdfPage page;
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
        // When no </page> follows, end is -1 and mid takes everything to the end of the output.
        const QString body = html.mid(m.capturedEnd(), end < 0 ? -1 : end - m.capturedEnd());
        for (auto it = word.globalMatch(body); it.hasNext();) {
            const auto w = it.next();
            QString text = w.captured(5);
            // Undoes the XML escapes, with &amp; last so that an escaped "&lt;" in the text comes
            // out as "&lt;" and not "<".
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            page.words.append({text, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                               w.captured(4).toDouble()});
        }
        pages.append(page);
    }
    return pages;
}

// The first page.
inline PdfPage readPdfWords(const QByteArray &pdf)
{
    const QList<PdfPage> pages = readPdfPages(pdf);
    // A PDF with no parsed pages gives a default page of zero size and no words.
    return pages.isEmpty() ? PdfPage() : pages.first();
}

// 0.01 mm in points.
inline double unitsToPoints(double units)
{
    // 2540 hundredths of a millimetre make one inch of 72 points: 1000 units is 1000 / 2540 * 72 ≈
    // 28.35 pt.
    return units / 2540.0 * 72.0;
}
