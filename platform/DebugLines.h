// Debug lines for development views. Recording costs a branch when nobody
// draws them; the front end draws and the engine clears them every frame.
#pragma once

#include <vector>

#include "common/Math.h"

class DebugLines {
public:
    struct Line {
        Vec3 a, b;
        Color color;
    };
    bool enabled = false;
    void Draw(Vec3 a, Vec3 b, Color c) {
        if (enabled) _lines.push_back({a, b, c});
    }
    const std::vector<Line>& Lines() const { return _lines; }
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
};
