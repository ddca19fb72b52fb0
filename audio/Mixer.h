// Mixer: sums the playing clips into interleaved stereo float frames for the
// audio device. A fixed set of voices (no allocation while playing or mixing);
// a clip may start after a delay, loop, and fade out when stopped. The sum goes
// through a limiter whose gain drops at once to keep every sample within
// kCeiling and recovers over kReleaseSeconds, so a burst of effects never clips.
//
// The mixer is not thread-safe: the audio output calls Render from its device
// thread with the device locked, and locks the device around every other call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class Mixer {
public:
    static constexpr int kVoices = 24;
    static constexpr float kCeiling = 0.89f;  // about -1 dB below full scale
    static constexpr float kReleaseSeconds = 0.15f;

    explicit Mixer(int sampleRate);

    // Starts a mono clip (which must outlive its voice) at `gain`, after
    // `delayFrames` frames. With every voice busy the oldest one-shot gives way;
    // loops are never taken. Returns a handle for Stop, or 0 if nothing starts.
    // `pan` places it between the left (-1) and the right (1) speaker: the near
    // side keeps full level and the far side falls to 1 - |pan|, so a centred
    // clip sounds as it always did. `rate` plays it faster and higher (> 1) or
    // slower and lower (< 1), read between samples; it is held to 0.25..4.
    uint32_t Play(const std::vector<float>* clip, float gain, bool loop = false, int64_t delayFrames = 0,
                  float pan = 0.0f, float rate = 1.0f);
    // Fades the voice out over `fadeSeconds` (0: at once). Unknown handles are ignored.
    void Stop(uint32_t handle, float fadeSeconds = 0.05f);
    // Fades every voice out but the one of `keep` (0: none kept).
    void StopAll(float fadeSeconds = 0.05f, uint32_t keep = 0);
    bool IsPlaying(uint32_t handle) const;
    int ActiveVoices() const;

    // Writes `frames` stereo frames (2 floats each) of the mix.
    void Render(float* out, int frames);
    // Frames rendered since the start: the position in the output stream.
    int64_t FramesRendered() const { return _rendered; }
    // Frames the device played as silence without asking the mixer: counted as
    // rendered, so a frame number in the log stays a frame of the output.
    void CountSilence(int64_t frames) { _rendered += frames; }
    float LimiterGain() const { return _limiterGain; }

    float masterGain = 1.0f;

private:
    struct Voice {
        const std::vector<float>* clip = nullptr;
        uint32_t handle = 0;
        float gain = 0;
        bool loop = false;
        int64_t delay = 0;
        double position = 0;  // in clip samples, between two while the rate is not 1
        float rate = 1;
        float left = 1, right = 1;
        float fade = 1;      // 1 while playing; falls to 0 after Stop
        float fadeStep = 0;  // per frame, > 0 once stopping
        uint64_t order = 0;  // start order, for giving way
    };
    Voice* FreeVoice();

    std::array<Voice, kVoices> _voices{};
    int _sampleRate;
    uint32_t _nextHandle = 1;
    uint64_t _started = 0;
    int64_t _rendered = 0;
    float _limiterGain = 1;
    float _releasePerFrame;
};
