#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// The words of a PDF's first page with their boxes in points, as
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

    const PdfWord *find(const QString &text) const
    {
        for (const PdfWord &w : words) {
            if (w.text == text)
                return &w;
        }
        return nullptr;
    }
};

inline PdfPage readPdfWords(const QByteArray &pdf)
{
    PdfPage page;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        qFatal("cannot write the PDF");
    file.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed: %s", p.readAllStandardError().constData());
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pageSize(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const auto m = pageSize.match(html);
    if (m.hasMatch()) {
        page.width = m.captured(1).toDouble();
        page.height = m.captured(2).toDouble();
    }
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto w = it.next();
        QString text = w.captured(5);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        page.words.append({text, w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                           w.captured(4).toDouble()});
    }
    return page;
}

// 0.01 mm in points.
inline double unitsToPoints(double units)
{
    return units / 2540.0 * 72.0;
}
