/*
 * Turns game cues into mixer voices and keeps the handles of the two loops, fever and music. Play
 * answers single cues, while Sync brings the lasting sounds into line with the switches, the mute
 * and the scene count, so a changed setting reaches sounds already playing only through Sync. Both
 * read the switches before taking the lock and hold it over their mixer calls.
 */
#include "audio/SoundPlayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Log.h"

namespace {
// A climb of finish steps ends when no marker has reported for this long.
constexpr float kClimbGap = 3.0f;
}  // namespace

SoundPlayer::SoundPlayer(const EffectBank& bank, Mixer& mixer, MixerLock* lock, std::function<Switches()> switches,
                         DeviceLog* log)
    : _bank(bank), _mixer(mixer), _lock(lock), _switches(std::move(switches)), _log(log) {}

// Counts at the bank's rate, so delays come out right only on a mixer running at that rate; 0.5 s
// is 24000 frames.
int64_t SoundPlayer::Frames(float seconds) const {
    return static_cast<int64_t>(seconds * static_cast<float>(EffectBank::kSampleRate));
}

void SoundPlayer::Start(Effect e, int variant, float gain, int64_t delayFrames) {
    _mixer.Play(&_bank.Clip(e, variant), gain, false, delayFrames);
}

void SoundPlayer::Play(SoundCue cue, int amount) {
    const Switches s = _switches ? _switches() : Switches{};
    const bool audible = Audible(s);
    int64_t at = 0;
    {
        // The guard's block closes before the log is written, so the lock is not held during that
        // write.
        Guard guard(_lock);
        at = _mixer.FramesRendered();
        if (audible) {
            switch (cue) {
                case SoundCue::BoxPickedUp: Start(Effect::PickUp, PickUpVariant(amount), 0.9f); break;
                case SoundCue::BoxLanded: Start(Effect::Land, 0, 0.6f); break;
                case SoundCue::BoxesBrokeOff: Start(Effect::BreakOff, BreakOffVariant(amount), 1.0f); break;
                case SoundCue::RunEndingHit: Start(Effect::Crash, 0, 1.0f); break;
                case SoundCue::Coin: Start(Effect::Coin, 0, 0.7f); break;
                case SoundCue::FeverStarted:
                    Start(Effect::FeverStart, 0, 0.8f);
                    // A loop still waiting out its 0.3 s delay already counts as playing, so a
                    // repeated start cue does not stack a second one.
                    if (!_mixer.IsPlaying(_feverLoop))
                        _feverLoop = _mixer.Play(&_bank.Clip(Effect::FeverLoop), 0.8f, true, Frames(0.3f));
                    break;
                case SoundCue::FeverEnded:
                    _mixer.Stop(_feverLoop, 0.3f);
                    _feverLoop = 0;
                    break;
                case SoundCue::HeightMarkerPassed: {
                    // Each marker's step has its own place in the climb, so the
                    // steps rise in order even when the markers report together.
                    const int step = HeightStepVariant(amount);
                    // A new climb begins when none is stored or when about 5.1 s (3 + 0.07 * 30)
                    // have passed since the stored start.
                    if (_climbStart < 0 || at - _climbStart > Frames(kClimbGap + kStepSpacing * kHeightSteps))
                        _climbStart = at;
                    // Step 4 belongs 4 * 3360 = 13440 frames after the climb's start. Reported
                    // 10000 frames in, it waits 3440 more; reported 20000 in, it sounds at once.
                    const int64_t when = _climbStart + Frames(kStepSpacing) * step;
                    Start(Effect::HeightStep, step, 0.8f, std::max<int64_t>(0, when - at));
                    break;
                }
                case SoundCue::BoxOnTruck: Start(Effect::TruckLoad, 0, 0.6f); break;
                case SoundCue::Result: Start(Effect::Fanfare, 0, 0.9f); break;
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
    // Music follows its own switch and the mute, not the sound switch, which is why the StopAll
    // below spares it.
    const bool musicWanted = s.music && !_muted;
    Guard guard(_lock);
    // The initial -1 makes the first Sync record the count without treating it as a new scene.
    if (_sceneLoads >= 0 && sceneLoads != _sceneLoads) {
        _mixer.Stop(_feverLoop, 0.3f);
        _feverLoop = 0;
        _climbStart = -1;
    }
    _sceneLoads = sceneLoads;
    // Acting on the change alone is enough, since Play starts nothing while inaudible. Fever's
    // loop does not resume when sound returns; it takes another start cue.
    if (!audible && _wasAudible) {
        // Everything but the music stops at once.
        _mixer.StopAll(0.05f, _music);
        _feverLoop = 0;
    }
    _wasAudible = audible;
    // If no voice was free, the handle is 0 and the next Sync tries again.
    if (musicWanted && !_mixer.IsPlaying(_music)) {
        _music = _mixer.Play(&_bank.Clip(Effect::Music), 0.5f, true);
    } else if (!musicWanted && _music) {
        _mixer.Stop(_music, 0.5f);
        // Forgetting the handle lets music switched back on start a fresh voice while the old one
        // is still fading.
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
