#include "SourceDescription.h"

#include "GstSupport.h"

#include <gst/gst.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace SourceDescription {

namespace {

bool klassContains(GstElement *element, const char *word)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory)
        return false;
    const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    return klass && g_strrstr(klass, word) != nullptr;
}

bool isSink(GstElement *element)
{
    return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) || klassContains(element, "Sink");
}

// An element that is not a source but has been told a file to write: a
// queue's buffer file, an encoder's cache file, a muxer's recovery file.
// Sources may name a file, since they only read it.
bool writesFiles(GstElement *element)
{
    if (klassContains(element, "Source"))
        return false;
    guint count = 0;
    GParamSpec **specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    bool found = false;
    for (guint i = 0; i < count && !found; ++i) {
        const GParamSpec *spec = specs[i];
        if (spec->value_type != G_TYPE_STRING || !(spec->flags & G_PARAM_WRITABLE) || !(spec->flags & G_PARAM_READABLE))
            continue;
        if (!std::strstr(spec->name, "location") && !std::strstr(spec->name, "file") &&
            !std::strstr(spec->name, "template"))
            continue;
        gchar *value = nullptr;
        g_object_get(element, spec->name, &value, nullptr);
        found = value && *value;
        g_free(value);
    }
    g_free(specs);
    return found;
}

// Whether any element, nested bins included, fits the test.
bool anyElement(GstBin *bin, bool (*test)(GstElement *))
{
    bool found = false;
    GstIterator *it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            if (test(GST_ELEMENT(g_value_get_object(&item))))
                found = true;
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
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
    return found;
}

} // namespace

GstElement *build(const QString &description, QString *error)
{
    auto fail = [error](const QString &why) -> GstElement * {
        if (error)
            *error = why;
        return nullptr;
    };
    QString initError;
    if (!GstSupport::ensureInitialized(&initError))
        return fail(u"无法初始化视频组件：%1"_s.arg(initError));
    if (description.trimmed().isEmpty())
        return fail(u"视频源描述为空"_s);

    // The parser reads a trailing caps filter ("videotestsrc ! video/x-raw,width=640")
    // as an element name unless something follows it.
    const QByteArray text = description.toUtf8() + " ! identity";
    GError *err = nullptr;
    GstElement *bin =
        gst_parse_bin_from_description_full(text.constData(), TRUE, nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &err);
    if (!bin || err) {
        const QString why = err ? QString::fromUtf8(err->message) : QString();
        g_clear_error(&err);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return fail(u"视频源描述无法解析：%1"_s.arg(why));
    }
    gst_object_ref_sink(bin);

    QString why;
    if (anyElement(GST_BIN(bin), &isSink))
        why = u"视频源描述中不能含有输出（sink）元件"_s;
    else if (anyElement(GST_BIN(bin), &writesFiles))
        why = u"视频源描述中不能含有写文件的元件"_s;
    else if (GST_ELEMENT(bin)->numsinkpads > 0)
        why = u"视频源描述需要输入，不是视频源"_s;
    else if (GST_ELEMENT(bin)->numsrcpads != 1)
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
