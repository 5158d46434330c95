#include "VideoSource.h"

#include "GstSupport.h"
#include "SourceDescription.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/colorbalance.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

// Shared between the owner's thread, the worker and GStreamer's streaming
// threads; every pipeline's sink holds it, so it lives as long as the last of
// them, even one a stuck worker never stopped. Each pipeline's frames carry
// the generation it was built for; frames of a pipeline still being stopped
// are dropped, and the owner is told of a frame only under the mutex, while
// the generation is current (the owner retires it before it goes).
struct FrameSlot {
    VideoSource *owner = nullptr;
    mutable QMutex mutex;
    QImage frame;
    QImage preview;
    QSize previewSize{444, 343};
    quint64 generation = 0;
    guint64 firstOffset = GST_BUFFER_OFFSET_NONE;
    guint64 lastOffset = GST_BUFFER_OFFSET_NONE;
    std::atomic<quint64> received{0};
    std::atomic<gint64> lastFrameUs{0};
    std::atomic<bool> pending{false};

    // Starts a new generation with fresh counters; returns it.
    quint64 reset()
    {
        QMutexLocker lock(&mutex);
        firstOffset = lastOffset = GST_BUFFER_OFFSET_NONE;
        received = 0;
        lastFrameUs = g_get_monotonic_time();
        return ++generation;
    }

    // Ignores the frames of every pipeline so far; the counters stay.
    void retire()
    {
        QMutexLocker lock(&mutex);
        ++generation;
    }
};

// One open of a source on the worker. Whoever comes second, the worker
// finishing or the owner abandoning, stops the pipeline.
struct OpenJob {
    QMutex mutex;
    QWaitCondition finished;
    bool done = false;
    bool abandoned = false;
    GstElement *pipeline = nullptr;
    GstElement *sink = nullptr;
    QString error;
};

