#include "app/RandomPilot.h"

#include "app/Autopilot.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"

void RandomPilot::BeforeFrame(Engine& e) {
    ++_frames;
    const Vec2 screen = e.screenSize;
    if (!_pressedStart) {
        // A while on the menu, then a tap on the start button like anyone's first.
        if (_frames < 15 + _random.Range(0, 45)) return;
        Camera* cam = e.MainCamera();
        SceneObject* button = FindStartButton(e);
        if (!cam || !button) return;
        Vec3 s = cam->WorldToScreenPoint(button->Position());
        _x = s.x, _y = s.y;
        e.feed.Press({_x, _y});
        _pressedStart = true;
        _act = Act::Drag;
        _framesLeft = _random.Range(20, 240);
        return;
    }
    if (Global::GameStop) {
        // The run is over (or not begun): hands off, so the result stays on screen.
        if (_playing && e.feed.down) e.feed.Release();
        return;
    }
    _playing = true;
    if (--_framesLeft <= 0) {
        Choose(e);
        return;
    }
    switch (_act) {
        case Act::Drag: {
            // Wander with a speed that changes its mind.
            if (_random.Range(0, 12) == 0) _vx = _random.Range(-1400.0f, 1400.0f);
            const float dt = e.time.unscaledDeltaTime;
            _x += _vx * dt;
            if (_x < 0 || _x > screen.x) {
                _vx = -_vx;
                _x = _x < 0 ? 0 : screen.x;
            }
            e.feed.MoveTo({_x, _y});
            break;
        }
        case Act::Tap:
            if (e.feed.down) e.feed.Release();
            else _act = Act::Lift;
            break;
        case Act::Wait:
        case Act::Lift:
        case Act::Away:
            break;
    }
}

void RandomPilot::Choose(Engine& e) {
    const Vec2 screen = e.screenSize;
    int roll = _random.Range(0, 100);
    if (roll < 55) {
        _act = Act::Drag;
        _framesLeft = _random.Range(10, 300);
        if (!e.feed.down) {
            _x = _random.Range(0.0f, screen.x);
            _y = _random.Range(0.0f, screen.y);
            e.feed.Press({_x, _y});
        }
        _vx = _random.Range(-900.0f, 900.0f);
    } else if (roll < 75) {
        _act = Act::Lift;
        _framesLeft = _random.Range(1, 90);
        if (e.feed.down) e.feed.Release();
    } else if (roll < 92) {
        // A tap: down this frame, up the next.
        _act = Act::Tap;
        _framesLeft = 2;
        if (e.feed.down) e.feed.Release();
        _x = _random.Range(0.0f, screen.x);
        _y = _random.Range(0.0f, screen.y);
        e.feed.Press({_x, _y});
    } else if (roll < 97) {
        _act = Act::Wait;  // the finger stays where it is
        _framesLeft = _random.Range(10, 120);
    } else {
        // Switched to another application and back: the window runs no frames
        // while it is away, so both calls land between the same two frames.
        _act = Act::Away;
        _framesLeft = _random.Range(5, 60);
        if (e.feed.down) e.feed.Release();
        e.SetApplicationPaused(true);
        e.SetApplicationPaused(false);
    }
}
