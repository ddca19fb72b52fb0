/*
 * Builds sounds by adding notes into one float buffer: Silence makes it, each Add mixes a tone or
 * noise burst over what is there, and ScaleToPeak or Saturate then shapes the whole. The Adds do
 * not clamp, so overlapping notes may pass 1. Noise is seeded per burst, which makes the same
 * arguments give the same samples.
 */
#include "audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {
constexpr double kTwoPi = 6.283185307179586;

// xorshift32: cheap, repeatable white noise in [-1, 1).
struct NoiseSource {
    uint32_t state;
    // Xorshift can't leave state 0, so a zero seed is replaced by a fixed one.
    explicit NoiseSource(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (2.0f / 4294967296.0f) - 1.0f;
    }
};

// The span of buffer samples a note covers.
struct Span {
    std::size_t first = 0, count = 0;
};
// A negative start is moved to 0 and the tail is cut at the buffer's end: at rate 1000, a 0.2 s
// note at 0.9 s in a buffer of 1000 samples gets first 900 and count 100.
Span SpanOf(const std::vector<float>& out, int rate, float start, float length) {
    const auto first = static_cast<std::size_t>(std::max(0.0, std::round(static_cast<double>(start) * rate)));
    const auto count = static_cast<std::size_t>(std::max(0.0, std::round(static_cast<double>(length) * rate)));
    if (first >= out.size()) return {};
    return {first, std::min(count, out.size() - first)};
}

// Exponential glide from a to b as u goes 0..1.
double Glide(double a, double b, double u) { return a * std::pow(b / a, u); }
}  // namespace

float EnvelopeAt(const Envelope& env, float t, float length) {
    if (t < 0 || t >= length) return 0;
    float level = 1;
    if (env.attack > 0 && t < env.attack) {
        level = t / env.attack;
    } else if (env.decay > 0) {
        // Decay is timed from the end of the attack, so the level leaves 1 without a jump. With
        // attack 0.005 and decay 0.1, t = 0.105 gives exp(-1), about 0.37.
        level = std::exp(-(t - env.attack) / env.decay);
    }
    const float left = length - t;
    // The release multiplies the decayed level instead of replacing it, so it too sets in without
    // a jump.
    if (env.release > 0 && left < env.release) level *= left / env.release;
    return level;
}

Partials Sine() { return {}; }
Partials Square() { return {{1, 0, 1.0f / 3, 0, 1.0f / 5, 0, 1.0f / 7, 0}}; }
Partials Bright() { return {{1, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7, 1.0f / 8}}; }
Partials Triangle() { return {{1, 0, -1.0f / 9, 0, 1.0f / 25, 0, -1.0f / 49, 0}}; }

std::vector<float> Silence(float seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(std::max(0.0, std::round(static_cast<double>(seconds) * rate))),
                              0.0f);
}

void Add(std::vector<float>& out, int rate, const Tone& tone) {
    const Span span = SpanOf(out, rate, tone.start, tone.length);
    // The glide raises toHz / fromHz to a power, so both pitches must be positive.
    if (span.count == 0 || tone.fromHz <= 0 || tone.toHz <= 0) return;
    const double nyquist = 0.45 * rate;  // partials above this would fold back as noise
    double phase = 0;
    for (std::size_t i = 0; i < span.count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = t / tone.length;
        // Equal times cover equal musical intervals: 440 to 880 Hz passes 622 Hz halfway, not 660.
        double hz = Glide(tone.fromHz, tone.toHz, u);
        if (tone.vibratoDepth > 0) hz *= 1.0 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
        double v = 0;
        for (int n = 1; n <= 8; ++n) {
            const float w = tone.partials.weights[n - 1];
            // Tested against the current pitch, so a rising glide sheds its upper partials on the
            // way. At 48000 Hz the limit is 21600, and a 3000 Hz tone keeps partials 1 to 7.
            if (w == 0 || hz * n >= nyquist) continue;
            v += w * std::sin(phase * n);
        }
        out[span.first + i] +=
            static_cast<float>(v) * tone.amplitude * EnvelopeAt(tone.envelope, static_cast<float>(t), tone.length);
        // Phase is summed sample by sample because the pitch keeps changing; sin(2 pi * hz * t)
        // with a moving hz would sound the wrong pitch.
        phase += kTwoPi * hz / rate;
        // Removing whole turns leaves sin(phase * n) unchanged because n is an integer.
        if (phase > kTwoPi * 64) phase -= kTwoPi * 64;  // stays exact for every partial
    }
}

void Add(std::vector<float>& out, int rate, const NoiseBurst& noise) {
    const Span span = SpanOf(out, rate, noise.start, noise.length);
    if (span.count == 0) return;
    NoiseSource source(noise.seed);
    // One-pole filter state, and the band-pass (a biquad, constant peak gain).
    float lp = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < span.count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The cap holds the filter frequency below half the sample rate, where the band-pass
        // formulas still work.
        const double hz = std::min(Glide(noise.fromHz, noise.toHz, t / noise.length), 0.45 * rate);
        const float x = source.Next();
        float y = x;
        switch (noise.filter) {
            case NoiseFilter::None:
                break;
            case NoiseFilter::LowPass:
            case NoiseFilter::HighPass: {
                // The share of the gap to the input closed per sample: 1000 Hz at 48000 gives
                // about 0.12. The high-pass is whatever the low-pass leaves over.
                const auto a = static_cast<float>(1.0 - std::exp(-kTwoPi * hz / rate));
                lp += a * (x - lp);
                y = noise.filter == NoiseFilter::LowPass ? lp : x - lp;
                break;
            }
            case NoiseFilter::BandPass: {
                const double w0 = kTwoPi * hz / rate;
                // The floor of 0.1 avoids a division by zero when q is 0.
                const double alpha = std::sin(w0) / (2.0 * std::max(0.1f, noise.q));
                const double a0 = 1 + alpha;
                const auto b0 = static_cast<float>(alpha / a0);
                const auto a1 = static_cast<float>(-2 * std::cos(w0) / a0);
                const auto a2 = static_cast<float>((1 - alpha) / a0);
                // There is no x1 term because this band-pass has a zero middle coefficient, and
                // the x2 one is just -b0.
                y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
                // The older values must be shifted before the newer ones are overwritten.
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                break;
            }
        }
        out[span.first + i] += y * noise.amplitude * EnvelopeAt(noise.envelope, static_cast<float>(t), noise.length);
    }
}

void ScaleToPeak(std::vector<float>& out, float peak) {
    float most = 0;
    for (float v : out) most = std::max(most, std::fabs(v));
    // An all-zero buffer would otherwise divide by zero.
    if (most <= 0) return;
    const float k = peak / most;
    for (float& v : out) v *= k;
}

void Saturate(std::vector<float>& out, float drive) {
    if (drive <= 0) return;
    // Dividing by tanh(drive) keeps 1 at 1 while lifting quieter samples: with drive 2, 0.5
    // becomes about 0.79. Inputs beyond 1 can still end slightly above it, here below 1.04.
    const float norm = std::tanh(drive);
    for (float& v : out) v = std::tanh(drive * v) / norm;
}

// Twelve semitones double the pitch, and negative counts go down: 440 Hz raised by 3 is about 523
// Hz.
float Semitones(float baseHz, float semitones) { return baseHz * std::pow(2.0f, semitones / 12.0f); }

}  // namespace synth
