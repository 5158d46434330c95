#pragma once

#include <QString>

typedef struct _GstElement GstElement;

// A GStreamer source description from the settings file, used in place of the
// capture device (for example "videotestsrc pattern=smpte is-live=true").
// Only a short chain of known elements that make pictures locally is
// accepted, each with the few properties it may be given: whatever else an
// element can do (reach the network, write files, spawn children that do)
// stays out of reach of the settings file.
namespace SourceDescription {

inline constexpr int kMaxLength = 1000;
inline constexpr int kMaxElements = 16;
// The largest frame a description may ask for or a picture file may hold,
// each way: 4096 × 4096 BGRx frames are 64 MiB.
inline constexpr int kMaxFrameSide = 4096;
// What a queue of the description may hold at most: its limits must be set
// (0 would mean none) and no larger than these.
inline constexpr qint64 kMaxQueueBuffers = 1000;
inline constexpr qint64 kMaxQueueBytes = 64 * 1024 * 1024;
inline constexpr qint64 kMaxQueueNs = 10'000'000'000;

// Builds the description into a bin with one source pad. Returns null and
// fills error when it is not on the allow-list or does not build. The
// caller owns the returned (non-floating) reference. Touches the disk
// (a named picture file is checked), so call it off the UI thread.
// A picture file is opened here, without waiting, and only when it is a
// regular file whose picture is no larger than kMaxFrameSide each way; the
// bin reads that open file (fdsrc) and closes it when it is destroyed, so a
// file swapped for a FIFO after the check is never opened.
GstElement *build(const QString &description, QString *error);

// Whether build() would accept the description.
bool isAcceptable(const QString &description, QString *error = nullptr);

} // namespace SourceDescription
