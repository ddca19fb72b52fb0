#include "app/TrackPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {
constexpr float kBlocked = 1e6f;

bool Overlap(float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; }

// Four lanes of the search side by side (GCC and Clang vector types: element-wise
// arithmetic, each element rounded exactly as a lone float would be).
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
Floats4 Load4(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
Floats4 Abs(Floats4 v) {
    return reinterpret_cast<Floats4>(reinterpret_cast<Ints4>(v) & 0x7fffffff);
}
// a where the mask is set, else b.
Floats4 Pick(Ints4 mask, Floats4 a, Floats4 b) {
    return reinterpret_cast<Floats4>((mask & reinterpret_cast<Ints4>(a)) | (~mask & reinterpret_cast<Ints4>(b)));
}

// A gentle hand costs little; fast sideways moves shake the tower apart.
float SideMoveCost(const TrackPlanner::Tuning& t, float lo, float hi) {
    const float side = (hi - lo) / t.slice;
    float move = 0.02f * side * side * t.slice;
    if (side > t.gentleSideSpeed) move += 0.5f * (side - t.gentleSideSpeed) * (side - t.gentleSideSpeed) * t.slice;
    return move;
}
}  // namespace

// What moving from x to x2 across slice s costs (a wall in the way costs kBlocked),
// given the move's own cost. The sum is built in one fixed order: walls, bars,
// boxes, then the move, so that a path's cost never depends on how it was found.
float TrackPlanner::EdgeCost(const Slice& s, float x, float x2, float move) const {
    const float lo = std::min(x, x2), hi = std::max(x, x2);
    const float r = _t.bodyRadius + _t.wallMargin;
    float c = 0;
    for (int i = s.wall0; i < s.wall1; ++i) {
        const Span& w = _sliceWalls[static_cast<size_t>(i)];
        if (Overlap(lo - r, hi + r, w.lo, w.hi)) c += kBlocked;
    }
    for (int i = s.bar0; i < s.bar1; ++i) {
        const BarSpan& b = _sliceBars[static_cast<size_t>(i)];
        if (Overlap(lo, hi, b.lo, b.hi)) c += b.cost;
    }
    // A loose box is picked up when the tower's pick-up area passes over it.
    for (int i = s.box0; i < s.box1; ++i) {
        const BoxSpot& b = _sliceBoxes[static_cast<size_t>(i)];
        if (std::fabs(x2 - b.x) < b.halfWidth) c -= s.boxReward;
    }
    // A move costs a little more the later it comes, so the character gets into place early.
    c += move * s.moveFactor;
    return c;
}

