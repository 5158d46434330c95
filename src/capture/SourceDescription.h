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

// Builds the description into a bin with one source pad. Returns null and
// fills error when it is not on the allow-list or does not build. The
// caller owns the returned (non-floating) reference. Touches the disk
// (a named picture file is checked), so call it off the UI thread.
GstElement *build(const QString &description, QString *error);

// Whether build() would accept the description.
bool isAcceptable(const QString &description, QString *error = nullptr);

} // namespace SourceDescription
