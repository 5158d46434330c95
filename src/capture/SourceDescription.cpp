#include "SourceDescription.h"

#include "GstSupport.h"

#include <gst/gst.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace SourceDescription {

namespace {

enum class Kind { Integer, Boolean, Word, Number, Colour, PictureFile, Device, Caps };

struct Property {
    const char *name;
    Kind kind;
    qint64 maximum = std::numeric_limits<qint64>::max();
};

struct Element {
    const char *factory;
    bool source; // makes the pictures, so it starts the chain
    std::vector<Property> properties;
};

// Everything here works on local pictures only and creates no children
// later: no network, no files written, no sinks, no bins that pick their
// own elements. A property not listed cannot be set.
const std::vector<Element> &allowList()
{
    // clang-format off
    static const std::vector<Element> elements = {
        {"videotestsrc", true,  {{"pattern", Kind::Word}, {"is-live", Kind::Boolean}, {"num-buffers", Kind::Integer},
                                 {"foreground-color", Kind::Colour}, {"background-color", Kind::Colour}}},
        {"v4l2src",      true,  {{"device", Kind::Device}, {"num-buffers", Kind::Integer}}},
        {"filesrc",      true,  {{"location", Kind::PictureFile}}},
        {"jpegdec",      false, {}},
        {"jpegenc",      false, {{"quality", Kind::Integer, 100}}},
        {"pngdec",       false, {}},
        {"imagefreeze",  false, {{"is-live", Kind::Boolean}, {"num-buffers", Kind::Integer}}},
        {"videoconvert", false, {}},
        {"videoscale",   false, {{"method", Kind::Word}, {"add-borders", Kind::Boolean}}},
        {"videorate",    false, {{"max-rate", Kind::Integer}, {"drop-only", Kind::Boolean}}},
        {"videoflip",    false, {{"method", Kind::Word}, {"video-direction", Kind::Word}}},
        {"videocrop",    false, {{"top", Kind::Integer}, {"bottom", Kind::Integer}, {"left", Kind::Integer},
                                 {"right", Kind::Integer}}},
        {"videobalance", false, {{"brightness", Kind::Number}, {"contrast", Kind::Number}, {"hue", Kind::Number},
                                 {"saturation", Kind::Number}}},
        {"capsfilter",   false, {{"caps", Kind::Caps}}},
        {"queue",        false, {{"max-size-buffers", Kind::Integer}, {"max-size-bytes", Kind::Integer},
                                 {"max-size-time", Kind::Integer}, {"leaky", Kind::Word}}},
        // A sleep holds the streaming thread, and so a stop, for its length.
        {"identity",     false, {{"drop-probability", Kind::Number}, {"sleep-time", Kind::Integer, 5'000'000}}},
    };
    // clang-format on
    return elements;
}

const QStringList kCapsTypes = {u"video/x-raw"_s, u"image/jpeg"_s, u"image/png"_s};
const QStringList kCapsFields = {
    u"format"_s,      u"width"_s,         u"height"_s, u"framerate"_s, u"pixel-aspect-ratio"_s,
    u"colorimetry"_s, u"interlace-mode"_s};

const Element *findElement(QStringView factory)
{
    for (const Element &e : allowList())
        if (factory == QLatin1StringView(e.factory))
            return &e;
    return nullptr;
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Splits at separators outside double quotes; false when a quote is left open.
bool splitOutsideQuotes(const QString &text, bool (*isSeparator)(QChar), QStringList *parts)
{
    parts->clear();
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && isSeparator(c)) {
            parts->append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts->append(current);
    return !quoted;
}

// "video/x-raw, width=640" as "video/x-raw,width=640", or empty when not allowed.
QString checkCaps(const QString &text, QString *why)
{
    QStringList fields = text.split(u',');
    for (QString &f : fields)
        f = f.trimmed();
    if (!kCapsTypes.contains(fields.first())) {
        *why = u"视频源描述中不能使用格式 %1"_s.arg(fields.first());
        return {};
    }
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString name = fields[i].section(u'=', 0, 0);
        const QString value = fields[i].section(u'=', 1);
        if (!kCapsFields.contains(name) || !matches(u"[A-Za-z0-9_./:-]{1,40}"_s, value)) {
            *why = u"视频源描述中的格式项 %1 不能使用"_s.arg(fields[i]);
            return {};
        }
    }
    return fields.join(u',');
}

// A picture file must be a regular file where it finally points: a FIFO
// would block the open until someone writes to it, a device or a file of
// /proc may never end or never answer.
QString checkPictureFile(const QString &path, QString *why)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    const bool regular = QFileInfo(path).isAbsolute() && !canonical.isEmpty() &&
                         ::lstat(QFile::encodeName(canonical).constData(), &st) == 0 && S_ISREG(st.st_mode);
    const bool special =
        canonical.startsWith(u"/proc/"_s) || canonical.startsWith(u"/sys/"_s) || canonical.startsWith(u"/dev/"_s);
    if (!regular || special || canonical.contains(u'"') || canonical.contains(u'\\')) {
        *why = u"视频文件 %1 不存在或不是普通文件"_s.arg(path);
        return {};
    }
    return canonical;
}