float TrackPlanner::Plan(const TrackView& v) {
    const Tuning& t = _t;
    const float speed = std::max(v.forwardSpeed, 1.0f);
    const float ahead = std::max(t.minLookAhead, speed * t.horizon);
    const int slices = std::max(2, static_cast<int>(std::ceil(ahead / speed / t.slice)));
    const int lanes = static_cast<int>(std::lround(2 * t.roadHalfWidth / t.lane)) + 1;
    const int reach = std::max(1, static_cast<int>(std::floor(t.maxSideSpeed * t.slice / t.lane + 1e-4f)));
    const int moves = 2 * reach + 1;
    const float step = speed * t.slice;  // world units along the track per slice
    const float x0 = Clamp(v.character.x, -t.roadHalfWidth, t.roadHalfWidth);
    // Slices 1 .. held - 1 keep the x of slice 1: the finger waits for the next frame.
    const int held = std::min(slices, std::max(1, static_cast<int>(std::ceil(v.frameTime / t.slice - 1e-3f))));
    auto laneX = [&](int j) { return -t.roadHalfWidth + static_cast<float>(j) * t.lane; };
    auto zAt = [&](int k) { return v.character.z + static_cast<float>(k) * step; };

    // The boxes of the tower a bar at height y would knock off, and how far they lean.
    std::vector<BarHit>& barHits = _barHits;
    barHits.clear();
    for (const auto& b : v.bars) {
        int lost = 0;
        float dxMin = 1e9f, dxMax = -1e9f;
        for (const auto& tb : v.tower)
            if (tb.y + 0.25f > b.min.y) {
                ++lost;
                dxMin = std::min(dxMin, tb.dx), dxMax = std::max(dxMax, tb.dx);
            }
        if (lost == 0) continue;
        const float m = t.towerHalfWidth + t.barMargin;
        barHits.push_back({b.min.x - dxMax - m, b.max.x - dxMin + m, t.barCost + t.barCostPerBox * lost,
                           b.min.z - 0.5f - t.pickupAhead, b.max.z + 0.5f});
    }

    // Sort what is in view into the slices of track it meets; a slice's edges look at nothing else.
    _slices.resize(static_cast<size_t>(slices));
    _sliceWalls.clear(), _sliceBars.clear(), _sliceBoxes.clear();
    for (int k = 0; k < slices; ++k) {
        Slice& s = _slices[static_cast<size_t>(k)];
        const float za = zAt(k), zb = zAt(k + 1);
        s.wall0 = static_cast<int>(_sliceWalls.size());
        for (const auto& w : v.walls)
            if (Overlap(za, zb, w.min.z - t.bodyRadius, w.max.z + t.bodyRadius)) _sliceWalls.push_back({w.min.x, w.max.x});
        s.wall1 = static_cast<int>(_sliceWalls.size());
        s.bar0 = static_cast<int>(_sliceBars.size());
        for (const auto& b : barHits)
            if (Overlap(za, zb, b.z0, b.z1)) _sliceBars.push_back({b.lo, b.hi, b.cost});
        s.bar1 = static_cast<int>(_sliceBars.size());
        const float pa = za + t.pickupAhead, pb = zb + t.pickupAhead;
        s.box0 = static_cast<int>(_sliceBoxes.size());
        for (const auto& b : v.boxes) {
            const float bz = (b.min.z + b.max.z) * 0.5f, bx = (b.min.x + b.max.x) * 0.5f;
            const float halfW = (b.max.x - b.min.x) * 0.5f + t.pickupHalfWidth - 0.15f;
            if (bz >= pa && bz < pb) _sliceBoxes.push_back({bx, halfW});
        }
        s.box1 = static_cast<int>(_sliceBoxes.size());
        const float weight = 1.0f - 0.4f * static_cast<float>(k) / static_cast<float>(slices);
        s.boxReward = t.boxReward * weight;
        s.moveFactor = 1.0f + static_cast<float>(k) / static_cast<float>(slices);
    }
    // Lane arrays run over whole blocks of four lanes; the cost-to-go arrays have `reach`
    // lanes more on either side.
    // Lanes off the road cost +inf, so a move there never wins, and moves to them cost 0.
    const int width = (lanes + 3) / 4 * 4;
    const int pad = reach;
    constexpr float kOffRoad = std::numeric_limits<float>::infinity();
    // The cost of every move between lanes, the same on every slice but for its factor
    // and the same on every plan (it follows from the tuning alone): worked out once.
    if (_laneMove.size() != static_cast<size_t>(moves) * static_cast<size_t>(width)) {
        _laneMove.assign(static_cast<size_t>(moves) * static_cast<size_t>(width), 0.0f);
        for (int d = -reach; d <= reach; ++d)
            for (int j = std::max(0, -d); j < std::min(lanes, lanes - d); ++j)
                _laneMove[static_cast<size_t>((d + reach) * width + j)] =
                    SideMoveCost(t, std::min(laneX(j), laneX(j + d)), std::max(laneX(j), laneX(j + d)));
    }

    // Backwards from the last slice: the cheapest way on from every lane. Each lane tries
    // its moves nearest first (staying, one lane left, one right, two left ...) and takes
    // a later one only when it costs strictly less: of equal costs the smallest move wins,
    // and of two equal and equally large ones the move to the left.
    const size_t padded = static_cast<size_t>(width + 2 * pad);
    _cost.assign(padded, kOffRoad);
    _next.assign(padded, kOffRoad);
    if (_laneXs.size() != padded) {
        _laneXs.resize(padded);
        for (int j = -pad; j < width + pad; ++j) _laneXs[static_cast<size_t>(j + pad)] = laneX(j);
    }
    const float r = t.bodyRadius + t.wallMargin;
    // The moves in the order each lane tries them: 0, -1, +1, -2, +2 ...
    _nearestFirst.resize(static_cast<size_t>(moves));
    int* nearestFirst = _nearestFirst.data();
    for (int n = 0; n < moves; ++n) nearestFirst[n] = (n + 1) / 2 * (n % 2 ? -1 : 1);
    // Where each of those moves' costs start in _laneMove.
    _moveRows.resize(static_cast<size_t>(moves));
    for (int n = 0; n < moves; ++n)
        _moveRows[static_cast<size_t>(n)] = &_laneMove[static_cast<size_t>((nearestFirst[n] + reach) * width)];
    std::fill_n(_cost.begin() + pad, lanes, 0.0f);
    _choice.resize(static_cast<size_t>(slices) * static_cast<size_t>(width));
    // The empty slices at the far end leave the cost to go as it starts, 0 on every lane
    // of the road: staying costs nothing there and every move something, so each lane
    // stays, and the search below would only write that out. Their choices are written
    // here and the search starts at the last slice that holds anything.
    int last = slices - 1;
    auto empty = [&](const Slice& s) { return s.wall0 == s.wall1 && s.bar0 == s.bar1 && s.box0 == s.box1; };
    for (; last >= 1 && empty(_slices[static_cast<size_t>(last)]); --last) {
        int* choice = &_choice[static_cast<size_t>(last) * static_cast<size_t>(width)];
        for (int j = 0; j < width; ++j) choice[j] = j;
    }
    for (int k = last; k >= 1; --k) {
        const Slice& s = _slices[static_cast<size_t>(k)];
        const int maxMove = k < held ? 0 : reach;
        float* best = _next.data() + pad;
        int* choice = &_choice[static_cast<size_t>(k) * static_cast<size_t>(width)];
        const float* cost = _cost.data() + pad;
        const float* xs = _laneXs.data() + pad;
        const float f = s.moveFactor;
        // Four lanes at a time, each edge's cost summed as EdgeCost sums it (walls, bars, boxes,
        // the move), element by element: the same bits as one lane at a time. What does not
        // touch an edge adds 0, which changes no sum here (none of them is ever -0).
        const int tries = 2 * maxMove + 1;
        const float* const* moveRows = _moveRows.data();
        auto search = [&](auto anything) {
            for (int jb = 0; jb < width; jb += 4) {
                Floats4 blockBest = {1e30f, 1e30f, 1e30f, 1e30f};
                const Ints4 lanesHere = {jb, jb + 1, jb + 2, jb + 3};
                Ints4 blockChoice = lanesHere;
                const Floats4 x = Load4(xs + jb);
                for (int n = 0; n < tries; ++n) {
                    const int d = nearestFirst[n];
                    Floats4 c = {0, 0, 0, 0};
                    if constexpr (decltype(anything)::value) {
                        // Lanes run left to right: a move by d >= 0 goes from x up to x2.
                        const Floats4 x2 = Load4(xs + jb + d);
                        const Floats4 lo = d >= 0 ? x : x2, hi = d >= 0 ? x2 : x;
                        for (int i = s.wall0; i < s.wall1; ++i) {
                            const Span& w = _sliceWalls[static_cast<size_t>(i)];
                            c += Pick((lo - r < w.hi) & (w.lo < hi + r), Floats4{} + kBlocked, Floats4{});
                        }
                        for (int i = s.bar0; i < s.bar1; ++i) {
                            const BarSpan& bar = _sliceBars[static_cast<size_t>(i)];
                            c += Pick((lo < bar.hi) & (bar.lo < hi), Floats4{} + bar.cost, Floats4{});
                        }
                        for (int i = s.box0; i < s.box1; ++i) {
                            const BoxSpot& box = _sliceBoxes[static_cast<size_t>(i)];
                            c -= Pick(Abs(x2 - box.x) < box.halfWidth, Floats4{} + s.boxReward, Floats4{});
                        }
                    }
                    c += Load4(moveRows[n] + jb) * f;
                    c = c + Load4(cost + jb + d);
                    const Ints4 better = c < blockBest;
                    blockBest = Pick(better, c, blockBest);
                    blockChoice = (better & (lanesHere + d)) | (~better & blockChoice);
                }
                std::memcpy(best + jb, &blockBest, sizeof blockBest);
                std::memcpy(choice + jb, &blockChoice, sizeof blockChoice);
            }
        };
        if (s.wall0 != s.wall1 || s.bar0 != s.bar1 || s.box0 != s.box1)
            search(std::true_type{});
        else
            search(std::false_type{});  // an empty slice: each edge costs its move alone
        for (int j = lanes; j < width; ++j) best[j] = kOffRoad;
        std::swap(_cost, _next);
    }
    // From where the character is now to the lanes it can reach in one slice.
    const int j0 = static_cast<int>(std::lround((x0 + t.roadHalfWidth) / t.lane));
    const float firstReach = t.maxSideSpeed * t.slice;
    float best = 1e30f;
    int bestJ = j0;
    for (int j2 = std::max(0, j0 - reach - 1); j2 <= std::min(lanes - 1, j0 + reach + 1); ++j2) {
        if (std::fabs(laneX(j2) - x0) > firstReach + 1e-4f) continue;
        const float x2 = laneX(j2);
        const float c = EdgeCost(_slices[0], x0, x2, SideMoveCost(t, std::min(x0, x2), std::max(x0, x2))) +
                        _cost[static_cast<size_t>(pad + j2)];
        if (c < best || (c == best && std::fabs(laneX(j2) - x0) < std::fabs(laneX(bestJ) - x0))) best = c, bestJ = j2;
    }
    _blocked = best >= kBlocked * 0.5f;
    _path.clear();
    _path.push_back(x0);
    int j = bestJ;
    _path.push_back(laneX(j));
    for (int k = 1; k < slices; ++k) {
        j = _choice[static_cast<size_t>(k) * static_cast<size_t>(width) + static_cast<size_t>(j)];
        _path.push_back(laneX(j));
    }
    return _path[1];
}
