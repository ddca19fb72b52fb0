#include "web/WebGameSound.h"

#include "app/RunnerSoundPlace.h"
#include "app/StoredSoundSwitches.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "platform/Engine.h"
#include "web/WebAudioOutput.h"

WebGameSound::WebGameSound(Engine& engine, bool muted) : _engine(engine), _muted(muted) {
    _bank = std::make_unique<EffectBank>(SynthesizeEffects());
    _mixer = std::make_unique<Mixer>(EffectBank::kSampleRate);
    _mixer->masterGain = 0.8f;
    _output = std::make_unique<WebAudioOutput>(*_mixer);
    _output->Open(EffectBank::kSampleRate, &engine.log);
    Engine* e = &engine;
    _player = std::make_unique<SoundPlayer>(
        *_bank, *_mixer, nullptr, [e] { return StoredSoundSwitches(*e); }, &engine.log);
    _player->SetRunnerPlace([e] { return RunnerSoundPlace(*e); });
    _player->SetMuted(true);
    if (muted) engine.log.Write("sound: muted for this visit");
    engine.sound = _player.get();
    Sync();
}

WebGameSound::~WebGameSound() {
    if (_engine.sound == _player.get()) _engine.sound = nullptr;
    // The page's node stops asking before the mixer and the clips go.
    _output->Close();
}

void WebGameSound::Sync() {
    _output->Pump();
    if (!_started && _output->Started()) {
        _started = true;
        _player->SetMuted(_muted);
    }
    _player->Sync(_engine.SceneLoads());
}

void WebGameSound::SetPaused(bool paused) { _output->SetHeld(paused); }

bool WebGameSound::Open() const { return _output->IsOpen(); }

int64_t WebGameSound::FramesMixed() const { return _mixer->FramesRendered(); }

PlanarFeed& WebGameSound::Feed() { return _output->Feed(); }
