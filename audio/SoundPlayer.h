// SoundPlayer: the game's sound service. Each cue of play starts its effect on
// the mixer: the pick-up at the tower's height, the crack at the number lost,
// the finish steps one after another up the ladder whatever order the markers
// report in, the game-over prompt a moment after the crash. Fever's loop runs
// from its start to its end (or the next scene load). The music loop plays
// while the player has it on.
//
// Repeated effects (one that started under a second before) vary a little
// every time (pitch, level, a few milliseconds
// of timing; the truck's knocks among a handful of pitches), from a generator
// of the player's own, restarted at every scene load. Sounds are placed in
// stereo where they happen: the runner's by its place on the screen, the
// finish ladder's on the left, the trucks' on the right.
//
// Sound off (its menu switch) silences every effect; the music has a switch of
// its own and plays on while that one is on. Muted (for one run) silences
// everything, the music too. Silenced cues still arrive and are still written
// to the log, marked "silent", so a recording of the output can be checked
// against them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "common/Services.h"

class DeviceLog;

// Held around every call into a mixer another thread renders from.
class MixerLock {
public:
    virtual ~MixerLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class SoundPlayer : public ISound {
public:
    struct Switches {
        bool sound = true;
        bool music = false;
    };
    // How far apart the finish steps sound, and how late the prompt comes after the crash.
    static constexpr float kStepSpacing = 0.07f;
    static constexpr float kPromptDelay = 0.5f;

    // The bank, the mixer and the lock (null: none needed) must outlive the player.
    // `switches` is asked on every cue and every Sync.
    SoundPlayer(const EffectBank& bank, Mixer& mixer, MixerLock* lock, std::function<Switches()> switches,
                DeviceLog* log = nullptr);

    // Where the runner is across the screen, -1 (left edge) to 1 (right edge);
    // the sounds it makes (pick-ups, landings, cracks, coins, the crash) are
    // placed there. Unset, they are centred.
    void SetRunnerPlace(std::function<float()> place) { _runnerPlace = std::move(place); }

    void SetMuted(bool muted) { _muted = muted; }
    bool Muted() const { return _muted; }

    void Play(SoundCue cue, int amount) override;
    // Once per frame: starts or stops the music as the switches say, silences
    // what plays when sound goes off, and ends fever's loop when the scene was
    // loaded anew (its fever is gone).
    void Sync(int sceneLoads);

    bool FeverLoopPlaying() const;
    bool MusicPlaying() const;

private:
    struct Guard {
        MixerLock* lock;
        explicit Guard(MixerLock* l) : lock(l) {
            if (lock) lock->Lock();
        }
        ~Guard() {
            if (lock) lock->Unlock();
        }
    };
    bool Audible(const Switches& s) const { return s.sound && !_muted; }
    void Start(Effect e, int variant, float gain, int64_t delayFrames = 0, float pan = 0, float rate = 1);
    int64_t Frames(float seconds) const;
    // The variation of a repeated effect: a uniform draw in [-1, 1) from the
    // player's own generator, which starts afresh with every scene, so a run
    // played again sounds the same (and the game's random stream is untouched).
    float Spread();
    // True when the effect already started less than kRepeatWindow ago (and
    // notes this start): a lone event plays as made, a quick run of them varies.
    bool Repeats(Effect e, int64_t at);
    float RunnerPan() const;

    const EffectBank& _bank;
    Mixer& _mixer;
    MixerLock* _lock;
    std::function<Switches()> _switches;
    DeviceLog* _log;
    std::function<float()> _runnerPlace;
    uint32_t _vary = kVarySeed;
    std::array<int64_t, kEffectCount> _lastStart{};
    static constexpr uint32_t kVarySeed = 0x9E3779B9u;
    bool _muted = false;
    bool _wasAudible = true;
    uint32_t _feverLoop = 0;
    uint32_t _music = 0;
    int _sceneLoads = -1;
    // The finish steps: the stream frame of marker 1's step in the current climb.
    int64_t _climbStart = -1;
};
