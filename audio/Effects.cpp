#include "audio/Effects.h"

#include <algorithm>
#include <cmath>

#include "audio/Synth.h"

using namespace synth;

namespace {
// Notes (Hz) the recipes use.
constexpr float kG4 = 392.00f, kC4 = 261.63f, kE4 = 329.63f;
constexpr float kC5 = 523.25f, kE5 = 659.26f, kG5 = 783.99f, kC6 = 1046.50f;
constexpr float kB6 = 1975.53f, kE7 = 2637.02f;

Envelope Env(float attack, float decay, float release) { return {attack, decay, release}; }

Tone Note(float start, float length, float hz, float amplitude, Envelope env, Partials partials = Sine()) {
    Tone t;
    t.start = start;
    t.length = length;
    t.fromHz = t.toHz = hz;
    t.amplitude = amplitude;
    t.envelope = env;
    t.partials = partials;
    return t;
}

Tone GlideNote(float start, float length, float fromHz, float toHz, float amplitude, Envelope env,
               Partials partials = Sine()) {
    Tone t = Note(start, length, fromHz, amplitude, env, partials);
    t.toHz = toHz;
    return t;
}

NoiseBurst Noise(float start, float length, float amplitude, Envelope env, NoiseFilter filter, float fromHz,
                 float toHz, float q = 1, uint32_t seed = 1) {
    NoiseBurst n;
    n.start = start;
    n.length = length;
    n.amplitude = amplitude;
    n.envelope = env;
    n.filter = filter;
    n.fromHz = fromHz;
    n.toHz = toHz;
    n.q = q;
    n.seed = seed;
    return n;
}

// Steps of the major pentatonic scale, in semitones above its root.
constexpr int kPentatonic[5] = {0, 2, 4, 7, 9};

float PickUpHz(int step) { return Semitones(kG4, static_cast<float>(12 * (step / 5) + kPentatonic[step % 5])); }
// The crack's band: 2400 Hz for one box, lower for every box more.
float CrackHz(int lost) { return 2400.0f / (1.0f + 0.3f * static_cast<float>(lost - 1)); }
float HeightStepHz(int marker) { return Semitones(kC4, static_cast<float>(marker - 1)); }

// A plucked note whose pitch is the tower's height: a sine with a soft octave.
std::vector<float> PickUp(int step, int rate) {
    auto out = Silence(0.16f, rate);
    Partials p;
    p.weights[1] = 0.3f;
    Add(out, rate, Note(0, 0.16f, PickUpHz(step), 1, Env(0.004f, 0.07f, 0.02f), p));
    ScaleToPeak(out, 0.5f);
    return out;
}

// A soft low thump: a sine falling 170 -> 95 Hz over a dull click of low-passed noise.
std::vector<float> Land(int rate) {
    auto out = Silence(0.12f, rate);
    Add(out, rate, GlideNote(0, 0.12f, 170, 95, 1, Env(0.002f, 0.04f, 0.02f)));
    Add(out, rate, Noise(0, 0.03f, 0.5f, Env(0.0005f, 0.008f, 0.005f), NoiseFilter::LowPass, 1200, 1200, 1, 7));
    ScaleToPeak(out, 0.55f);
    return out;
}

// A crack: a snap of high-passed noise, a ringing band of noise and a buzzy
// groan, all pitched lower the more boxes are lost and falling as they sound.
std::vector<float> BreakOff(int lost, int rate) {
    const float hz = CrackHz(lost);
    auto out = Silence(0.3f, rate);
    Add(out, rate, Noise(0, 0.05f, 1, Env(0.0005f, 0.012f, 0.01f), NoiseFilter::HighPass, 3000, 3000, 1, 11));
    Add(out, rate, Noise(0, 0.28f, 3, Env(0.001f, 0.09f, 0.03f), NoiseFilter::BandPass, hz, hz * 0.6f, 6, 23));
    Add(out, rate, GlideNote(0.005f, 0.25f, hz / 4, hz / 8, 0.3f, Env(0.002f, 0.07f, 0.03f), Bright()));
    ScaleToPeak(out, 0.7f);
    return out;
}

// A heavy thud: two sines dropping into the sub-bass under a burst of dark noise, saturated for weight.
std::vector<float> Crash(int rate) {
    auto out = Silence(0.55f, rate);
    Add(out, rate, GlideNote(0, 0.55f, 95, 38, 1, Env(0.003f, 0.16f, 0.05f)));
    Add(out, rate, GlideNote(0, 0.3f, 190, 70, 0.35f, Env(0.002f, 0.05f, 0.03f)));
    Add(out, rate, Noise(0, 0.25f, 1.2f, Env(0.001f, 0.06f, 0.03f), NoiseFilter::LowPass, 500, 150, 1, 5));
    ScaleToPeak(out, 1.0f);
    Saturate(out, 1.8f);
    ScaleToPeak(out, 0.85f);
    return out;
}

// A clink: B6 then E7 a moment later, with a faint inharmonic shimmer.
std::vector<float> Coin(int rate) {
    auto out = Silence(0.19f, rate);
    Add(out, rate, Note(0, 0.09f, kB6, 0.8f, Env(0.001f, 0.03f, 0.01f)));
    Add(out, rate, Note(0.045f, 0.14f, kE7, 1, Env(0.001f, 0.045f, 0.02f)));
    Add(out, rate, Note(0.045f, 0.05f, kE7 * 2.76f, 0.15f, Env(0.001f, 0.015f, 0.01f)));
    ScaleToPeak(out, 0.4f);
    return out;
}

// A rising sweep: a buzzy tone and its octave climbing two octaves under a widening whoosh.
std::vector<float> FeverStart(int rate) {
    auto out = Silence(0.6f, rate);
    Add(out, rate, GlideNote(0, 0.6f, 220, 880, 1, Env(0.04f, 0, 0.15f), Bright()));
    Add(out, rate, GlideNote(0, 0.6f, 440, 1760, 0.4f, Env(0.04f, 0, 0.15f)));
    Add(out, rate, Noise(0, 0.6f, 0.8f, Env(0.1f, 0, 0.2f), NoiseFilter::BandPass, 800, 5000, 2, 3));
    ScaleToPeak(out, 0.6f);
    return out;
}

// A soft shimmer that loops seamlessly: every partial makes a whole number of
// cycles in its one second (330 Hz triangle, 495 Hz, 660 and 662 Hz beating),
// pulsing four times a second.
std::vector<float> FeverLoop(int rate) {
    auto out = Silence(1.0f, rate);
    const Envelope flat = Env(0, 0, 0);
    Add(out, rate, Note(0, 1, 330, 0.5f, flat, Triangle()));
    Add(out, rate, Note(0, 1, 495, 0.3f, flat));
    Add(out, rate, Note(0, 1, 660, 0.2f, flat));
    Add(out, rate, Note(0, 1, 662, 0.2f, flat));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] *= static_cast<float>(0.75 + 0.25 * std::cos(6.283185307179586 * 4 * t));
    }
    ScaleToPeak(out, 0.14f);
    return out;
}

