// Routine: a timed sequence written as a C++20 coroutine.
//
//   Routine Blink() { Fade(...); co_await WaitSeconds(0.3f); Fade(...); }
//   StartRoutine("Blink", Blink());
//
// Starting runs the body up to its first wait inside the starting call. Waits
// are real (unscaled) time unless WaitGameSeconds is used; a routine resumes in
// the first frame whose clock has reached the wait's end (frame phase 5).
// Stopping a name stops every instance started under it; a routine dies with
// the behaviour that started it. Coroutine frames come from a pool so that
// repeating routines do not allocate in steady play.
#pragma once

// libc++ 14 (the browser build's) still keeps the coroutine library under
// std::experimental; libstdc++ and newer libc++ have it in std.
#if __has_include(<coroutine>)
#include <coroutine>
namespace coro = std;
#else
#include <experimental/coroutine>
namespace coro = std::experimental;
#endif
#include <cstddef>

class Routine {
public:
    enum class Clock { Real, Game, NextFrame };

    struct promise_type {
        double wakeAt = 0;
        Clock clock = Clock::NextFrame;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = _h;
        _h = {};
        return h;
    }

private:
    Handle _h;
};

// co_await WaitSeconds(s): s seconds of real time.
struct WaitSeconds {
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// co_await WaitGameSeconds(s): s seconds of scaled game time.
struct WaitGameSeconds {
    explicit WaitGameSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// co_await NextFrame(): resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
