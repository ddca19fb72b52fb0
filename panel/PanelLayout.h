// PanelLayout: where the tuning panel sits on a window of any shape, and which
// presses are the panel's. In portrait it spans the width above the lower part
// of the window (where the runner is); in landscape it is a column down the
// left that leaves the middle (the tower) free. A press that lands on the panel
// is the panel's, whether or not the pointer hovered there first, and so is
// everything of that press until it is lifted.
#pragma once

struct PanelRect {
    float x = 0, y = 0, width = 0, height = 0;  // window units from the top left
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// The panel's place on a window of width x height units.
PanelRect PanelPlace(float width, float height);

class PanelPresses {
public:
    // The panel's rect as last drawn (the player may have moved or resized it).
    void SetRect(const PanelRect& r) { _rect = r; }
    // A button went down at (x, y): true when it is the panel's.
    bool Down(float x, float y);
    // The pointer moved or the button came up: true while the held press is
    // the panel's (the up ends it).
    bool Move() const { return _held; }
    bool Up();

private:
    PanelRect _rect;
    bool _held = false;
};
