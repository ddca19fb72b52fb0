#include "platform/StateHash.h"

#include <bit>
#include <cstring>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/RoutineScheduler.h"
#include "platform/SceneObject.h"

// StateHasher::Word feeds a number's bytes least significant first, as they lie in memory here.
static_assert(std::endian::native == std::endian::little);

void StateHasher::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // Eight bytes read at once and fed one by one, first byte first: the same
    // hash as byte by byte, with one load where there were eight.
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        Word<8>(word);
    }
    uint64_t h = _h;
    for (; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    _h = h;
}

void HashEngineState(const Engine& e, StateHasher& h) {
    const TimeState& t = e.time;
    h.I32(static_cast<int32_t>(t.frameCount));
    h.F64(t.gameTime), h.F64(t.fixedTime), h.F64(t.realTime);
    h.F32(t.timeScale);
    h.U64(e.random.State());

    h.I32(e.scene.ObjectCount());
    e.scene.ForEachObject([&](SceneObject& o) {
        h.Str(o.name);
        h.Bool(o.ActiveSelf()), h.Bool(o.IsDestroyed());
        h.I32(o.Layer());
        h.V3(o.LocalPosition()), h.Q(o.LocalRotation()), h.V3(o.LocalScale());
        if (const auto* b = o.Get<PhysicsBody>()) {
            h.Bool(b->IsKinematic());
            h.V3(b->Position()), h.V3(b->Velocity()), h.V3(b->AngularVelocity());
        }
    });

    const auto& tweens = e.tweens.Entries();
    h.U64(tweens.size());
    for (const auto& tw : tweens) {
        h.Bool(tw.dead);
        h.I32(static_cast<int32_t>(tw.channel));
        h.F32(tw.duration), h.F32(tw.elapsed);
        // All four slots go in, however few the channel uses; the rest hold zero from Entry's
        // initialisers.
        for (int i = 0; i < 4; ++i) h.F32(tw.from[i]), h.F32(tw.to[i]);
    }
    h.I32(e.routines().Count());
}
