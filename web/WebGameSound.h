// WebGameSound: the browser game's sound, the counterpart of the desktop's
// GameSound: the shared GameSoundCore (the same effects, mixer and sound
// service, following the menu's switches kept in the browser's storage)
// played through Web Audio (WebAudioOutput).
//
// Until the browser lets the page play (its first gesture), every cue is
// silent, so the sounds of a run started without a touch do not all come at
// once on the first one. A muted visit (?mute=1) makes no sound at all.
#pragma once

#include <cstdint>
#include <memory>

#include "app/GameSoundCore.h"

class Engine;
class PlanarFeed;
class WebAudioOutput;

class WebGameSound {
public:
    // muted: this visit makes no sound whatever the switches say.
    WebGameSound(Engine& engine, bool muted);
    ~WebGameSound();
    WebGameSound(const WebGameSound&) = delete;
    WebGameSound& operator=(const WebGameSound&) = delete;

    // Once per frame, before the engine's frame.
    void Sync();
    // The game stands still (paused, the page hidden): its sound waits too.
    void SetPaused(bool paused);

    bool Open() const;
    bool Muted() const { return _muted; }
    // The stream position: frames the mixer has made so far.
    int64_t FramesMixed() const;
    // What went to the browser, and its level (PlanarFeed).
    PlanarFeed& Feed();

private:
    bool _muted;
    bool _started = false;
    GameSoundCore _core;
    std::unique_ptr<WebAudioOutput> _output;  // after the core: it goes first
};
