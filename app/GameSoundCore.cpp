/*
 * Builds the effects and mixer at construction, then on Start puts a SoundPlayer between the
 * engine and the mixer. The player reads the switches and the runner's place through callbacks
 * into the engine, so the engine must outlive this object. Until Start, SetMuted and Sync do
 * nothing.
 */
#include "app/GameSoundCore.h"

#include "app/RunnerSoundPlace.h"
#include "app/StoredSoundSwitches.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "platform/Engine.h"

GameSoundCore::GameSoundCore(Engine& engine) : _engine(engine) {
    _bank = std::make_unique<EffectBank>(SynthesizeEffects());
    _mixer = std::make_unique<Mixer>(EffectBank::kSampleRate);
    _mixer->masterGain = 0.8f;
}

GameSoundCore::~GameSoundCore() { Stop(); }

void GameSoundCore::Start(MixerLock* lock, bool muted) {
    Engine* e = &_engine;
    _player = std::make_unique<SoundPlayer>(
        *_bank, *_mixer, lock, [e] { return StoredSoundSwitches(*e); }, &_engine.log);
    _player->SetRunnerPlace([e] { return RunnerSoundPlace(*e); });
    _player->SetMuted(muted);
    _engine.sound = _player.get();
    // Applies the switches now rather than at the first frame.
    Sync();
}

void GameSoundCore::Stop() {
    // Clears the engine's pointer only if it is still this player, so another service installed
    // since stays. Calling Stop twice is harmless.
    if (_player && _engine.sound == _player.get()) _engine.sound = nullptr;
}

void GameSoundCore::SetMuted(bool muted) {
    if (_player) _player->SetMuted(muted);
}

void GameSoundCore::Sync() {
    if (_player) _player->Sync(_engine.SceneLoads());
}

int64_t GameSoundCore::FramesMixed() const { return _mixer->FramesRendered(); }
