// GameSoundCore: the part of the game's sound that every platform shares: the
// effects synthesized at start-up, the mixer, and the sound service installed
// on the engine, following the player's stored switches (StoredSoundSwitches)
// once per frame. The desktop's GameSound (SDL's audio device) and the
// browser's WebGameSound (Web Audio) each own one and supply only the output
// and when it may start.
#pragma once

#include <cstdint>
#include <memory>

class Engine;
class Mixer;
class MixerLock;
class SoundPlayer;
struct EffectBank;

class GameSoundCore {
public:
    // Synthesizes every effect and makes the mixer; no sound service yet.
    explicit GameSoundCore(Engine& engine);
    // Takes the sound service off the engine if Stop did not.
    ~GameSoundCore();
    GameSoundCore(const GameSoundCore&) = delete;
    GameSoundCore& operator=(const GameSoundCore&) = delete;

    // What the platform's output renders from.
    Mixer& GetMixer() { return *_mixer; }

    // Installs the sound service on the engine and follows the switches at
    // once. lock: held around every call into the mixer when the output
    // renders from another thread (null: none is needed). muted: no sound
    // whatever the switches say.
    void Start(MixerLock* lock, bool muted);
    // Takes the sound service off the engine (before the output closes).
    void Stop();

    void SetMuted(bool muted);
    // Once per frame, before the engine's frame.
    void Sync();

    // The stream position: frames the mixer has made so far.
    int64_t FramesMixed() const;
    const SoundPlayer* Player() const { return _player.get(); }

private:
    Engine& _engine;
    std::unique_ptr<EffectBank> _bank;
    std::unique_ptr<Mixer> _mixer;
    std::unique_ptr<SoundPlayer> _player;
};
