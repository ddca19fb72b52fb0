#include "audio/SdlAudioOutput.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdlib>

#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "platform/Log.h"

// SDL's thread writes silence while the device is still paused, between its
// opening and our letting it go, without asking the mixer; on a busy machine
// that can be a block or more. A recording on the disk driver would then be
// that much ahead of the frames the log gives, so the first block counts what
// the file already holds as frames the mixer let go by.
void SdlAudioOutput::RenderMixer(void* userdata, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioOutput*>(userdata);
    if (self->_firstBlock) {
        self->_firstBlock = false;
        struct stat st {};
        if (!self->_diskFile.empty() && ::stat(self->_diskFile.c_str(), &st) == 0 && st.st_size > 0)
            self->_mixer->CountSilence(static_cast<int64_t>(st.st_size) / static_cast<int64_t>(2 * sizeof(float)));
    }
    self->_mixer->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

namespace {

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
    want.callback = &SdlAudioOutput::RenderMixer;
    want.userdata = this;
    _mixer = &mixer;
    _firstBlock = true;
    _diskFile.clear();
    SDL_AudioSpec got{};
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (_device == 0) {
        Say(log, std::string("sound: the audio device did not open (") + SDL_GetError() + "); the game plays silent");
        Close();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    _driver = driver ? driver : "";
    if (_driver == "disk") {
        const char* file = std::getenv("SDL_DISKAUDIOFILE");
        _diskFile = file && *file ? file : "sdlaudio.raw";  // SDL's own default name
    }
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