// A reedy step (odd partials) one semitone higher per marker, from C4.
std::vector<float> HeightStep(int marker, int rate) {
    auto out = Silence(0.14f, rate);
    Add(out, rate, Note(0, 0.14f, HeightStepHz(marker), 1, Env(0.003f, 0.06f, 0.02f), Square()));
    ScaleToPeak(out, 0.45f);
    return out;
}

// A swish of band-passed noise into a wooden knock (340 Hz and an inharmonic 816 Hz).
std::vector<float> TruckLoad(int rate) {
    auto out = Silence(0.13f, rate);
    Add(out, rate, Noise(0, 0.09f, 2, Env(0.02f, 0.03f, 0.02f), NoiseFilter::BandPass, 1500, 600, 1.5f, 17));
    Add(out, rate, Note(0.05f, 0.08f, 340, 0.8f, Env(0.001f, 0.02f, 0.01f)));
    Add(out, rate, Note(0.05f, 0.06f, 816, 0.4f, Env(0.001f, 0.012f, 0.01f)));
    ScaleToPeak(out, 0.5f);
    return out;
}

// A short fanfare: C5 E5 G5 rising into a held C6 with vibrato over E5 and G5, in a brassy tone.
std::vector<float> Fanfare(int rate) {
    auto out = Silence(0.9f, rate);
    const Envelope shortNote = Env(0.01f, 0.12f, 0.03f);
    Add(out, rate, Note(0.00f, 0.11f, kC5, 1, shortNote, Bright()));
    Add(out, rate, Note(0.11f, 0.11f, kE5, 1, shortNote, Bright()));
    Add(out, rate, Note(0.22f, 0.11f, kG5, 1, shortNote, Bright()));
    Tone top = Note(0.33f, 0.57f, kC6, 1, Env(0.01f, 0.25f, 0.08f), Bright());
    top.vibratoHz = 5.5f;
    top.vibratoDepth = 0.006f;
    Add(out, rate, top);
    Add(out, rate, Note(0.33f, 0.57f, kG5, 0.5f, Env(0.01f, 0.25f, 0.08f), Bright()));
    Add(out, rate, Note(0.33f, 0.57f, kE5, 0.5f, Env(0.01f, 0.25f, 0.08f), Bright()));
    ScaleToPeak(out, 0.6f);
    return out;
}

