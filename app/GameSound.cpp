#include "app/GameSound.h"

#ifdef SWAYSTACK_HAS_WINDOW
#include "app/RunnerSoundPlace.h"
#include "app/StoredSoundSwitches.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SdlAudioOutput.h"
#include "audio/SoundPlayer.h"
#include "platform/Engine.h"

GameSound::GameSound(Engine& engine, bool muted) : _engine(engine) {
    _bank = std::make_unique<EffectBank>(SynthesizeEffects());
    _mixer = std::make_unique<Mixer>(EffectBank::kSampleRate);
    _mixer->masterGain = 0.8f;
    _output = std::make_unique<SdlAudioOutput>();
    _output->Open(*_mixer, &engine.log);
    Engine* e = &engine;
    _player = std::make_unique<SoundPlayer>(
        *_bank, *_mixer, _output.get(), [e] { return StoredSoundSwitches(*e); }, &engine.log);
    _player->SetRunnerPlace([e] { return RunnerSoundPlace(*e); });
    _player->SetMuted(muted);
    if (muted) engine.log.Write("sound: muted for this run");
    engine.sound = _player.get();
    Sync();
}

GameSound::~GameSound() {
    if (_engine.sound == _player.get()) _engine.sound = nullptr;
    // The device stops rendering before the mixer and the clips go.
    _output->Close();
}

void GameSound::Sync() { _player->Sync(_engine.SceneLoads()); }

void GameSound::SetPaused(bool paused) { _output->SetPaused(paused); }

bool GameSound::DeviceOpen() const { return _output->IsOpen(); }
#endif
