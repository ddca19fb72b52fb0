#include "audio/SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Log.h"

namespace {
// A climb of finish steps ends when no marker has reported for this long.
constexpr float kClimbGap = 3.0f;
// How far toward a side the runner's sounds go when it is at the screen's edge.
constexpr float kRunnerPanWidth = 0.6f;
// The finish ladder stands on the left of the road, the trucks on the right.
constexpr float kLadderPan = -0.4f;
constexpr float kTruckPan = 0.4f;
// The pitches the truck's knocks take turns among (a box's weight, a crate's wood).
constexpr float kTruckRates[5] = {1.0f, 0.89f, 1.12f, 0.94f, 1.06f};
// A start this soon after the same effect's last is a repeat, and varies.
constexpr float kRepeatWindow = 1.0f;
}  // namespace

SoundPlayer::SoundPlayer(const EffectBank& bank, Mixer& mixer, MixerLock* lock, std::function<Switches()> switches,
                         DeviceLog* log)
    : _bank(bank), _mixer(mixer), _lock(lock), _switches(std::move(switches)), _log(log) {}

// Counts at the bank's rate, so delays come out right only on a mixer running at that rate; 0.5 s
// is 24000 frames.
int64_t SoundPlayer::Frames(float seconds) const {
    return static_cast<int64_t>(seconds * static_cast<float>(EffectBank::kSampleRate));
}

void SoundPlayer::Start(Effect e, int variant, float gain, int64_t delayFrames, float pan, float rate) {
    _mixer.Play(&_bank.Clip(e, variant), gain, false, delayFrames, pan, rate);
}

