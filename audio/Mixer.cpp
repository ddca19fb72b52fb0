/*
 * Mixes clips from a fixed table of voice slots, where a null clip pointer marks a free slot. Play
 * fills a slot, Render advances it and frees it once the clip has run out or its fade is over, and
 * Stop only sets that fade going unless the voice can be dropped at once. Because fades and delays
 * are counted in rendered frames, they make no progress while Render is not called.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

Mixer::Mixer(int sampleRate)
    : _sampleRate(sampleRate > 0 ? sampleRate : 48000),
      _releasePerFrame(1.0f / (kReleaseSeconds * static_cast<float>(_sampleRate))) {}

// Null comes back only when all slots hold loops. A one-shot still waiting out its delay counts as
// started, so it can be taken too.
Mixer::Voice* Mixer::FreeVoice() {
    Voice* oldest = nullptr;
    for (Voice& v : _voices) {
        if (!v.clip) return &v;
        if (!v.loop && (!oldest || v.order < oldest->order)) oldest = &v;
    }
    return oldest;
}

uint32_t Mixer::Play(const std::vector<float>* clip, float gain, bool loop, int64_t delayFrames) {
    // Written as !(gain > 0) so that NaN is refused along with zero and negative gains.
    if (!clip || clip->empty() || !(gain > 0) || !std::isfinite(gain)) return 0;
    Voice* v = FreeVoice();
    if (!v) return 0;
    *v = Voice{};
    v->clip = clip;
    v->handle = _nextHandle++;
    // 0 means "no voice" to callers, so the counter skips it when it wraps.
    if (_nextHandle == 0) _nextHandle = 1;
    v->gain = gain;
    v->loop = loop;
    v->delay = std::max<int64_t>(0, delayFrames);
    v->order = _started++;
    return v->handle;
}

void Mixer::Stop(uint32_t handle, float fadeSeconds) {
    if (handle == 0) return;
    for (Voice& v : _voices) {
        if (v.clip && v.handle == handle) {
            // A delayed voice has not sounded yet and its fade would not advance, so it is dropped
            // outright.
            if (fadeSeconds <= 0 || v.delay > 0) {
                v = Voice{};
            } else {
                // 0.05 s at 48000 Hz gives 1/2400 per frame. Stopping again changes the speed but
                // goes on from the level already reached.
                v.fadeStep = 1.0f / (fadeSeconds * static_cast<float>(_sampleRate));
            }
        }
    }
}

void Mixer::StopAll(float fadeSeconds, uint32_t keep) {
    for (Voice& v : _voices)
        if (v.clip && (keep == 0 || v.handle != keep)) Stop(v.handle, fadeSeconds);
}

bool Mixer::IsPlaying(uint32_t handle) const {
    if (handle == 0) return false;
    for (const Voice& v : _voices)
        if (v.clip && v.handle == handle) return true;
    return false;
}

int Mixer::ActiveVoices() const {
    int n = 0;
    for (const Voice& v : _voices) n += v.clip ? 1 : 0;
    return n;
}

void Mixer::Render(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
    // Voices first, one at a time (each walks its own clip), then the limiter.
    for (Voice& v : _voices) {
        if (!v.clip) continue;
        const std::vector<float>& clip = *v.clip;
        for (int f = 0; f < frames; ++f) {
            // The delay runs down inside the block, so starts are exact to the frame: with a delay
            // of 100, frames 0 to 99 are skipped and the clip begins on frame 100.
            if (v.delay > 0) {
                --v.delay;
                continue;
            }
            if (v.position >= clip.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            float g = v.gain;
            if (v.fadeStep > 0) {
                v.fade -= v.fadeStep;
                if (v.fade <= 0) {
                    // Looks like a one-shot at its end, so the check after the loop frees the
                    // slot.
                    v.position = clip.size();
                    v.loop = false;
                    break;
                }
                g *= v.fade;
            }
            const float s = clip[v.position++] * g;
            out[2 * f] += s;
            out[2 * f + 1] += s;
        }
        if (v.delay == 0 && v.position >= clip.size() && !v.loop) v = Voice{};
    }
    for (int f = 0; f < frames; ++f) {
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        l *= masterGain;
        r *= masterGain;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The most gain this frame allows, then never above it; back up slowly.
        const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
        // A peak of 1.78 allows 0.5, which applies to this very frame. At 48000 Hz the gain then
        // regains 1/7200 per frame, so it needs 3600 quieter frames to return to 1.
        _limiterGain = std::min(allowed, std::min(1.0f, _limiterGain + _releasePerFrame));
        l *= _limiterGain;
        r *= _limiterGain;
        // An infinite sample drives the gain to 0, and infinity times 0 is NaN, so the frame is
        // silenced here.
        if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0;
    }
    _rendered += frames;
}
