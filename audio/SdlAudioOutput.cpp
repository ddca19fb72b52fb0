/*
 * Connects a mixer to an SDL device whose callback pulls blocks from it. Open takes the audio
 * subsystem first and the device second, and Close releases them in reverse, checking each, so it
 * also cleans up after a half-finished Open and may be called twice. Without a device, pausing and
 * locking do nothing.
 */
#include "audio/SdlAudioOutput.h"

#include <SDL2/SDL.h>

#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "platform/Log.h"

namespace {
void RenderMixer(void* userdata, Uint8* stream, int bytes) {
    // A stereo float frame is 8 bytes, so a request of 8192 bytes renders 1024 frames.
    static_cast<Mixer*>(userdata)->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

void Say(DeviceLog* log, const std::string& line) {
    if (log) log->Write(line);
}
}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(Mixer& mixer, DeviceLog* log) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Say(log, std::string("sound: no audio (") + SDL_GetError() + "); the game plays silent");
        return false;
    }
    _subsystem = true;
    SDL_AudioSpec want{};
    want.freq = EffectBank::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // 21 ms: short enough to feel instant
    want.callback = RenderMixer;
    want.userdata = &mixer;
    SDL_AudioSpec got{};
    // The last 0 allows no format changes, so the callback can count on two floats per frame.
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (_device == 0) {
        Say(log, std::string("sound: the audio device did not open (") + SDL_GetError() + "); the game plays silent");
        Close();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    _driver = driver ? driver : "";
    // SDL opens a device paused; the callback does not run until this call.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void SdlAudioOutput::SetPaused(bool paused) {
    if (_device != 0) SDL_PauseAudioDevice(_device, paused ? 1 : 0);
}

void SdlAudioOutput::Close() {
    if (_device != 0) {
        SDL_CloseAudioDevice(_device);
        _device = 0;
    }
    if (_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystem = false;
    }
}

void SdlAudioOutput::Lock() {
    // SDL keeps the callback from running until the matching unlock.
    if (_device != 0) SDL_LockAudioDevice(_device);
}

void SdlAudioOutput::Unlock() {
    if (_device != 0) SDL_UnlockAudioDevice(_device);
}
