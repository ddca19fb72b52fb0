// WebGameSound: the browser game's sound, the counterpart of the desktop's
// GameSound: the same effects, synthesized at start-up, the same mixer and
// sound service, played through Web Audio (WebAudioOutput). The menu's
// switches (kept in the browser's storage) are followed once per frame.
//
// Until the browser lets the page play (its first gesture), every cue is
// silent, so the sounds of a run started without a touch do not all come at
// once on the first one. A muted visit (?mute=1) makes no sound at all.
#pragma once

#include <cstdint>
#include <memory>

class Engine;
class Mixer;
class PlanarFeed;
class SoundPlayer;
class WebAudioOutput;
struct EffectBank;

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
    Engine& _engine;
    bool _muted;
    bool _started = false;
    std::unique_ptr<EffectBank> _bank;
    std::unique_ptr<Mixer> _mixer;
    std::unique_ptr<WebAudioOutput> _output;
    std::unique_ptr<SoundPlayer> _player;
};
