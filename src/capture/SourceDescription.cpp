#include "SourceDescription.h"

#include "GstSupport.h"

#include <gst/gst.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    qint64 minimum = -1;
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
        // 0 would lift a limit; unbounded queues grow until memory runs out.
        {"queue",        false, {{"max-size-buffers", Kind::Integer, kMaxQueueBuffers, 1},
                                 {"max-size-bytes", Kind::Integer, kMaxQueueBytes, 1},
                                 {"max-size-time", Kind::Integer, kMaxQueueNs, 1}, {"leaky", Kind::Word}}},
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
        // A size is a plain number within the largest frame.
        if (name == u"width"_s || name == u"height"_s) {
            bool ok = false;
            const int side = value.toInt(&ok);
            if (!ok || !matches(u"[0-9]{1,5}"_s, value) || side < 1 || side > kMaxFrameSide) {
                *why = u"视频源描述中的画面尺寸 %1 不能使用（每边最大 %2）"_s.arg(fields[i]).arg(kMaxFrameSide);
                return {};
            }
        }
    }
    return fields.join(u',');
}

// A picture file must be a regular file where it finally points: a FIFO
// would block the open until someone writes to it, a device or a file of
// /proc may never end or never answer. It is opened here without waiting and
// checked through the open file, which the pipeline then reads: the name is
// never opened again. Its picture must fit the largest frame. The open file,
// or -1 with why.
int openPictureFile(const QString &path, QString *why)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const bool special =
        canonical.startsWith(u"/proc/"_s) || canonical.startsWith(u"/sys/"_s) || canonical.startsWith(u"/dev/"_s);
    int fd = -1;
    if (QFileInfo(path).isAbsolute() && !canonical.isEmpty() && !special)
        fd = ::open(QFile::encodeName(canonical).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        *why = u"视频文件 %1 不存在或不是普通文件"_s.arg(path);
        return -1;
    }
    QSize size;
    {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            size = QImageReader(&file).size();
    }
    if (size.width() > kMaxFrameSide || size.height() > kMaxFrameSide) {
        ::close(fd);
        *why = u"视频文件 %1 的画面太大（%2×%3，每边最大 %4）"_s.arg(path)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(kMaxFrameSide);
        return -1;
    }
    // The pipeline reads from the start; the file stays non-blocking, which a
    // regular file ignores.
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// The value as it goes to the parser, or empty (with why) when not allowed.
// A picture file is opened into pictureFd.
QString checkValue(const Property &property, QString value, int *pictureFd, QString *why)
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
        return matches(u"-?[0-9]{1,19}"_s, value) && ok && number >= property.minimum && number <= property.maximum
                   ? value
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
        if (*pictureFd >= 0)
            return refuse();
        *pictureFd = openPictureFile(value, why);
        return *pictureFd < 0 ? QString() : QString::number(*pictureFd);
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
bool normalise(const QString &description, QString *text, int *elements, int *pictureFd, QString *why)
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
            const QString value = checkValue(*property, tokens[t].section(u'=', 1), pictureFd, why);
            if (value.isEmpty())
                return false;
            // The picture file goes to the pipeline as the file opened here.
            if (property->kind == Kind::PictureFile)
                written = u"fdsrc fd="_s + value;
            else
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
    int pictureFd = -1;
    // Closed here unless the bin takes it.
    auto closePicture = qScopeGuard([&pictureFd] {
        if (pictureFd >= 0)
            ::close(pictureFd);
    });
    if (!normalise(description, &text, &elements, &pictureFd, &why))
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
        if (!findElement(name) && !(name == u"fdsrc"_s && pictureFd >= 0))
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
    if (pictureFd >= 0) {
        // fdsrc leaves the file open; the bin closes it when it goes.
        g_object_set_data_full(G_OBJECT(bin), "chengying-picture-file", GINT_TO_POINTER(pictureFd),
                               [](gpointer fd) { ::close(GPOINTER_TO_INT(fd)); });
        pictureFd = -1;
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
