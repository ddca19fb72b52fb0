// PlanarFeed: the mixer for an audio output that takes each channel in a
// buffer of its own (a browser's Web Audio node asks for left and right
// apart). Each Fill renders the next block of the mix and splits it into the
// two channels, all in buffers made once, so filling allocates nothing.
//
// Held (the game stands still, the page is hidden), a block goes out silent
// and the mixer waits where it is: a sound cut off by the pause goes on from
// the same sample afterwards, as the desktop's held device does.
//
// It also measures what it sent: the largest sample and the RMS over both
// channels since the last Mark, so a page can show that sound really played.
#pragma once

#include <array>
#include <cstdint>

class Mixer;

class PlanarFeed {
public:
    // The longest block one Fill makes; a browser asks for 256 to 16384 frames
    // at a time, and the page's node is made with fewer than this.
    static constexpr int kMaxFrames = 4096;

    explicit PlanarFeed(Mixer& mixer) : _mixer(mixer) {}
    PlanarFeed(const PlanarFeed&) = delete;
    PlanarFeed& operator=(const PlanarFeed&) = delete;

    // Fills Left() and Right() with the next `frames` frames (at most
    // kMaxFrames; a longer ask gets that many) and returns how many it filled.
    int Fill(int frames);
    const float* Left() const { return _left.data(); }
    const float* Right() const { return _right.data(); }

    void SetHeld(bool held) { _held = held; }
    bool Held() const { return _held; }

    // Frames handed to the output, silent ones included.
    int64_t FramesSent() const { return _sent; }
    // Since the last Mark (or the start): the largest magnitude of any sample
    // sent, and the RMS of every sample of both channels (0 before any).
    float Peak() const { return _peak; }
    double Rms() const;
    int64_t FramesMeasured() const { return _measured; }
    void Mark();

private:
    Mixer& _mixer;
    std::array<float, 2 * kMaxFrames> _mix{};
    std::array<float, kMaxFrames> _left{}, _right{};
    bool _held = false;
    int64_t _sent = 0;
    int64_t _measured = 0;
    float _peak = 0;
    double _squares = 0;
};
