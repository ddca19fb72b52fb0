// StateHash: a 64-bit digest of the state that decides how a run goes on, so
// two runs of the same input can be compared by one number (replays, soak
// runs, determinism checks). Floats go in by their bit patterns: a digest
// tells exact equality, never "close enough".
//
// HashEngineState covers what the engine owns: the clock, the random stream,
// every object's name, activity, layer and local placement, every body's pose
// and velocities, the running tweens and the number of running routines. The
// game adds its own records on top (app/GameStateHash.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/Math.h"

class Engine;

// FNV-1a over 64 bits: simple, the same on every platform, fast enough to run
// every second of play.
class StateHasher {
public:
    void Bytes(const void* data, size_t size);
    void U64(uint64_t v) { Word<8>(v); }
    void I32(int32_t v) { Word<4>(static_cast<uint32_t>(v)); }
    void Bool(bool v) { U64(v ? 1u : 0u); }
    void F32(float v) {
        _finite &= std::isfinite(v);
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Word<4>(bits);
    }
    void F64(double v) {
        _finite &= std::isfinite(v);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Word<8>(bits);
    }
    void V3(Vec3 v) { F32(v.x), F32(v.y), F32(v.z); }
    void Q(Quat q) { F32(q.x), F32(q.y), F32(q.z), F32(q.w); }
    // Length first, so "ab"+"c" and "a"+"bc" differ.
    void Str(std::string_view s) {
        U64(s.size());
        Bytes(s.data(), s.size());
    }
    uint64_t Value() const { return _h; }
    // False once a NaN or an infinity went in: a state that has come apart.
    bool AllFinite() const { return _finite; }

private:
    // The low Size bytes of v, least significant first: the bytes of a number as it
    // lies in memory on every platform we build for (all little-endian), so the same
    // digest as Bytes over them. Written out byte by byte, with no loop to count: the
    // digest goes over every object at each checkpoint, and this is most of its cost.
    template <int Size>
    void Word(uint64_t v) {
        uint64_t h = _h;
        [&]<int... I>(std::integer_sequence<int, I...>) {
            ((h ^= (v >> (8 * I)) & 0xffu, h *= 0x100000001b3ull), ...);
        }(std::make_integer_sequence<int, Size>{});
        _h = h;
    }
    uint64_t _h = 0xcbf29ce484222325ull;
    bool _finite = true;
};

void HashEngineState(const Engine& e, StateHasher& h);
