/*
 * Turns the caps text a device reports into a flat, ranked list of VideoMode values, and turns a
 * mode into caps, display and settings text and back. parseCapsModes parses the text with
 * GStreamer and flattens each structure's format, width, height and framerate fields with the
 * three value helpers. It then makes one mode per combination of those values, removes duplicates
 * and sorts the result. chooseDefaultMode applies the same ranking to any list it is given. key()
 * and fromKey() carry a mode through the settings file.
 */
#include "VideoMode.h"

#include "GstSupport.h"

#include <gst/gst.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const auto kMjpeg = u"MJPG"_s;

// Takes plain ints and the ints inside lists, recursing into nested lists. Any other value, such
// as an int range, gives nothing, so a structure whose sizes are ranges yields no modes.
QList<int> intValues(const GValue *value)
{
    QList<int> out;
    if (!value)
        return out;
    if (G_VALUE_HOLDS_INT(value)) {
        out.append(g_value_get_int(value));
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            out.append(intValues(gst_value_list_get_value(value, i)));
    }
    return out;
}

struct Fraction {
    int num;
    int den;
};

// A fraction range gives only its maximum, so [1/1, 60/1] yields 60/1.
QList<Fraction> fractionValues(const GValue *value)
{
    QList<Fraction> out;
    if (!value)
        return out;
    if (GST_VALUE_HOLDS_FRACTION(value)) {
        out.append({gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)});
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
        const GValue *max = gst_value_get_fraction_range_max(value);
        out.append({gst_value_get_fraction_numerator(max), gst_value_get_fraction_denominator(max)});
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            out.append(fractionValues(gst_value_list_get_value(value, i)));
    }
    return out;
}

QStringList stringValues(const GValue *value)
{
    QStringList out;
    if (!value)
        return out;
    if (G_VALUE_HOLDS_STRING(value)) {
        out.append(QString::fromUtf8(g_value_get_string(value)));
    } else if (GST_VALUE_HOLDS_LIST(value)) {
        for (guint i = 0; i < gst_value_list_get_size(value); ++i)
            out.append(stringValues(gst_value_list_get_value(value, i)));
    }
    return out;
}

} // namespace

bool VideoMode::isMjpeg() const
{
    // parseCapsModes gives every image/jpeg structure this format, so this test picks out the JPEG
    // modes.
    return format == kMjpeg;
}

double VideoMode::framesPerSecond() const
{
    // A zero or negative denominator gives 0.0 instead of dividing. For example, 30000/1001 gives
    // about 29.97.
    return fpsDenominator > 0 ? double(fpsNumerator) / fpsDenominator : 0.0;
}

QString VideoMode::capsString() const
{
    // MJPEG maps to image/jpeg with no format field. The framerate is left out when the numerator
    // is 0, the rate given to caps that had none.
    QString caps = isMjpeg() ? u"image/jpeg"_s : u"video/x-raw,format=%1"_s.arg(format);
    caps += u",width=%1,height=%2"_s.arg(width).arg(height);
    if (fpsNumerator > 0)
        caps += u",framerate=%1/%2"_s.arg(fpsNumerator).arg(fpsDenominator);
    return caps;
}

QString VideoMode::displayText() const
{
    // Whole rates show as integers and others with two decimals: 30/1 shows "30", and 30000/1001
    // shows "29.97".
    QString rate = fpsDenominator == 1 ? QString::number(fpsNumerator) : QString::number(framesPerSecond(), 'f', 2);
    return u"%1 x %2  %3  %4 帧/秒"_s.arg(width).arg(height).arg(format, rate);
}

QString VideoMode::key() const
{
    return u"%1 %2x%3 %4/%5"_s.arg(format).arg(width).arg(height).arg(fpsNumerator).arg(fpsDenominator);
}