// A short blip: a sine falling 1200 -> 900 Hz with a tick of high-passed noise.
std::vector<float> Button(int rate) {
    auto out = Silence(0.045f, rate);
    Add(out, rate, GlideNote(0, 0.045f, 1200, 900, 1, Env(0.001f, 0.012f, 0.01f)));
    Add(out, rate, Noise(0, 0.006f, 0.4f, Env(0.0002f, 0.002f, 0.002f), NoiseFilter::HighPass, 4000, 4000, 1, 29));
    ScaleToPeak(out, 0.4f);
    return out;
}

// A falling phrase in a soft triangle tone: G4, E4, then a long C4 with vibrato.
std::vector<float> GameOverPrompt(int rate) {
    auto out = Silence(0.8f, rate);
    const Envelope env = Env(0.01f, 0.3f, 0.05f);
    Add(out, rate, Note(0.0f, 0.2f, kG4, 1, env, Triangle()));
    Add(out, rate, Note(0.2f, 0.2f, kE4, 1, env, Triangle()));
    Tone last = Note(0.4f, 0.4f, kC4, 1, env, Triangle());
    last.vibratoHz = 5;
    last.vibratoDepth = 0.01f;
    Add(out, rate, last);
    ScaleToPeak(out, 0.5f);
    return out;
}

// Eight seconds at 120 beats a minute over C, Am, F, G: a sine bass on every
// half bar and a triangle arpeggio in eighths. Every note ends inside the loop.
std::vector<float> Music(int rate) {
    auto out = Silence(8.0f, rate);
    // Semitones above C4 of each chord's three notes, and of its bass (two octaves down).
    const int chords[4][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
    const int roots[4] = {0, -3, -7, -5};
    for (int bar = 0; bar < 4; ++bar) {
        const float t0 = 2.0f * static_cast<float>(bar);
        const float bass = Semitones(kC4, static_cast<float>(roots[bar] - 12));
        for (int half = 0; half < 2; ++half)
            Add(out, rate, Note(t0 + static_cast<float>(half), 0.95f, bass, 0.5f, Env(0.01f, 0.5f, 0.1f)));
        for (int eighth = 0; eighth < 8; ++eighth) {
            const int step = eighth % 4 == 3 ? 1 : eighth % 4;  // up and back: 1 3 5 3
            const float hz = Semitones(kC5, static_cast<float>(chords[bar][step]));
            Add(out, rate,
                Note(t0 + 0.25f * static_cast<float>(eighth), 0.24f, hz, 0.25f, Env(0.005f, 0.12f, 0.03f),
                     Triangle()));
        }
    }
    ScaleToPeak(out, 0.2f);
    return out;
}
}  // namespace

