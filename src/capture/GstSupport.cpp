/*
 * Initialises GStreamer only if it is not already initialised, and turns a failed initialisation's
 * GError message into the error text.
 */
#include "GstSupport.h"

#include <gst/gst.h>

namespace GstSupport {

bool ensureInitialized(QString *error)
{
    if (gst_is_initialized())
        return true;
    GError *err = nullptr;
    if (!gst_init_check(nullptr, nullptr, &err)) {
        if (error)
            *error = err ? QString::fromUtf8(err->message) : QString();
        g_clear_error(&err);
        return false;
    }
    return true;
}

} // namespace GstSupport