float SoundPlayer::Spread() {
    // xorshift32: small, fast, the same on every machine.
    _vary ^= _vary << 13;
    _vary ^= _vary >> 17;
    _vary ^= _vary << 5;
    return static_cast<float>(_vary >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

bool SoundPlayer::Repeats(Effect e, int64_t at) {
    int64_t& last = _lastStart[static_cast<std::size_t>(e)];
    const bool repeats = last > 0 && at + 1 - last < Frames(kRepeatWindow);
    last = at + 1;  // 0 stays "never"
    return repeats;
}

float SoundPlayer::RunnerPan() const {
    const float p = _runnerPlace ? _runnerPlace() : 0.0f;
    // Never wholly in one ear: the far side keeps some of every sound.
    return std::isfinite(p) ? std::clamp(p, -1.0f, 1.0f) * kRunnerPanWidth : 0.0f;
}

void SoundPlayer::Play(SoundCue cue, int amount) {
    const Switches s = _switches ? _switches() : Switches{};
    const bool audible = Audible(s);
    int64_t at = 0;
    {
        Guard guard(_lock);
        at = _mixer.FramesRendered();
        if (audible) {
            switch (cue) {
                case SoundCue::BoxPickedUp: {
                    const int step = PickUpVariant(amount);
                    // The high notes a little softer, so the top of the scale does not pierce.
                    const float soften = 1.0f - 0.4f * static_cast<float>(std::max(0, step - 6)) / 6.0f;
                    const float v = Repeats(Effect::PickUp, at) ? 1.0f : 0.0f;
                    Start(Effect::PickUp, step, 0.9f * soften * (1 + 0.08f * v * Spread()),
                          Frames(0.004f * v * (1 + Spread())), RunnerPan(), 1 + 0.01f * v * Spread());
                    break;
                }
                case SoundCue::BoxLanded: {
                    const float v = Repeats(Effect::Land, at) ? 1.0f : 0.0f;
                    Start(Effect::Land, 0, 0.6f * (1 + 0.15f * v * Spread()), Frames(0.005f * v * (1 + Spread())),
                          RunnerPan(), 1 + 0.06f * v * Spread());
                    break;
                }
                case SoundCue::BoxesBrokeOff: {
                    const float v = Repeats(Effect::BreakOff, at) ? 1.0f : 0.0f;
                    Start(Effect::BreakOff, BreakOffVariant(amount), 1.0f, 0, RunnerPan(), 1 + 0.03f * v * Spread());
                    break;
                }
                case SoundCue::RunEndingHit: Start(Effect::Crash, 0, 0.9f, 0, RunnerPan()); break;
                case SoundCue::Coin: {
                    const float v = Repeats(Effect::Coin, at) ? 1.0f : 0.0f;
                    Start(Effect::Coin, 0, 0.7f * (1 - 0.1f * v * (1 + Spread()) * 0.5f), 0, RunnerPan(),
                          1 + 0.03f * v * Spread());
                    break;
                }
                case SoundCue::FeverStarted:
                    // Whoosh and loop together were the loudest stretch of a run
                    // (RMS -18 dB over their first 0.4 s, the pick-ups -23 dB):
                    // both sit with the pick-ups now.
                    Start(Effect::FeverStart, 0, 0.3f);
                    if (!_mixer.IsPlaying(_feverLoop))
                        _feverLoop = _mixer.Play(&_bank.Clip(Effect::FeverLoop), 0.4f, true, Frames(0.3f));
                    break;
                case SoundCue::FeverEnded:
                    _mixer.Stop(_feverLoop, 0.3f);
                    _feverLoop = 0;
                    break;
                case SoundCue::HeightMarkerPassed: {
                    // Each marker's step has its own place in the climb, so the
                    // steps rise in order even when the markers report together.
                    const int step = HeightStepVariant(amount);
                    if (_climbStart < 0 || at - _climbStart > Frames(kClimbGap + kStepSpacing * kHeightSteps))
                        _climbStart = at;
                    const int64_t when = _climbStart + Frames(kStepSpacing) * step;
                    // A step whose place in the climb went by before its marker
                    // reported would sound at once, on top of every other late
                    // one (a slow frame reported eighteen together, which drove
                    // the limiter): it is left out, and the climb goes on.
                    if (when < at - Frames(kStepSpacing)) break;
                    // The steps peaked at -1 dBFS, the loudest peak of a run.
                    Start(Effect::HeightStep, step, 0.6f, std::max<int64_t>(0, when - at), kLadderPan);
                    break;
                }
                case SoundCue::BoxOnTruck: {
                    const float v = Repeats(Effect::TruckLoad, at) ? 1.0f : 0.0f;
                    const int pick = v > 0 ? std::clamp(static_cast<int>((Spread() + 1) * 2.5f), 0, 4) : 0;
                    Start(Effect::TruckLoad, 0, 0.6f * (1 - 0.2f * v * (1 + Spread()) * 0.5f),
                          Frames(0.012f * v * (1 + Spread())), kTruckPan + 0.15f * v * Spread(),
                          kTruckRates[pick] * (1 + 0.015f * v * Spread()));
                    break;
                }
                case SoundCue::Result: Start(Effect::Fanfare, 0, 0.7f); break;
                case SoundCue::ButtonPressed: Start(Effect::Button, 0, 0.7f); break;
                case SoundCue::GameOverPrompt: Start(Effect::GameOverPrompt, 0, 0.8f, Frames(kPromptDelay)); break;
            }
        }
    }
    if (_log) {
        char line[96];
        std::snprintf(line, sizeof line, "sound: %s %d at %lld%s", SoundCueName(cue), amount,
                      static_cast<long long>(at), audible ? "" : " silent");
        _log->Write(line);
    }
}

void SoundPlayer::Sync(int sceneLoads) {
    const Switches s = _switches ? _switches() : Switches{};
    const bool audible = Audible(s);
    const bool musicWanted = s.music && !_muted;
    Guard guard(_lock);
    if (_sceneLoads >= 0 && sceneLoads != _sceneLoads) {
        _mixer.Stop(_feverLoop, 0.3f);
        _feverLoop = 0;
        _climbStart = -1;
    }
    if (sceneLoads != _sceneLoads) {
        _vary = kVarySeed;
        _lastStart.fill(0);
    }
    _sceneLoads = sceneLoads;
    if (!audible && _wasAudible) {
        // Everything but the music stops at once.
        _mixer.StopAll(0.05f, _music);
        _feverLoop = 0;
    }
    _wasAudible = audible;
    if (musicWanted && !_mixer.IsPlaying(_music)) {
        _music = _mixer.Play(&_bank.Clip(Effect::Music), 0.5f, true);
    } else if (!musicWanted && _music) {
        _mixer.Stop(_music, 0.5f);
        _music = 0;
    }
}

bool SoundPlayer::FeverLoopPlaying() const {
    Guard guard(_lock);
    return _mixer.IsPlaying(_feverLoop);
}

bool SoundPlayer::MusicPlaying() const {
    Guard guard(_lock);
    return _mixer.IsPlaying(_music);
}
