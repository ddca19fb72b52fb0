/*
 * Runs timed coroutines and owns their frames from start to destruction. Start() takes the handle
 * out of a Routine and runs it to its first wait; each awaiter writes a clock and a wake time into
 * the promise, which Resume() compares with the current time. Stopping only marks an entry dead,
 * and Sweep() destroys it once no routine is being resumed. Frame memory goes back to a pool
 * sorted by size.
 */
#include "platform/Routine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/RoutineScheduler.h"

namespace {
// Coroutine frames are recycled by size class, so a routine that restarts
// itself every beat reuses the frame of its last run.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled
struct FramePool {
    FramePool() {
        for (auto& list : free) list.reserve(64);
    }
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) ::operator delete(p);
    }
};
FramePool& Pool() {
    static FramePool pool;
    return pool;
}
// Rounds up to whole 64-byte units: a 100-byte frame gives 163 / 64 = 2, hence a 128-byte block.
std::size_t ClassOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c < kClasses) {
        auto& list = Pool().free[c];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            return p;
        }
        // Allocates the full class size, not the requested size, because the block may later serve
        // a larger frame of the same class.
        return ::operator new(c * kClassBytes);
    }
    return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) {
    // Must compute the same class as operator new, or a block would land in a list whose frames
    // need more room.
    std::size_t c = ClassOf(size);
    if (c < kClasses) {
        Pool().free[c].push_back(p);
        return;
    }
    ::operator delete(p);
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the current exception to learn its type. The process then aborts, so no
        // exception reaches the scheduler.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "swaystack: a routine threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "swaystack: a routine threw\n");
    }
    std::abort();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // A routine that was never released still owns its frame, so the old one is destroyed
        // before the handle is replaced.
        if (_h) _h.destroy();
        _h = o._h;
        o._h = {};
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().clock = Routine::Clock::Real;
    h.promise().wakeAt = Engine::Get().time.realTime + seconds;
}
void WaitGameSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().clock = Routine::Clock::Game;
    h.promise().wakeAt = Engine::Get().time.gameTime + seconds;
}
void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    h.promise().clock = Routine::Clock::NextFrame;
    // Stores the current frame number. Resume() needs a strictly greater one, so the routine
    // cannot run twice in the same frame.
    h.promise().wakeAt = static_cast<double>(Engine::Get().time.frameCount);
}

// ---- scheduler ----

RoutineScheduler::~RoutineScheduler() { Clear(); }

// The entry now owns the frame. The name is kept as a pointer, not copied, so it must outlive the
// entry; a string literal does.
void RoutineScheduler::Start(Behaviour* owner, const char* name, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return;
    _entries.push_back({owner, name, h, false});
    // An index, because the body may start further routines and the vector may reallocate during
    // resume().
    std::size_t idx = _entries.size() - 1;
    // While the depth is above zero nobody sweeps, so indices stay valid and a routine that stops
    // itself is not destroyed while running.
    ++_resumeDepth;
    h.resume();
    --_resumeDepth;
    if (h.done()) _entries[idx].dead = true;
    if (_resumeDepth == 0) Sweep();
}

void RoutineScheduler::Stop(Behaviour* owner, const char* name) {
    for (auto& e : _entries)
        if (e.owner == owner && !e.dead && std::strcmp(e.name, name) == 0) e.dead = true;
    if (_resumeDepth == 0) Sweep();
}

void RoutineScheduler::StopAll(Behaviour* owner) {
    for (auto& e : _entries)
        if (e.owner == owner) e.dead = true;
    if (_resumeDepth == 0) Sweep();
}

void RoutineScheduler::Resume(double realNow, double gameNow) {
    constexpr double kEps = 1e-6;  // waits are sums of float steps; don't miss a frame to rounding
    ++_resumeDepth;
    // Routines started during this pass have already run to their first wait in Start(), so they
    // are left for the next call.
    std::size_t n = _entries.size();
    long long frame = Engine::Get().time.frameCount;
    for (std::size_t i = 0; i < n; ++i) {
        // Checked at each step, so a routine stopped by an earlier one in this pass does not
        // resume.
        if (_entries[i].dead) continue;
        Routine::Handle h = _entries[i].h;
        const auto& p = h.promise();
        bool ready = false;
        switch (p.clock) {
            case Routine::Clock::Real: ready = realNow + kEps >= p.wakeAt; break;
            case Routine::Clock::Game: ready = gameNow + kEps >= p.wakeAt; break;
            case Routine::Clock::NextFrame: ready = static_cast<double>(frame) > p.wakeAt; break;
        }
        if (!ready) continue;
        h.resume();
        if (h.done()) _entries[i].dead = true;
    }
    --_resumeDepth;
    if (_resumeDepth == 0) Sweep();
}

// A null name counts all live routines of the owner.
int RoutineScheduler::Count(const Behaviour* owner, const char* name) const {
    int c = 0;
    for (const auto& e : _entries)
        if (!e.dead && e.owner == owner && (!name || std::strcmp(e.name, name) == 0)) ++c;
    return c;
}

int RoutineScheduler::Count() const {
    int c = 0;
    for (const auto& e : _entries)
        if (!e.dead) ++c;
    return c;
}

void RoutineScheduler::Sweep() {
    std::size_t w = 0;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].dead) {
            _entries[i].h.destroy();
        } else {
            // Moves survivors down over the gaps, keeping their start order.
            _entries[w++] = _entries[i];
        }
    }
    _entries.resize(w);
}

void RoutineScheduler::Clear() {
    for (auto& e : _entries) e.dead = true;
    // Called from inside a routine, this only marks entries; the outermost Start() or Resume()
    // destroys them.
    if (_resumeDepth == 0) Sweep();
}
