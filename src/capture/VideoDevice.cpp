/*
 * Asks GStreamer's device monitor for video sources and builds a VideoDevice for each one from its
 * display name, device path and caps text, with the caps also expanded into modes. It keeps only
 * devices that have a path and returns them sorted by path.
 */
#include "VideoDevice.h"

#include "GstSupport.h"

#include <gst/gst.h>

#include <algorithm>

QList<VideoDevice> listVideoDevices()
{
    QList<VideoDevice> out;
    if (!GstSupport::ensureInitialized())
        return out;
    GstDeviceMonitor *monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    // If the monitor cannot start, it is released and the list comes back empty.
    if (!gst_device_monitor_start(monitor)) {
        gst_object_unref(monitor);
        return out;
    }
    GList *devices = gst_device_monitor_get_devices(monitor);
    for (GList *l = devices; l; l = l->next) {
        GstDevice *device = GST_DEVICE(l->data);
        VideoDevice info;
        gchar *name = gst_device_get_display_name(device);
        info.name = QString::fromUtf8(name);
        g_free(name);
        if (GstStructure *props = gst_device_get_properties(device)) {
            // The path comes from "device.path", or else from "api.v4l2.path". A device with
            // neither is dropped at the path check below.
            if (const gchar *path = gst_structure_get_string(props, "device.path"))
                info.path = QString::fromUtf8(path);
            else if (const gchar *apiPath = gst_structure_get_string(props, "api.v4l2.path"))
                info.path = QString::fromUtf8(apiPath);
            gst_structure_free(props);
        }
        if (GstCaps *caps = gst_device_get_caps(device)) {
            gchar *text = gst_caps_to_string(caps);
            info.caps = QString::fromUtf8(text);
            g_free(text);
            gst_caps_unref(caps);
        }
        info.modes = parseCapsModes(info.caps);
        if (!info.path.isEmpty())
            out.append(info);
    }
    // Frees the list and drops the reference held for each device.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    // Providers report devices newest first; /dev/video0 is driver 0.
    std::stable_sort(out.begin(), out.end(), [](const VideoDevice &a, const VideoDevice &b) {
        // Shorter paths sort first, then paths of equal length sort by text. So "/dev/video2" (11
        // characters) comes before "/dev/video10" (12), although plain text order would put
        // video10 first.
        return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    return out;
}
