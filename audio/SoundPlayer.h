// SoundPlayer: the game's sound service. Each cue of play starts its effect on
// the mixer: the pick-up at the tower's height, the crack at the number lost,
// the finish steps one after another up the ladder whatever order the markers
// report in, the game-over prompt a moment after the crash. Fever's loop runs
// from its start to its end (or the next scene load). The music loop plays
// while the player has it on.
//
// Sound off (its menu switch) silences every effect; the music has a switch of
// its own and plays on while that one is on. Muted (for one run) silences
// everything, the music too. Silenced cues still arrive and are still written
// to the log, marked "silent", so a recording of the output can be checked
// against them.
#pragma once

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
    void Start(Effect e, int variant, float gain, int64_t delayFrames = 0);
    int64_t Frames(float seconds) const;

    const EffectBank& _bank;
    Mixer& _mixer;
    MixerLock* _lock;
    std::function<Switches()> _switches;
    DeviceLog* _log;
    bool _muted = false;
    bool _wasAudible = true;
    uint32_t _feverLoop = 0;
    uint32_t _music = 0;
    int _sceneLoads = -1;
    // The finish steps: the stream frame of marker 1's step in the current climb.
    int64_t _climbStart = -1;
};
