#pragma once

#include <QString>

// GStreamer must be initialised once before caps are parsed or elements made;
// every entry point of this library calls this first.
namespace GstSupport {

// True when GStreamer is usable; error receives the reason otherwise.
bool ensureInitialized(QString *error = nullptr);

} // namespace GstSupport