namespace {

struct SinkContext {
    std::shared_ptr<FrameSlot> slot;
    quint64 generation;
};

GstFlowReturn onNewSample(GstAppSink *sink, gpointer data)
{
    const auto *context = static_cast<const SinkContext *>(data);
    FrameSlot *slot = context->slot.get();
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    QImage copy;
    guint64 offset = GST_BUFFER_OFFSET_NONE;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (buffer && caps && gst_video_info_from_caps(&info, caps)) {
        offset = GST_BUFFER_OFFSET(buffer);
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            // Wrap with the buffer's own row stride (padded rows are common),
            // then copy: the buffer goes back to GStreamer right after.
            const QImage wrapped(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                 GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                                 GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
            copy = wrapped.copy();
            gst_video_frame_unmap(&frame);
        }
    }
    gst_sample_unref(sample);
    if (copy.isNull())
        return GST_FLOW_OK;

    QSize previewSize;
    {
        QMutexLocker lock(&slot->mutex);
        if (slot->generation != context->generation)
            return GST_FLOW_OK;
        previewSize = slot->previewSize;
    }
    QImage preview;
    if (!previewSize.isEmpty())
        preview = copy.size() == previewSize
                      ? copy
                      : copy.scaled(previewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        QMutexLocker lock(&slot->mutex);
        if (slot->generation != context->generation)
            return GST_FLOW_OK;
        slot->frame = std::move(copy);
        slot->preview = std::move(preview);
        if (offset != GST_BUFFER_OFFSET_NONE) {
            if (slot->firstOffset == GST_BUFFER_OFFSET_NONE)
                slot->firstOffset = offset;
            slot->lastOffset = offset;
        }
        ++slot->received;
        slot->lastFrameUs = g_get_monotonic_time();
        if (!slot->pending.exchange(true)) {
            QMetaObject::invokeMethod(
                slot->owner,
                [slot] {
                    slot->pending = false;
                    // A frame announced just before stop() is not shown.
                    if (slot->owner->isRunning())
                        emit slot->owner->frameReady();
                },
                Qt::QueuedConnection);
        }
    }
    return GST_FLOW_OK;
}

qint64 nowMs()
{
    return g_get_monotonic_time() / 1000;
}

QString popError(GstElement *pipeline)
{
    QString text;
    GstBus *bus = gst_element_get_bus(pipeline);
    while (GstMessage *msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        if (err && text.isEmpty())
            text = QString::fromUtf8(err->message);
        g_clear_error(&err);
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return text;
}

void closePipeline(GstElement *pipeline)
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Builds the pipeline for the source; null with error when it cannot.
GstElement *buildPipeline(const VideoSource::Source &from, const std::shared_ptr<FrameSlot> &slot, quint64 generation,
                          GstElement **sinkOut, QString *error)
{
    QString initError;
    if (!GstSupport::ensureInitialized(&initError)) {
        *error = u"无法初始化视频组件：%1"_s.arg(initError);
        return nullptr;
    }
    GstElement *source = nullptr;
    GstElement *capsFilter = nullptr;
    GstElement *decoder = nullptr;
    if (!from.description.isEmpty()) {
        source = SourceDescription::build(from.description, error);
        if (!source)
            return nullptr;
    } else {
        source = gst_element_factory_make("v4l2src", nullptr);
        if (!source) {
            *error = u"缺少视频设备组件 v4l2src"_s;
            return nullptr;
        }
        gst_object_ref_sink(source);
        g_object_set(source, "device", from.devicePath.toUtf8().constData(), nullptr);
        if (from.mode.width > 0) {
            capsFilter = gst_element_factory_make("capsfilter", nullptr);
            GstCaps *caps = gst_caps_from_string(from.mode.capsString().toUtf8().constData());
            g_object_set(capsFilter, "caps", caps, nullptr);
            gst_caps_unref(caps);
            if (from.mode.isMjpeg())
                decoder = gst_element_factory_make("jpegdec", nullptr);
        }
    }

    // Frames larger than the largest a description may ask for are refused
    // at negotiation, before any is made.
    GstElement *bound = gst_element_factory_make("capsfilter", nullptr);
    if (bound) {
        GstCaps *caps = gst_caps_from_string(
            QByteArray("video/x-raw,width=[1," + QByteArray::number(SourceDescription::kMaxFrameSide) + "],height=[1," +
                       QByteArray::number(SourceDescription::kMaxFrameSide) + "]")
                .constData());
        g_object_set(bound, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    if (!bound || !convert || !sink || (from.mode.isMjpeg() && capsFilter && !decoder)) {
        *error = u"缺少视频转换组件"_s;
        for (GstElement *e : {bound, convert, sink, capsFilter, decoder})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        gst_object_unref(source);
        return nullptr;
    }
    GstCaps *bgrx = gst_caps_from_string("video/x-raw,format=BGRx");
    g_object_set(sink, "caps", bgrx, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
    gst_caps_unref(bgrx);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &onNewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SinkContext{slot, generation},
                               [](gpointer data) { delete static_cast<SinkContext *>(data); });

    GstElement *pipeline = gst_pipeline_new("capture");
    gst_bin_add(GST_BIN(pipeline), source);
    gst_object_unref(source); // the bin holds it now
    GstElement *previous = source;
    bool linked = true;
    for (GstElement *e : {capsFilter, decoder, bound, convert, sink}) {
        if (!e)
            continue;
        gst_bin_add(GST_BIN(pipeline), e);
        linked = linked && gst_element_link(previous, e);
        previous = e;
    }
    if (!linked) {
        *error = u"视频源的格式无法转换"_s;
        gst_object_unref(pipeline);
        return nullptr;
    }
    *sinkOut = sink;
    return pipeline;
}

// Sets the new pipeline playing; false when it cannot.
bool play(GstElement *pipeline, GstElement *sink)
{
    // A live source (a device, a test pattern with is-live=true) does not
    // preroll and sets its own pace. Anything else would deliver frames as fast
    // as the CPU allows, so its sink waits for each frame's time instead.
    const GstStateChangeReturn paused = gst_element_set_state(pipeline, GST_STATE_PAUSED);
    if (paused == GST_STATE_CHANGE_FAILURE)
        return false;
    if (paused != GST_STATE_CHANGE_NO_PREROLL)
        g_object_set(sink, "sync", TRUE, nullptr);
    return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

// The worker's part of an open: parsing, building, opening, playing.
void runOpen(OpenJob *job, const VideoSource::Source &from, const std::shared_ptr<FrameSlot> &slot, quint64 generation)
{
    {
        QMutexLocker lock(&job->mutex);
        if (job->abandoned) {
            job->done = true;
            return;
        }
    }
    QString error;
    GstElement *sink = nullptr;
    GstElement *pipeline = buildPipeline(from, slot, generation, &sink, &error);
    if (pipeline && !play(pipeline, sink)) {
        const QString why = popError(pipeline);
        error = why.isEmpty() ? u"视频设备无法打开"_s : why;
        closePipeline(pipeline);
        pipeline = nullptr;
    }
    QMutexLocker lock(&job->mutex);
    job->done = true;
    job->error = error;
    if (job->abandoned) {
        lock.unlock();
        if (pipeline)
            closePipeline(pipeline);
        return;
    }
    job->pipeline = pipeline;
    job->sink = sink;
    job->finished.wakeAll();
}

} // namespace

namespace {

// Workers that did not finish in time when their VideoSource went; kept
// (reachable) until the process ends, which does not wait for them.
std::mutex strandedMutex;
std::vector<QThreadPool *> strandedWorkers;

} // namespace

VideoSource::VideoSource(QObject *parent)
    : QObject(parent), m_slot(std::make_shared<FrameSlot>()), m_worker(new QThreadPool)
{
    m_slot->owner = this;
    // One thread: a pipeline is stopped before the next one opens the device.
    m_worker->setMaxThreadCount(1);
    m_pollTimer.setInterval(m_options.pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &VideoSource::poll);
}

VideoSource::~VideoSource()
{
    stop();
    // The worker sets every pipeline to NULL, which joins its streaming
    // threads. A device or a file that never answers can hold it there: the
    // source then goes without it, and the pipelines it still holds keep the
    // frame slot, whose frames no longer reach anyone.
    if (m_worker->waitForDone(CloseWaitMs)) {
        delete m_worker;
        return;
    }
    const std::scoped_lock lock(strandedMutex);
    strandedWorkers.push_back(m_worker);
}

int VideoSource::strandedWorkerCount()
{
    const std::scoped_lock lock(strandedMutex);
    return int(strandedWorkers.size());
}

void VideoSource::setOptions(const Options &options)
{
    m_options = options;
    m_pollTimer.setInterval(options.pollIntervalMs);
}

void VideoSource::setSource(const Source &source)
{
    m_source = source;
}

void VideoSource::setPreviewSize(QSize size)
{
    QMutexLocker lock(&m_slot->mutex);
    m_slot->previewSize = size;
}

void VideoSource::launch()
{
    const quint64 generation = m_slot->reset();
    auto job = std::make_shared<OpenJob>();
    m_job = job;
    m_worker->start([job, from = m_source, slot = m_slot, generation] { runOpen(job.get(), from, slot, generation); });
}

bool VideoSource::collect(int waitMs)
{
    if (!m_job)
        return true;
    {
        QMutexLocker lock(&m_job->mutex);
        if (!m_job->done && waitMs > 0)
            m_job->finished.wait(&m_job->mutex, waitMs);
        if (!m_job->done)
            return false;
        m_pipeline = m_job->pipeline;
        m_sink = m_job->sink;
        if (!m_pipeline)
            m_error = m_job->error;
    }
    m_job.reset();
    return true;
}

void VideoSource::abandon()
{
    if (!m_job)
        return;
    GstElement *late = nullptr;
    {
        QMutexLocker lock(&m_job->mutex);
        m_job->abandoned = true;
        late = std::exchange(m_job->pipeline, nullptr);
    }
    m_job.reset();
    if (late)
        m_worker->start([late] { closePipeline(late); });
}

bool VideoSource::beginStart()
{
    // Starting again repeats the whole connection, as a reconnect would.
    stop();
    m_error.clear();
    m_restarts = 0;
    m_endedEarly = false;
    if (m_source.description.isEmpty() && m_source.devicePath.isEmpty()) {
        m_error = u"没有找到视频设备"_s;
        return false;
    }
    // Opening, the first frame, an error or the deadline is seen by the poll
    // timer, so a source that is slow to open or stays dark never holds up
    // the caller.
    launch();
    m_starting = true;
    m_startDeadlineMs = nowMs() + m_options.firstFrameTimeoutMs;
    m_pollTimer.start();
    return true;
}

bool VideoSource::start()
{
    if (!beginStart())
        return false;
    while (!settleStart(10 * GST_MSECOND)) {
    }
    return m_active;
}

bool VideoSource::settleStart(quint64 waitNs)
{
    if (!m_starting)
        return true;
    bool ok = false;
    bool decided = false;
    if (!collect(int(waitNs / GST_MSECOND))) {
        if (nowMs() >= m_startDeadlineMs) {
            m_error = u"视频源打开超时"_s;
            decided = true;
        }
    } else if (!m_pipeline) {
        decided = true; // the reason is in m_error
    } else if (m_slot->received > 0) {
        ok = decided = true;
    } else {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        GstMessage *msg = gst_bus_timed_pop_filtered(bus, waitNs, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        gst_object_unref(bus);
        if (msg) {
            const bool ended = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
            if (ended) {
                m_error = u"视频源没有送来画面就结束了"_s;
            } else {
                GError *err = nullptr;
                gst_message_parse_error(msg, &err, nullptr);
                m_error = err ? QString::fromUtf8(err->message) : u"视频设备出错"_s;
                g_clear_error(&err);
            }
            gst_message_unref(msg);
            // A source that sent its frames and ended counts as started; the
            // first poll then treats the end like any other loss.
            ok = ended && m_slot->received > 0;
            m_endedEarly = ok;
            decided = true;
        } else if (nowMs() >= m_startDeadlineMs) {
            m_error = u"视频设备没有送来画面"_s;
            decided = true;
        }
    }
    if (!decided)
        return false;
    m_starting = false;
    if (ok) {
        m_error.clear();
        m_active = true;
    } else {
        m_pollTimer.stop();
        abandon();
        teardown();
    }
    emit started(ok);
    return true;
}

void VideoSource::stop()
{
    m_active = false;
    m_starting = false;
    m_pollTimer.stop();
    abandon();
    teardown();
    m_slot->retire();
}

void VideoSource::teardown()
{
    if (!m_pipeline)
        return;
    GstElement *pipeline = std::exchange(m_pipeline, nullptr);
    m_sink = nullptr;
    m_worker->start([pipeline] { closePipeline(pipeline); });
}

void VideoSource::poll()
{
    if (m_starting) {
        settleStart(0);
        return;
    }
    if (!m_active)
        return;
    bool failed = m_endedEarly;
    m_endedEarly = false;
    // A restart's pipeline is taken when the worker has it; one that failed
    // to open is retried when the grace period runs out.
    collect(0);
    if (m_pipeline) {
        GstBus *bus = gst_element_get_bus(m_pipeline);
        // Pops the wanted messages and discards all others, so the bus never grows.
        while (GstMessage *msg = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
                GError *err = nullptr;
                gst_message_parse_error(msg, &err, nullptr);
                if (err)
                    m_error = QString::fromUtf8(err->message);
                g_clear_error(&err);
            } else {
                m_error = u"视频源已结束"_s;
            }
            failed = true;
            gst_message_unref(msg);
        }
        gst_object_unref(bus);
    }
    const qint64 now = nowMs();
    if (!failed && now - m_slot->lastFrameUs / 1000 > m_options.silenceTimeoutMs) {
        failed = true;
        m_error = u"视频设备长时间没有送来画面"_s;
    }
    if (failed) {
        restartOrGiveUp();
        return;
    }
    if (m_restarts > 0 && now - m_restartedAtMs > m_options.stableMs)
        m_restarts = 0;
}

void VideoSource::restartOrGiveUp()
{
    // The worker sets the old pipeline to NULL before it builds the new one:
    // a V4L2 device can be opened by one pipeline at a time.
    abandon();
    teardown();
    if (m_restarts >= m_options.maxRestarts) {
        stop();
        emit sourceLost();
        return;
    }
    ++m_restarts;
    m_restartedAtMs = nowMs();
    launch(); // counters and the new pipeline's grace period start now
    emit restarted();
}

QImage VideoSource::latestFrame() const
{
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->frame;
}

QImage VideoSource::latestPreview() const
{
    QMutexLocker lock(&m_slot->mutex);
    return m_slot->preview;
}

bool VideoSource::saveFrame(const QString &path) const
{
    const QImage frame = latestFrame();
    return !frame.isNull() && frame.save(path, "BMP");
}

QList<VideoSource::Control> VideoSource::controls() const
{
    QList<Control> out;
    if (!m_pipeline)
        return out;
    GstElement *element = gst_bin_get_by_interface(GST_BIN(m_pipeline), GST_TYPE_COLOR_BALANCE);
    if (!element)
        return out;
    GstColorBalance *balance = GST_COLOR_BALANCE(element);
    for (const GList *l = gst_color_balance_list_channels(balance); l; l = l->next) {
        auto *channel = GST_COLOR_BALANCE_CHANNEL(l->data);
        out.append({QString::fromUtf8(channel->label), channel->min_value, channel->max_value,
                    gst_color_balance_get_value(balance, channel)});
    }
    gst_object_unref(element);
    return out;
}

void VideoSource::setControl(const QString &name, int value)
{
    if (!m_pipeline)
        return;
    GstElement *element = gst_bin_get_by_interface(GST_BIN(m_pipeline), GST_TYPE_COLOR_BALANCE);
    if (!element)
        return;
    GstColorBalance *balance = GST_COLOR_BALANCE(element);
    for (const GList *l = gst_color_balance_list_channels(balance); l; l = l->next) {
        auto *channel = GST_COLOR_BALANCE_CHANNEL(l->data);
        if (QString::fromUtf8(channel->label) == name)
            gst_color_balance_set_value(balance, channel, value);
    }
    gst_object_unref(element);
}

quint64 VideoSource::framesReceived() const
{
    return m_slot->received;
}

quint64 VideoSource::framesDropped() const
{
    QMutexLocker lock(&m_slot->mutex);
    if (m_slot->firstOffset == GST_BUFFER_OFFSET_NONE || m_slot->lastOffset < m_slot->firstOffset)
        return 0;
    const quint64 numbered = m_slot->lastOffset - m_slot->firstOffset + 1;
    const quint64 received = m_slot->received;
    return numbered > received ? numbered - received : 0;
}
