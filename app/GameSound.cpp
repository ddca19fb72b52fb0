#include "app/GameSound.h"

#ifdef SWAYSTACK_HAS_WINDOW
#include "audio/SdlAudioOutput.h"
#include "platform/Engine.h"

GameSound::GameSound(Engine& engine, bool muted) : _core(engine) {
    _output = std::make_unique<SdlAudioOutput>();
    _output->Open(_core.GetMixer(), &engine.log);
    // The device renders on its own thread: every call into the mixer holds its lock.
    _core.Start(_output.get(), muted);
    if (muted) engine.log.Write("sound: muted for this run");
}

GameSound::~GameSound() {
    _core.Stop();
    // The device stops rendering before the mixer and the clips go.
    _output->Close();
}

void GameSound::Sync() { _core.Sync(); }

void GameSound::SetPaused(bool paused) { _output->SetPaused(paused); }

bool GameSound::DeviceOpen() const { return _output->IsOpen(); }
#endif
