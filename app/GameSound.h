// GameSound: the windowed game's sound: the shared GameSoundCore (the effects,
// the mixer, the sound service following the player's switches) played on
// SDL's audio device. Without a device the game plays on silent after one log
// line. Headless runs never make one, so they open no device.
#pragma once

#include <memory>

#include "app/GameSoundCore.h"

class Engine;
class SdlAudioOutput;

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
    GameSoundCore _core;
    std::unique_ptr<SdlAudioOutput> _output;  // after the core: it goes first
};