// The value as it goes to the parser, or empty (with why) when not allowed.
QString checkValue(const Property &property, QString value, QString *why)
{
    const bool wasQuoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    if (wasQuoted)
        value = value.mid(1, value.size() - 2);
    auto refuse = [&] {
        *why = u"属性 %1 的值 %2 不能使用"_s.arg(QLatin1StringView(property.name), value);
        return QString();
    };
    if (value.isEmpty() || value.contains(u'"'))
        return refuse();
    switch (property.kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        return matches(u"-?[0-9]{1,19}"_s, value) && ok && number >= -1 && number <= property.maximum ? value
                                                                                                      : refuse();
    }
    case Kind::Boolean:
        return matches(u"true|false|yes|no|1|0"_s, value) ? value : refuse();
    case Kind::Word:
        return matches(u"[A-Za-z0-9_-]{1,40}"_s, value) ? value : refuse();
    case Kind::Number:
        return matches(u"-?[0-9]{1,10}(\\.[0-9]{1,10})?"_s, value) ? value : refuse();
    case Kind::Colour:
        return matches(u"0x[0-9A-Fa-f]{1,8}|[0-9]{1,10}"_s, value) ? value : refuse();
    case Kind::Device:
        return matches(u"/dev/[A-Za-z0-9_./-]{1,100}"_s, value) && !value.contains(u".."_s) ? value : refuse();
    case Kind::PictureFile: {
        const QString canonical = checkPictureFile(value, why);
        return canonical.isEmpty() ? QString() : u"\""_s + canonical + u"\""_s;
    }
    case Kind::Caps: {
        const QString caps = checkCaps(value, why);
        return caps.isEmpty() ? QString() : u"\""_s + caps + u"\""_s;
    }
    }
    return refuse();
}

