// Making the DICOM objects of one filed examination (the report PDF and eight
// grabbed pictures of 1280 x 720) beside a floor measured in the same run:
// the same pictures converted to RGB and copied into one buffer, the least
// any encoder must do. Also encoding and decoding one object against a copy
// of its bytes.
#include "BenchFigures.h"
#include "SimpleReportPdf.h"
#include "StudyObjects.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Bench::median;
using Bench::medianMs;

void row(const QString &what, double ours, double floor)
{
    Bench::row(out, what, ours, floor, u"ms"_s, 44, 3);
}

QImage picture(int seed)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(seed * 20 % 255, 40, 80));
    QPainter p(&image);
    for (int i = 0; i < 200; ++i)
        p.fillRect((i * 37 + seed) % 1200, (i * 53) % 700, 40, 12, QColor(i % 255, (i * 7) % 255, seed % 255));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::vector<QImage> images;
    QList<QImage> pictures;
    for (int i = 0; i < 8; ++i) {
        images.push_back(picture(i));
        pictures.append(images.back());
    }
    SimpleReport report;
    report.title = u"超声影像报告单"_s;
    report.findings = u"肝脏大小正常，包膜光整，实质回声均匀。"_s.repeated(10);
    const QByteArray pdf = simpleReportPdf(report);

    StudyDescription study;
    study.personName = u"王小明"_s;
    study.sex = u"女"_s;
    study.age = u"35"_s;
    study.ageUnit = u"岁"_s;
    study.examinationDate = QDate(2024, 3, 15);

    // Interleaved, so that a busy machine slows both alike.
    QList<QByteArray> objects;
    std::vector<double> oursRuns, floorRuns;
    for (int run = 0; run < 15; ++run) {
        oursRuns.push_back(medianMs(1, [&] {
            QString error;
            objects = StudyObjects::build(study, pdf, pictures, &error);
        }));
        floorRuns.push_back(medianMs(1, [&] {
            QByteArray all;
            all.reserve(qsizetype(pictures.size()) * 1280 * 720 * 3);
            for (const QImage &p : pictures) {
                const QImage rgb = p.convertToFormat(QImage::Format_RGB888);
                for (int y = 0; y < rgb.height(); ++y)
                    all.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
            }
        }));
    }
    const double ours = median(oursRuns);
    const double floor = median(floorRuns);
    row(u"study objects, PDF + 8 x 1280x720"_s, ours, floor);

    const QByteArray one = objects.value(1);
    const double decode = medianMs(21, [&] {
        QString error;
        auto file = StudyObjects::decode(one, &error);
    });
    const double copy = medianMs(21, [&] {
        QByteArray c(one.constData(), one.size());
        Q_UNUSED(c);
    });
    row(u"decode one picture object (2.7 MB)"_s, decode, copy);
    return 0;
}
