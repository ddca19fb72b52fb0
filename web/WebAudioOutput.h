// WebAudioOutput: the mixer on the page's Web Audio, the browser's counterpart
// of SdlAudioOutput. An audio context at the mixer's rate (the browser
// resamples for the device) and a node that plays the feed's blocks: an audio
// worklet fed through a shared ring on a cross-origin isolated page, else a
// script processor (see the .cpp). The mixer is only ever called on the page's
// one thread, between the frames, so it needs no lock.
//
// Browsers start a page's audio context suspended until the player touches,
// clicks or presses a key on it: the first such gesture resumes it. A hidden
// page suspends the context (no sound, no work) and a page shown again
// resumes it, if it had been playing.
//
// The page's Module keeps the context and the node (Module.audioContext,
// Module.audioNode, ready once Module.audioReady resolves; Module.audioPath is
// "worklet" or "script") so scripts can look at what the game plays.
#pragma once

#include <cstdint>

#include "audio/PlanarFeed.h"

class DeviceLog;
class Mixer;

class WebAudioOutput {
public:
    // Frames per block the script processor asks for, and the worklet's least
    // lead: 42.7 ms at 48 kHz. Short enough for a tap's sound to follow the
    // tap; long enough that a frame which takes a while on a slow phone does
    // not leave the device without sound.
    static constexpr int kBlockFrames = 2048;

    explicit WebAudioOutput(Mixer& mixer) : _feed(mixer) {}
    ~WebAudioOutput();
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    // Makes the context and its node at `sampleRate`. False when the browser
    // has no Web Audio; the reason goes to `log` and the game plays silent.
    bool Open(int sampleRate, DeviceLog* log);
    void Close();
    bool IsOpen() const { return _open; }
    // Whether the browser has let the context run at least once (a gesture
    // came, or the browser lets pages play without one).
    bool Started() const;

    // Once per frame: keeps the worklet's ring topped up.
    void Pump();

    // The game stands still: blocks go out silent and the mixer waits.
    void SetHeld(bool held) { _feed.SetHeld(held); }

    PlanarFeed& Feed() { return _feed; }
    const PlanarFeed& Feed() const { return _feed; }

private:
    PlanarFeed _feed;
    bool _open = false;
};
