// GameSound: the windowed game's sound. Synthesizes every effect, starts the
// mixer on the audio device, installs the sound service on the engine and
// follows the player's switches (OptionKeys: sound, music) once per frame.
// Without a device the game plays on silent after one log line. Headless runs
// never make one, so they open no device.
#pragma once

#include <memory>

class Engine;
class SdlAudioOutput;
class SoundPlayer;
class Mixer;
struct EffectBank;

class GameSound {
public:
    // muted: this run makes no sound whatever the switches say (--mute).
    GameSound(Engine& engine, bool muted);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // Once per frame, before the engine's frame.
    void Sync();
    // The game stands still (paused, the window away): its sound waits too.
    void SetPaused(bool paused);
    bool DeviceOpen() const;

private:
    Engine& _engine;
    std::unique_ptr<EffectBank> _bank;
    std::unique_ptr<Mixer> _mixer;
    std::unique_ptr<SdlAudioOutput> _output;
    std::unique_ptr<SoundPlayer> _player;
};
