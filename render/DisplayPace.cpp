/*
 * Learns the display's refresh from medians of callback gaps, then uses it to turn the interval
 * between drawn frames into a share of the frame budget.
 */
#include "render/DisplayPace.h"

#include <algorithm>
#include <cmath>

void DisplayPace::AddCallback(double timeMs) {
    const double gap = _lastCallback >= 0 ? timeMs - _lastCallback : -1;
    _lastCallback = timeMs;
    // The first callback (gap -1) and repeated timestamps carry no interval.
    if (gap <= 0) return;
    _gaps[static_cast<size_t>(_filled++)] = gap;
    if (_filled < kWindow) return;
    _filled = 0;
    std::array<double, kWindow> sorted = _gaps;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double median = sorted[kWindow / 2];
    if (_refresh <= 0 || median < _refresh) _refresh = median;
}

bool DisplayPace::Due(double sinceLastFrameMs, int targetRate) const {
    return sinceLastFrameMs >= TargetMs(targetRate) - kSlackMs;
}

double DisplayPace::RefreshMs(int targetRate) const {
    const double target = TargetMs(targetRate);
    return _refresh > 0 ? std::min(_refresh, target) : target;
}

double DisplayPace::OnTimeMs(int targetRate) const {
    const double refresh = RefreshMs(targetRate);
    const double due = TargetMs(targetRate) - kSlackMs;
    // At 144 Hz and a 60 fps target, 14.67 / 6.94 = 2.11 rounds up to 3 refreshes, so on time is
    // 20.8 ms.
    return refresh * std::max(1.0, std::ceil(due / refresh));
}

double DisplayPace::FrameSeconds(double intervalMs, int targetRate) const {
    return intervalMs / OnTimeMs(targetRate) * (TargetMs(targetRate) / 1000.0);
}
