// FrameStats: the frame rate and frame time as the player gets them, smoothed,
// and the debug overlay's line that shows them with the render quality (F3).
#pragma once

#include <cstddef>

#include "common/Math.h"
#include "render/UiDraw.h"

class Font;
class QualityGovernor;
struct RenderStats;

class FrameStats {
public:
    // interval: from this frame's start to the next one's (pacing included);
    // work: the part spent updating, drawing and presenting.
    void AddFrame(double interval, double work);
    double Fps() const { return _interval > 0 ? 1.0 / _interval : 0.0; }
    double WorkMilliseconds() const { return _work * 1000.0; }

    // The line the overlay shows: "60 FPS  9.8 MS  QUALITY AUTO 4/6  720x1280 X0" (frame rate, work per
    // frame, the quality level, the 3D image's size and its samples), into out (truncated to size).
    void Format(const QualityGovernor& quality, const RenderStats& render, char* out, size_t size) const;
    // That line along the top of the window, on a dark band.
    void Build(const Font& font, Vec2 screen, const QualityGovernor& quality, const RenderStats& render,
               UiList& out) const;

private:
    double _interval = 0, _work = 0;
};
