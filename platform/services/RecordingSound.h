// RecordingSound: remembers every sound cue with its amount and the frame it
// came in, for tests.
#pragma once

#include <algorithm>
#include <vector>

#include "common/Services.h"
#include "platform/Engine.h"

class RecordingSound : public ISound {
public:
    // One entry per cue, kept in playing order.
    struct Played {
        SoundCue cue;
        int amount;
        long long frame;
    };
    void Play(SoundCue cue, int amount) override {
        // Frame -1 marks a cue played while no engine existed.
        played.push_back({cue, amount, Engine::Exists() ? Engine::Get().time.frameCount : -1});
    }
    int Count(SoundCue cue) const {
        return static_cast<int>(
            std::count_if(played.begin(), played.end(), [cue](const Played& p) { return p.cue == cue; }));
    }
    // Returns one amount per matching cue, oldest first, or an empty list if it was never played.
    std::vector<int> Amounts(SoundCue cue) const {
        std::vector<int> out;
        for (const Played& p : played)
            if (p.cue == cue) out.push_back(p.amount);
        return out;
    }
    std::vector<Played> played;
};