const char* EffectName(Effect e) {
    switch (e) {
        case Effect::PickUp: return "pick-up";
        case Effect::Land: return "land";
        case Effect::BreakOff: return "break-off";
        case Effect::Crash: return "crash";
        case Effect::Coin: return "coin";
        case Effect::FeverStart: return "fever start";
        case Effect::FeverLoop: return "fever loop";
        case Effect::HeightStep: return "height step";
        case Effect::TruckLoad: return "truck load";
        case Effect::Fanfare: return "fanfare";
        case Effect::Button: return "button";
        case Effect::GameOverPrompt: return "game-over prompt";
        case Effect::Music: return "music";
    }
    return "unknown";
}

int VariantCount(Effect e) {
    switch (e) {
        case Effect::PickUp: return kPickUpSteps;
        case Effect::BreakOff: return kBreakOffSteps;
        case Effect::HeightStep: return kHeightSteps;
        default: return 1;
    }
}

int PickUpVariant(int towerHeight) {
    // Up the scale to B6, then a phrase that falls an octave's worth and climbs
    // back, over and over: a tall tower keeps a tune instead of one high note.
    constexpr int kWander[10] = {11, 10, 9, 8, 7, 8, 9, 10, 11, 12};
    if (towerHeight <= kPickUpClimb) return std::max(0, towerHeight - 1);
    return kWander[(towerHeight - kPickUpClimb - 1) % 10];
}
int BreakOffVariant(int boxesLost) { return std::clamp(boxesLost - 1, 0, kBreakOffSteps - 1); }
int HeightStepVariant(int marker) { return std::clamp(marker - 1, 0, kHeightSteps - 1); }

std::vector<float> SynthesizeEffect(Effect e, int variant, int rate) {
    variant = std::clamp(variant, 0, VariantCount(e) - 1);
    switch (e) {
        case Effect::PickUp: return PickUp(variant, rate);
        case Effect::Land: return Land(rate);
        case Effect::BreakOff: return BreakOff(variant + 1, rate);
        case Effect::Crash: return Crash(rate);
        case Effect::Coin: return Coin(rate);
        case Effect::FeverStart: return FeverStart(rate);
        case Effect::FeverLoop: return FeverLoop(rate);
        case Effect::HeightStep: return HeightStep(variant + 1, rate);
        case Effect::TruckLoad: return TruckLoad(rate);
        case Effect::Fanfare: return Fanfare(rate);
        case Effect::Button: return Button(rate);
        case Effect::GameOverPrompt: return GameOverPrompt(rate);
        case Effect::Music: return Music(rate);
    }
    return {};
}

EffectBank SynthesizeEffects() {
    EffectBank bank;
    bank.clips.resize(kEffectCount);
    for (int e = 0; e < kEffectCount; ++e) {
        const auto effect = static_cast<Effect>(e);
        for (int v = 0; v < VariantCount(effect); ++v)
            bank.clips[e].push_back(SynthesizeEffect(effect, v, EffectBank::kSampleRate));
    }
    return bank;
}

const std::vector<float>& EffectBank::Clip(Effect e, int variant) const {
    const auto& ladder = clips[static_cast<std::size_t>(e)];
    static const std::vector<float> kNone;
    if (ladder.empty()) return kNone;
    return ladder[static_cast<std::size_t>(std::clamp(variant, 0, static_cast<int>(ladder.size()) - 1))];
}
