#pragma once

// The capture region in the coordinates of the video group.
struct CaptureRegion {
    int left = 8;
    int width = 444;
    int top = 14;
    int height = 343;
    friend bool operator==(const CaptureRegion &, const CaptureRegion &) = default;
};
