// DisplayPace: how long a browser page's frames take, for the render quality
// choice. A page draws from the browser's animation-frame callbacks, which come
// at the display's refresh (60, 90, 120 Hz, ...) and only once the previous
// frame is drawn: the work of the graphics processor shows nowhere else than
// in a later callback. The game holds its own frame rate by letting callbacks
// pass until a frame is due, so on a 90 Hz display a 60 fps game draws every
// second refresh (22.2 ms), and such a frame is on time.
//
// The display's refresh is the shortest median gap between callbacks seen
// (a late frame only makes gaps longer, and the median keeps one odd early
// callback from counting); a page too slow to show it counts the target frame
// itself as the refresh.
#pragma once

#include <array>

class DisplayPace {
public:
    static constexpr int kWindow = 15;       // gaps per median
    static constexpr double kSlackMs = 2.0;  // a callback this early still draws (timer jitter)

    // Every callback, drawn or let pass, at its time in milliseconds.
    void AddCallback(double timeMs);
    // Whether a frame is due `sinceLastFrameMs` after the last drawn one.
    bool Due(double sinceLastFrameMs, int targetRate) const;

    // The display's refresh period, never longer than one frame of the target.
    double RefreshMs(int targetRate) const;
    // The gap between drawn frames when every frame is on time: the first
    // whole number of refreshes at which a frame is due.
    double OnTimeMs(int targetRate) const;
    // A drawn frame's interval as the frame time the quality governor judges
    // against its budget of 1/targetRate s: a frame on time reads as exactly
    // the budget, one a refresh late as the budget times the late share.
    double FrameSeconds(double intervalMs, int targetRate) const;

private:
    static double TargetMs(int targetRate) { return 1000.0 / (targetRate > 0 ? targetRate : 60); }

    std::array<double, kWindow> _gaps{};
    int _filled = 0;
    double _lastCallback = -1;
    double _refresh = 0;  // 0: not seen yet
};
