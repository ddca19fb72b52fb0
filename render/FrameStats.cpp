/*
 * Averages the interval and work time given to AddFrame, and appends them as a line of text over a
 * dark band to a UI list, band first so that the text lies on top.
 */
#include "render/FrameStats.h"

#include <algorithm>
#include <cstdio>

#include "render/Font.h"
#include "render/GlRenderer.h"
#include "render/RenderQuality.h"

namespace {

// About half a second of frames: steady enough to read, quick to follow a change.
constexpr double kSmoothing = 0.06;

// The first sample is taken whole, so the average need not climb from zero; later ones move it by
// 6% of the gap: 0.016 and then 0.020 give 0.01624.
double Smooth(double current, double sample) {
    return current <= 0 ? sample : current + (sample - current) * kSmoothing;
}

}  // namespace

void FrameStats::AddFrame(double interval, double work) {
    if (interval > 0) _interval = Smooth(_interval, interval);
    if (work > 0) _work = Smooth(_work, work);
}

void FrameStats::Format(const QualityGovernor& quality, const RenderStats& render, char* out, size_t size) const {
    std::snprintf(out, size, "%.0f FPS  %.1f MS  QUALITY %s %d/%d  %dx%d X%d", Fps(), WorkMilliseconds(),
                  quality.Automatic() ? "AUTO" : "FIXED", quality.Level(), kTopQuality, render.renderWidth,
                  render.renderHeight, render.samples);
}

void FrameStats::Build(const Font& font, Vec2 screen, const QualityGovernor& quality,
                       const RenderStats& render, UiList& out) const {
    // At 1080x1920 s is 1.5, so size is 33 and pad 9: the band runs from 1869 to 1920, and 1894.5
    // is its middle.
    const float s = std::min(screen.x / 720.0f, screen.y / 1280.0f);
    char line[128];
    Format(quality, render, line, sizeof line);
    const float size = 22 * s, pad = 6 * s;
    const float top = screen.y - pad;
    AddScreenRect(out, 0, top - size - pad, font.MeasureWidth(line, size) + 3 * pad, screen.y, 0,
                  Color(0, 0, 0, 0.55f));
    AddScreenText(out, font, {1.5f * pad, top - size * 0.5f}, line, size, TextAlign::Left, Color(0.7f, 1, 0.7f, 1));
}
