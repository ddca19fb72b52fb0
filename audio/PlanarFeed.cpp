/*
 * Pulls interleaved blocks from the mixer, splits them by channel and gathers a peak and a sum of
 * squares, which Rms turns into a figure on demand. While held, the mixer's frame count stands
 * still but the sent count moves on.
 */
#include "audio/PlanarFeed.h"

#include <algorithm>
#include <cmath>

#include "audio/Mixer.h"

int PlanarFeed::Fill(int frames) {
    frames = std::clamp(frames, 0, kMaxFrames);
    if (frames == 0) return 0;
    if (_held) {
        std::fill(_left.begin(), _left.begin() + frames, 0.0f);
        std::fill(_right.begin(), _right.begin() + frames, 0.0f);
    } else {
        _mixer.Render(_mix.data(), frames);
        float peak = _peak;
        double squares = 0;
        for (int f = 0; f < frames; ++f) {
            const float l = _mix[static_cast<std::size_t>(2 * f)];
            const float r = _mix[static_cast<std::size_t>(2 * f + 1)];
            _left[static_cast<std::size_t>(f)] = l;
            _right[static_cast<std::size_t>(f)] = r;
            peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
            squares += static_cast<double>(l) * l + static_cast<double>(r) * r;
        }
        _peak = peak;
        _squares += squares;
    }
    _sent += frames;
    // Held frames count as measured too, so silence lowers the RMS.
    _measured += frames;
    return frames;
}

double PlanarFeed::Rms() const {
    // Each frame adds two squares, hence the 2: one frame of 0.6 and 0.8 gives sqrt(1.0 / 2),
    // about 0.71.
    return _measured > 0 ? std::sqrt(_squares / (2.0 * static_cast<double>(_measured))) : 0.0;
}

void PlanarFeed::Mark() {
    _measured = 0;
    _peak = 0;
    _squares = 0;
}
