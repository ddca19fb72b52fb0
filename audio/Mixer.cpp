/*
 * Mixes clips held elsewhere into a stereo block, with each sounding clip occupying a slot in a
 * fixed voice array. Play fills a slot and hands back a number. Stop only sets a fade or clears a
 * slot that is still waiting, and Render then advances positions, delays and fades and frees the
 * slots that finish. A slot is free exactly when its clip pointer is null.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

Mixer::Mixer(int sampleRate)
    : _sampleRate(sampleRate > 0 ? sampleRate : 48000),
      _releasePerFrame(1.0f / (kReleaseSeconds * static_cast<float>(_sampleRate))) {}

Mixer::Voice* Mixer::FreeVoice() {
    Voice* oldest = nullptr;
    for (Voice& v : _voices) {
        if (!v.clip) return &v;
        // Age is start order, so a one-shot still waiting out its delay can be taken too; null
        // comes back only when every voice loops.
        if (!v.loop && (!oldest || v.order < oldest->order)) oldest = &v;
    }
    return oldest;
}

uint32_t Mixer::Play(const std::vector<float>* clip, float gain, bool loop, int64_t delayFrames, float pan,
                     float rate) {
    // Written as !(gain > 0) so that a NaN gain is refused as well.
    if (!clip || clip->empty() || !(gain > 0) || !std::isfinite(gain)) return 0;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    rate = std::isfinite(rate) ? std::clamp(rate, 0.25f, 4.0f) : 1.0f;
    Voice* v = FreeVoice();
    if (!v) return 0;
    *v = Voice{};
    v->clip = clip;
    v->handle = _nextHandle++;
    // Handle 0 means "nothing started", so the counter skips it when it wraps.
    if (_nextHandle == 0) _nextHandle = 1;
    v->gain = gain;
    v->loop = loop;
    v->delay = std::max<int64_t>(0, delayFrames);
    v->rate = rate;
    // A pan of 0.4 gives left 0.6 and right 1.
    v->left = std::min(1.0f, 1.0f - pan);
    v->right = std::min(1.0f, 1.0f + pan);
    v->order = _started++;
    return v->handle;
}

void Mixer::Stop(uint32_t handle, float fadeSeconds) {
    if (handle == 0) return;
    for (Voice& v : _voices) {
        if (v.clip && v.handle == handle) {
            // Fades advance only once the delay is over, so a waiting voice is dropped outright
            // instead of starting to sound just to fade.
            if (fadeSeconds <= 0 || v.delay > 0) {
                v = Voice{};
            } else {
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
        const double end = static_cast<double>(clip.size());
        for (int f = 0; f < frames; ++f) {
            if (v.delay > 0) {
                --v.delay;
                continue;
            }
            if (v.position >= end) {
                if (!v.loop) break;
                // At other rates the overshoot carries into the next pass: with 100 samples at
                // rate 1.5, position 100.5 becomes 0.5.
                v.position = v.rate == 1.0f ? 0.0 : v.position - end;
            }
            float g = v.gain;
            if (v.fadeStep > 0) {
                v.fade -= v.fadeStep;
                if (v.fade <= 0) {
                    // Looks like a finished one-shot, so the check after the frame loop frees the
                    // slot.
                    v.position = end;
                    v.loop = false;
                    break;
                }
                g *= v.fade;
            }
            const std::size_t i = static_cast<std::size_t>(v.position);
            float sample = clip[i];
            if (v.rate != 1.0f) {
                // Between this sample and the next (the first again for a loop, silence after a one-shot).
                const float next = i + 1 < clip.size() ? clip[i + 1] : (v.loop ? clip[0] : 0.0f);
                sample += (next - sample) * static_cast<float>(v.position - static_cast<double>(i));
            }
            v.position += v.rate;
            const float s = sample * g;
            out[2 * f] += s * v.left;
            out[2 * f + 1] += s * v.right;
        }
        if (v.delay == 0 && v.position >= end && !v.loop) v = Voice{};
    }
    for (int f = 0; f < frames; ++f) {
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        l *= masterGain;
        r *= masterGain;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The most gain this frame allows, then never above it; back up slowly.
        const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
        // At 48 kHz the release is 1/7200 per frame: a peak of 1.78 pulls the gain to 0.5, and
        // 3600 quiet frames bring it back to 1.
        _limiterGain = std::min(allowed, std::min(1.0f, _limiterGain + _releasePerFrame));
        l *= _limiterGain;
        r *= _limiterGain;
        if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0;
    }
    _rendered += frames;
}
