// TrackPlanner: the autopilot's plan of a path down the track ahead. It is
// given what a player sees (the walls, bars and loose boxes on screen, the
// character's place and speed, the tower's boxes) and picks, by dynamic
// programming over short slices of time, the sideways path that never meets a
// wall, keeps the tower clear of bars it would lose boxes to, picks up as many
// loose boxes as it can reach, and steers as gently as that allows (fast
// sideways moves break the tower). The character follows its target with a lag
// of one fixed step or two; the autopilot leads it by that much. Planning
// reuses its buffers: after the first frames it allocates nothing.
//
// Plain data in, one number out, so its choices can be tested without a game.
#pragma once

#include <vector>

#include "common/Math.h"

struct TrackView {
    struct Bounds {
        Vec3 min, max;
    };
    std::vector<Bounds> walls;  // obstacles the character's body would hit
    std::vector<Bounds> bars;   // obstacles above the character, in reach of the tower only
    std::vector<Bounds> boxes;  // loose boxes that the tower picks up when it touches them
    Vec3 character;             // the character's position (its feet)
    float forwardSpeed = 26;    // units per second along +z
    // Seconds until the finger can move again (the length of a frame): the target
    // chosen now holds that long, however slow the frames come.
    float frameTime = 0;
    // The tower's boxes from the bottom up: their x relative to the character and their height.
    struct TowerBox {
        float dx, y;
    };
    std::vector<TowerBox> tower;
};

class TrackPlanner {
public:
    struct Tuning {
        float slice = 1.0f / 30.0f;     // seconds per planning step
        float horizon = 1.6f;           // seconds ahead at most
        float minLookAhead = 24.0f;     // world units ahead at least, at low speed
        float lane = 0.25f;             // sideways resolution, world units
        float roadHalfWidth = 4.5f;     // the character stays within ±this
        float bodyRadius = 0.45f;       // the character's body, sideways and along the track
        float wallMargin = 0.35f;       // extra clearance kept from walls
        float maxSideSpeed = 36.0f;     // fastest sideways move considered, units per second
        float gentleSideSpeed = 9.0f;   // below this a move costs little; above it the tower suffers
        float pickupHalfWidth = 0.8f;   // half the width of the tower's pick-up area
        float pickupAhead = 0.95f;      // the pick-up area's centre ahead of the character
        float towerHalfWidth = 0.5f;    // half a tower box's width
        float barMargin = 0.45f;
        float boxReward = 12.0f;
        float barCost = 60.0f;          // for touching a bar at all, plus per box above it
        float barCostPerBox = 25.0f;
    };

    TrackPlanner() = default;
    explicit TrackPlanner(Tuning t) : _t(t) {}

    // The x the character should be at one slice from now, and the path behind it.
    float Plan(const TrackView& view);
    // The planned x at each slice from now (slice 0 is the character's x).
    const std::vector<float>& Path() const { return _path; }
    // Whether the chosen path meets a wall (no way through was seen).
    bool Blocked() const { return _blocked; }
    const Tuning& tuning() const { return _t; }

private:
    // A bar the tower would meet: the character's x range and the stretch of track where it
    // does, and what it costs.
    struct BarHit {
        float lo, hi, cost;
        float z0, z1;
    };
    // What one slice of track holds: the walls, bars and boxes whose stretch it
    // meets (index ranges into the lists below), the weight of a box picked up in
    // it and the factor on a sideways move made in it.
    struct Slice {
        int wall0, wall1, bar0, bar1, box0, box1;
        float boxReward, moveFactor;
    };
    struct Span {
        float lo, hi;
    };
    struct BarSpan {
        float lo, hi, cost;
    };
    struct BoxSpot {
        float x, halfWidth;
    };
    float EdgeCost(const Slice& s, float x, float x2, float move) const;

    Tuning _t;
    std::vector<BarHit> _barHits;
    std::vector<Slice> _slices;
    std::vector<Span> _sliceWalls;
    std::vector<BarSpan> _sliceBars;
    std::vector<BoxSpot> _sliceBoxes;
    // What a move from lane j to lane j + d costs before its slice's factor, at
    // [(d + reach) * width + j] (width: the lanes rounded up to whole blocks of four).
    std::vector<float> _laneMove;
    std::vector<int> _nearestFirst;
    std::vector<const float*> _moveRows;  // each try's row of _laneMove, in _nearestFirst's order
    std::vector<float> _laneXs;  // each lane's x, and beyond the road's edges as far as a move reaches
    std::vector<float> _cost, _next;
    std::vector<int> _choice;
    std::vector<float> _path;
    bool _blocked = false;
};
