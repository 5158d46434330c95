#pragma once

#include <QString>

typedef struct _GstElement GstElement;

// A GStreamer source description from the settings file, used in place of the
// capture device (for example "videotestsrc pattern=smpte is-live=true").
// It may only produce video: a description that names a sink (which could
// write files or send data anywhere) or tells an element a file to write is
// refused like one that does not parse.
namespace SourceDescription {

// Builds the description into a bin with one source pad. Returns null and
// fills error when it does not parse, has no free source pad, takes input,
// contains a sink or writes files. The caller owns the returned (non-floating) reference.
GstElement *build(const QString &description, QString *error);

// Whether build() would accept the description.
bool isAcceptable(const QString &description, QString *error = nullptr);

} // namespace SourceDescription
