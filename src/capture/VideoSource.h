#pragma once

#include "VideoMode.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>

typedef struct _GstElement GstElement;
struct FrameSlot;
struct OpenJob;

// The live video: a GStreamer pipeline from a capture device or a source
// description to an appsink that keeps only the newest frame. Frames are
// converted to BGRx, deep-copied on GStreamer's thread (with a scaled preview)
// and announced to the owner's thread, coalesced so a slow consumer never
// builds a queue. A timer polls the bus and watches for silence: a pipeline
// that errs, ends or stops delivering is rebuilt a few times, then reported lost.
// Pipelines are built, started and stopped on a worker thread of their own,
// one after the other: a source that is slow to parse or to open never holds
// up the owner's thread, and a device is closed before it is opened again.
class VideoSource : public QObject {
    Q_OBJECT
public:
    struct Options {
        int firstFrameTimeoutMs = 5000; // start() gives up after this, opening included
        int silenceTimeoutMs = 3000;    // no frame for this long: restart
        int maxRestarts = 3;            // consecutive restarts before giving up
        int stableMs = 10000;           // frames for this long reset the restart count
        int pollIntervalMs = 50;
    };

    // What to open: a description when it is not empty, else the device at
    // devicePath in the given mode (an invalid mode lets the device choose).
    struct Source {
        QString description;
        QString devicePath;
        VideoMode mode;
    };

    struct Control {
        QString name;
        int minimum = 0;
        int maximum = 0;
        int value = 0;
    };

    // How long the destructor waits for the worker to stop its pipelines.
    static constexpr int CloseWaitMs = 1000;

    explicit VideoSource(QObject *parent = nullptr);
    // Stops the source and waits up to CloseWaitMs for the worker; a worker
    // still busy then (held by a device or file that never answers) is left
    // to finish on its own, so closing the window never hangs on it.
    ~VideoSource() override;
    // Workers left behind so far by destroyed sources.
    static int strandedWorkerCount();

    void setOptions(const Options &options);
    void setSource(const Source &source);
    Source source() const { return m_source; }
    // The size the preview frames are scaled to on GStreamer's thread.
    void setPreviewSize(QSize size);

    // Has the pipeline built and played on the worker without waiting for it
    // or for the first frame: started() reports the outcome from the owner's
    // event loop. False at once (with lastError()) only when there is nothing
    // to open.
    bool beginStart();
    // The same, waiting (bounded) for the outcome. False (with lastError())
    // when the source does not parse, cannot open, errs or sends nothing in
    // time; the pipeline is then torn down.
    bool start();
    // Sets the pipeline to NULL and drops it; a start under way is dropped
    // without a started() signal. Safe to call at any time.
    void stop();
    // True from a successful start until stop() or sourceLost().
    bool isRunning() const { return m_active; }
    // True from beginStart() until its outcome is known.
    bool isStarting() const { return m_starting; }
    QString lastError() const { return m_error; }

    // The newest frame at device resolution, and its preview; null before the first.
    QImage latestFrame() const;
    QImage latestPreview() const;
    // Writes the newest frame as a bitmap file; false when there is none or writing fails.
    bool saveFrame(const QString &path) const;

    // Adjustable picture controls of the device (brightness, contrast, ...)
    // where its element offers them; empty otherwise.
    QList<Control> controls() const;
    void setControl(const QString &name, int value);

    // Counters since the last start: frames that reached the appsink, and
    // frames the source numbered but the appsink never handed on.
    quint64 framesReceived() const;
    quint64 framesDropped() const;
    int restartCount() const { return m_restarts; }

signals:
    // The outcome of a start: the first frame came, or the source failed or
    // stayed silent until the first-frame timeout.
    void started(bool ok);
    void frameReady();
    void restarted();
    // The source went silent and restarts did not bring it back; stopped.
    void sourceLost();

private:
    // Queues building and playing the current source on the worker.
    void launch();
    // Takes the worker's pipeline once it is done, waiting up to waitMs;
    // false while it is not. A failed open leaves m_pipeline null and the
    // reason in m_error.
    bool collect(int waitMs);
    // Lets a pending open go; its pipeline, when it comes, is stopped unused.
    void abandon();
    // Hands the pipeline to the worker to be set to NULL and dropped.
    void teardown();
    void poll();
    // Decides a start under way, waiting up to waitNs for a bus message;
    // returns whether it is decided.
    bool settleStart(quint64 waitNs);
    void restartOrGiveUp();

    Options m_options;
    Source m_source;
    std::shared_ptr<FrameSlot> m_slot;
    GstElement *m_pipeline = nullptr;
    GstElement *m_sink = nullptr;   // the appsink, owned by m_pipeline
    std::shared_ptr<OpenJob> m_job; // an open under way on the worker
    QThreadPool *m_worker;          // deleted unless left behind busy
    QTimer m_pollTimer;
    QString m_error;
    bool m_active = false;
    bool m_starting = false;
    qint64 m_startDeadlineMs = 0;
    bool m_endedEarly = false;
    int m_restarts = 0;
    qint64 m_restartedAtMs = 0;
};
