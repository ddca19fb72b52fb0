#include "web/WebGameSound.h"

#include "audio/Effects.h"
#include "platform/Engine.h"
#include "web/WebAudioOutput.h"

WebGameSound::WebGameSound(Engine& engine, bool muted) : _muted(muted), _core(engine) {
    _output = std::make_unique<WebAudioOutput>(_core.GetMixer());
    _output->Open(EffectBank::kSampleRate, &engine.log);
    // The mixer is only called on the page's one thread: no lock. Silent until the page may play.
    _core.Start(nullptr, true);
    if (muted) engine.log.Write("sound: muted for this visit");
}

WebGameSound::~WebGameSound() {
    _core.Stop();
    // The page's node stops asking before the mixer and the clips go.
    _output->Close();
}

void WebGameSound::Sync() {
    _output->Pump();
    if (!_started && _output->Started()) {
        _started = true;
        _core.SetMuted(_muted);
    }
    _core.Sync();
}

void WebGameSound::SetPaused(bool paused) { _output->SetHeld(paused); }

bool WebGameSound::Open() const { return _output->IsOpen(); }

int64_t WebGameSound::FramesMixed() const { return _core.FramesMixed(); }

PlanarFeed& WebGameSound::Feed() { return _output->Feed(); }
