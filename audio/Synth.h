// Synth: the building blocks every sound effect is made of. Mono float buffers
// at a fixed sample rate; a tone is a sum of harmonic partials whose pitch
// glides exponentially, shaped by an envelope; noise is white noise through a
// one-pole low-pass, high-pass or a band-pass. Nothing here knows about the game.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

// Attack rises linearly to 1, then the level decays as exp(-t/decay) (decay 0:
// it holds at 1), and the last `release` seconds of the note fade linearly to 0,
// so every note starts and ends on silence.
struct Envelope {
    float attack = 0.005f;
    float decay = 0;
    float release = 0.01f;
};
// The envelope's level `t` seconds into a note of `length` seconds.
float EnvelopeAt(const Envelope& env, float t, float length);

// Partial n (1-based) sounds at n times the pitch with amplitude weights[n-1].
struct Partials {
    float weights[8] = {1, 0, 0, 0, 0, 0, 0, 0};
};
Partials Sine();
Partials Square();    // odd partials 1, 1/3, 1/5, 1/7: hollow, reedy
Partials Bright();    // every partial at 1/n: a buzzy, brassy tone
Partials Triangle();  // odd partials 1, 1/9, 1/25 with alternating sign: soft

struct Tone {
    float start = 0;   // seconds into the buffer
    float length = 0;  // seconds
    float fromHz = 440;
    float toHz = 440;  // reached exponentially at the end of the note
    float amplitude = 1;
    Envelope envelope;
    Partials partials = Sine();
    float vibratoHz = 0;     // a slow pitch wobble...
    float vibratoDepth = 0;  // ...of this fraction of the pitch
};

enum class NoiseFilter { None, LowPass, HighPass, BandPass };
struct NoiseBurst {
    float start = 0;
    float length = 0;
    float amplitude = 1;
    Envelope envelope;
    NoiseFilter filter = NoiseFilter::None;
    float fromHz = 1000;  // the filter's corner (band-pass: centre), gliding...
    float toHz = 1000;    // ...exponentially to this
    float q = 1;          // band-pass only: the sharpness of the band
    uint32_t seed = 1;
};

// A buffer of `seconds` of silence at `rate` samples per second.
std::vector<float> Silence(float seconds, int rate);
// Mixes the tone or noise into `out` (the part beyond the buffer is dropped).
void Add(std::vector<float>& out, int rate, const Tone& tone);
void Add(std::vector<float>& out, int rate, const NoiseBurst& noise);
// Scales the buffer so that its largest magnitude is `peak` (silence stays silent).
void ScaleToPeak(std::vector<float>& out, float peak);
// A smooth limit for a buffer pushed past its range: tanh(drive * x) / tanh(drive).
void Saturate(std::vector<float>& out, float drive);

// The pitch `semitones` above `baseHz` in equal temperament.
float Semitones(float baseHz, float semitones);

}  // namespace synth