// Checks the description against the allow-list and writes it out again
// from what was checked, so the parser sees only known elements and values.
bool normalise(const QString &description, QString *text, int *elements, QString *why)
{
    if (description.size() > kMaxLength) {
        *why = u"视频源描述太长（超过 %1 个字符）"_s.arg(kMaxLength);
        return false;
    }
    if (description.trimmed().isEmpty()) {
        *why = u"视频源描述为空"_s;
        return false;
    }
    // Delayed child properties ("child::property") reach elements that bins
    // create later, past every check here.
    if (description.contains(u"::"_s) || description.contains(u'\\')) {
        *why = u"视频源描述中不能含有“::”或“\\”"_s;
        return false;
    }
    QStringList segments;
    if (!splitOutsideQuotes(
            description, [](QChar c) { return c == u'!'; }, &segments)) {
        *why = u"视频源描述无法解析：引号不成对"_s;
        return false;
    }
    if (segments.size() > kMaxElements) {
        *why = u"视频源描述的元件太多（超过 %1 个）"_s.arg(kMaxElements);
        return false;
    }
    QStringList out;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString segment = segments[i].trimmed();
        if (segment.isEmpty()) {
            *why = u"视频源描述无法解析：“!”之间没有元件"_s;
            return false;
        }
        QStringList tokens;
        splitOutsideQuotes(
            segment, [](QChar c) { return c.isSpace(); }, &tokens);
        tokens.removeAll(QString());
        const QString head = tokens.first();
        if (i > 0 && head.section(u',', 0, 0).contains(u'/')) {
            const QString caps = checkCaps(segment, why);
            if (caps.isEmpty())
                return false;
            out << caps;
            continue;
        }
        const Element *element = findElement(head);
        if (!element) {
            *why = u"视频源描述中不能使用元件 %1"_s.arg(head);
            return false;
        }
        if (element->source != (i == 0)) {
            *why = i == 0 ? u"视频源描述需要以视频源（videotestsrc、v4l2src 或 filesrc）开头"_s
                          : u"视频源 %1 只能放在视频源描述的开头"_s.arg(head);
            return false;
        }
        QString written = head;
        for (qsizetype t = 1; t < tokens.size(); ++t) {
            const QString name = tokens[t].section(u'=', 0, 0);
            const Property *property = nullptr;
            for (const Property &p : element->properties)
                if (tokens[t].contains(u'=') && name == QLatin1StringView(p.name))
                    property = &p;
            if (!property) {
                *why = u"元件 %1 不能设置 %2"_s.arg(head, tokens[t]);
                return false;
            }
            const QString value = checkValue(*property, tokens[t].section(u'=', 1), why);
            if (value.isEmpty())
                return false;
            written += u' ' + name + u'=' + value;
        }
        out << written;
    }
    *text = out.join(u" ! "_s);
    *elements = int(out.size());
    return true;
}

// The factory names of every element in the bin, nested bins included.
QStringList factoryNames(GstBin *bin)
{
    QStringList names;
    GstIterator *it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
            names << (factory ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)))
                              : QString());
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            names.clear();
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
}

} // namespace

GstElement *build(const QString &description, QString *error)
{
    auto fail = [error](const QString &why) -> GstElement * {
        if (error)
            *error = why;
        return nullptr;
    };
    QString text;
    int elements = 0;
    QString why;
    if (!normalise(description, &text, &elements, &why))
        return fail(why);
    QString initError;
    if (!GstSupport::ensureInitialized(&initError))
        return fail(u"无法初始化视频组件：%1"_s.arg(initError));

    // The parser reads a trailing caps filter ("videotestsrc ! video/x-raw,width=640")
    // as an element name unless something follows it.
    const QByteArray utf8 = text.toUtf8() + " ! identity";
    GError *err = nullptr;
    GstElement *bin =
        gst_parse_bin_from_description_full(utf8.constData(), TRUE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &err);
    if (!bin || err) {
        const QString message = err ? QString::fromUtf8(err->message) : QString();
        g_clear_error(&err);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return fail(u"视频源描述无法解析：%1"_s.arg(message));
    }
    gst_object_ref_sink(bin);

    // The check above reads the text its own way; what the parser made is
    // checked again, element by element.
    const QStringList names = factoryNames(GST_BIN(bin));
    for (const QString &name : names)
        if (!findElement(name))
            why = u"视频源描述中不能使用元件 %1"_s.arg(name);
    if (why.isEmpty() && names.size() != elements + 1)
        why = u"视频源描述解析出的元件数目不对"_s;
    else if (why.isEmpty() && GST_ELEMENT(bin)->numsinkpads > 0)
        why = u"视频源描述需要输入，不是视频源"_s;
    else if (why.isEmpty() && GST_ELEMENT(bin)->numsrcpads != 1)
        why = u"视频源描述没有视频输出"_s;
    if (!why.isEmpty()) {
        gst_object_unref(bin);
        return fail(why);
    }
    return bin;
}

bool isAcceptable(const QString &description, QString *error)
{
    GstElement *bin = build(description, error);
    if (!bin)
        return false;
    gst_object_unref(bin);
    return true;
}

} // namespace SourceDescription