VideoMode VideoMode::fromKey(const QString &key)
{
    VideoMode mode;
    // "MJPG 1280x720 30/1" splits into three fields, then into "1280"/"720" and "30"/"1". Any
    // other shape returns the default mode, which has width 0.
    const QStringList parts = key.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return mode;
    const QStringList size = parts[1].split(u'x');
    const QStringList rate = parts[2].split(u'/');
    if (size.size() != 2 || rate.size() != 2)
        return mode;
    bool ok[4] = {};
    VideoMode parsed{parts[0], size[0].toInt(&ok[0]), size[1].toInt(&ok[1]), rate[0].toInt(&ok[2]),
                     rate[1].toInt(&ok[3])};
    // Rejects fields that are not numbers and a size or denominator that is not positive. A
    // numerator of 0 is accepted, matching the 0/1 rate of caps without a framerate.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || parsed.width <= 0 || parsed.height <= 0 || parsed.fpsDenominator <= 0)
        return mode;
    return parsed;
}

QList<VideoMode> parseCapsModes(const QString &capsText)
{
    QList<VideoMode> modes;
    if (!GstSupport::ensureInitialized())
        return modes;
    GstCaps *caps = gst_caps_from_string(capsText.toUtf8().constData());
    // gst_caps_from_string returns null when the text does not parse, so no modes come back.
    if (!caps)
        return modes;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure *s = gst_caps_get_structure(caps, i);
        const QString name = QString::fromUtf8(gst_structure_get_name(s));
        QStringList formats;
        if (name == u"image/jpeg")
            formats = {kMjpeg};
        else if (name == u"video/x-raw")
            formats = stringValues(gst_structure_get_value(s, "format"));
        else
            continue;
        const QList<int> widths = intValues(gst_structure_get_value(s, "width"));
        const QList<int> heights = intValues(gst_structure_get_value(s, "height"));
        QList<Fraction> rates = fractionValues(gst_structure_get_value(s, "framerate"));
        // A structure without a framerate still gives modes, each with rate 0/1.
        if (rates.isEmpty())
            rates.append({0, 1});
        for (const QString &format : std::as_const(formats))
            for (int w : widths)
                for (int h : heights)
                    for (const Fraction &r : std::as_const(rates)) {
                        VideoMode mode{format, w, h, r.num, r.den};
                        // operator== compares every field, so a mode listed twice is kept once. A
                        // size of zero is skipped.
                        if (w > 0 && h > 0 && !modes.contains(mode))
                            modes.append(mode);
                    }
    }
    gst_caps_unref(caps);
    // The stable sort keeps the order of first appearance among modes that rank equal. Areas are
    // computed in qint64, so width times height cannot overflow int.
    std::stable_sort(modes.begin(), modes.end(), [](const VideoMode &a, const VideoMode &b) {
        const qint64 areaA = qint64(a.width) * a.height;
        const qint64 areaB = qint64(b.width) * b.height;
        if (areaA != areaB)
            return areaA > areaB;
        if (a.isMjpeg() != b.isMjpeg())
            return a.isMjpeg();
        return a.framesPerSecond() > b.framesPerSecond();
    });
    return modes;
}

VideoMode chooseDefaultMode(const QList<VideoMode> &modes)
{
    // The sort order of parseCapsModes already ranks them; callers may hand
    // lists from elsewhere, so rank again.
    VideoMode best;
    // best starts with area 0, so the first mode with a positive area replaces it, and an empty
    // list returns it unchanged. Between 1920x1080 YUY2 60/1 and 1920x1080 MJPG 30/1, MJPG wins,
    // because format is compared before rate.
    for (const VideoMode &m : modes) {
        const qint64 area = qint64(m.width) * m.height;
        const qint64 bestArea = qint64(best.width) * best.height;
        if (area > bestArea) {
            best = m;
        } else if (area == bestArea) {
            if (m.isMjpeg() != best.isMjpeg()) {
                if (m.isMjpeg())
                    best = m;
            } else if (m.framesPerSecond() > best.framesPerSecond()) {
                best = m;
            }
        }
    }
    return best;
}
