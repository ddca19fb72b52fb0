// SdlAudioOutput: the mixer on SDL's audio device. Opens the default device at
// 48 kHz stereo float (SDL converts to whatever the device takes) and renders
// the mixer from SDL's audio thread. No device, or one that fails, is one line
// in the log and silence; the game never waits on it.
#pragma once

#include <cstdint>
#include <string>

#include "audio/SoundPlayer.h"

class DeviceLog;
class Mixer;

class SdlAudioOutput : public MixerLock {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Starts the device rendering `mixer` (which must outlive this output).
    // False when there is no device; the reason is written to `log`.
    bool Open(Mixer& mixer, DeviceLog* log);
    void Close();
    bool IsOpen() const { return _device != 0; }
    // Holds the device (nothing is rendered, the mixer's voices wait where they
    // are) while the game stands still, and lets it go on after.
    void SetPaused(bool paused);
    const std::string& DriverName() const { return _driver; }

    void Lock() override;
    void Unlock() override;

private:
    static void RenderMixer(void* userdata, uint8_t* stream, int bytes);

    Mixer* _mixer = nullptr;
    bool _firstBlock = true;     // touched by the audio thread only once the device runs
    std::string _diskFile;       // the disk driver's file, else empty
    uint32_t _device = 0;
    bool _subsystem = false;
    std::string _driver;
};
