#include "panel/PanelLayout.h"

#include <algorithm>

namespace {
constexpr float kMargin = 8.0f;
constexpr float kNarrowest = 300.0f;  // under this the labels no longer fit beside their fields
}  // namespace

PanelRect PanelPlace(float width, float height) {
    const float w = std::max(width, 1.0f), h = std::max(height, 1.0f);
    PanelRect r;
    r.x = r.y = std::min(kMargin, w * 0.02f);
    if (w < h) {
        // Portrait: the whole width, the top 55 % (the runner runs in the lower part).
        r.width = w - 2 * r.x;
        r.height = h * 0.55f - r.y;
    } else {
        // Landscape: a column a third of the width, the whole height.
        r.width = std::min(w - 2 * r.x, std::max(kNarrowest, w * 0.33f));
        r.height = h - 2 * r.y;
    }
    return r;
}

bool PanelPresses::Down(float x, float y) {
    _held = _rect.Contains(x, y);
    return _held;
}

bool PanelPresses::Up() {
    const bool was = _held;
    _held = false;
    return was;
}
