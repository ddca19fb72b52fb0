/*
 * Plans a sideways path down the track by dynamic programming over time slices and lanes. Bars are
 * first turned into ranges of character x that would cost tower boxes; one function then prices a
 * move across a slice from walls, bars, pickups and sideways speed. A backward pass records the
 * best next lane for each lane, the first slice is solved apart from the character's real x, and
 * the recorded choices are followed forward into the path.
 */
#include "LiteralTrackPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr float kBlocked = 1e6f;

bool Overlap(float a0, float a1, float b0, float b1) { return a0 < b1 && b0 < a1; }

struct BarHit {
    float lo, hi, cost;
    float z0, z1;
};
}  // namespace

LiteralPlan PlanLiterally(const TrackPlanner::Tuning& t, const TrackView& v) {
    const float speed = std::max(v.forwardSpeed, 1.0f);
    const float ahead = std::max(t.minLookAhead, speed * t.horizon);
    const int slices = std::max(2, static_cast<int>(std::ceil(ahead / speed / t.slice)));
    const int lanes = static_cast<int>(std::lround(2 * t.roadHalfWidth / t.lane)) + 1;
    // Lanes crossable in one slice, at least one. The small addition keeps a quotient such as
    // 2.99999 from being floored to 2.
    const int reach = std::max(1, static_cast<int>(std::floor(t.maxSideSpeed * t.slice / t.lane + 1e-4f)));
    const float step = speed * t.slice;
    const float x0 = Clamp(v.character.x, -t.roadHalfWidth, t.roadHalfWidth);
    // Slices the coming frame covers, during which the lane can't change: a frame time of 0.25
    // with slices of 0.1 gives ceil(2.499) = 3.
    const int held = std::min(slices, std::max(1, static_cast<int>(std::ceil(v.frameTime / t.slice - 1e-3f))));
    auto laneX = [&](int j) { return -t.roadHalfWidth + static_cast<float>(j) * t.lane; };
    auto zAt = [&](int k) { return v.character.z + static_cast<float>(k) * step; };

    std::vector<BarHit> barHits;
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
        // A lost box sits at character x + dx, so the range is widened by the opposite offsets: a
        // bar from 1 to 3, dx from -0.2 to 0.3 and m = 0.5 give 0.2 to 3.7.
        barHits.push_back({b.min.x - dxMax - m, b.max.x - dxMin + m, t.barCost + t.barCostPerBox * lost,
                           b.min.z - 0.5f - t.pickupAhead, b.max.z + 0.5f});
    }

    auto edge = [&](int k, float x, float x2) {
        const float za = zAt(k), zb = zAt(k + 1);
        const float lo = std::min(x, x2), hi = std::max(x, x2);
        float c = 0;
        const float r = t.bodyRadius + t.wallMargin;
        for (const auto& w : v.walls)
            if (Overlap(za, zb, w.min.z - t.bodyRadius, w.max.z + t.bodyRadius) &&
                Overlap(lo - r, hi + r, w.min.x, w.max.x))
                c += kBlocked;
        for (const auto& b : barHits)
            if (Overlap(za, zb, b.z0, b.z1) && Overlap(lo, hi, b.lo, b.hi)) c += b.cost;
        const float pa = za + t.pickupAhead, pb = zb + t.pickupAhead;
        const float weight = 1.0f - 0.4f * static_cast<float>(k) / static_cast<float>(slices);
        for (const auto& b : v.boxes) {
            const float bz = (b.min.z + b.max.z) * 0.5f, bx = (b.min.x + b.max.x) * 0.5f;
            const float halfW = (b.max.x - b.min.x) * 0.5f + t.pickupHalfWidth - 0.15f;
            // Half-open, so a box on the border of two slices is rewarded once. Only the lane
            // reached, x2, counts, not those crossed.
            if (bz >= pa && bz < pb && std::fabs(x2 - bx) < halfW) c -= t.boxReward * weight;
        }
        const float side = (hi - lo) / t.slice;
        float move = 0.02f * side * side * t.slice;
        if (side > t.gentleSideSpeed) move += 0.5f * (side - t.gentleSideSpeed) * (side - t.gentleSideSpeed) * t.slice;
        c += move * (1.0f + static_cast<float>(k) / static_cast<float>(slices));
        return c;
    };

    std::vector<float> cost(static_cast<size_t>(lanes), 0.0f), next(static_cast<size_t>(lanes), 0.0f);
    std::vector<int> choice(static_cast<size_t>(slices) * static_cast<size_t>(lanes), 0);
    // Before round k, cost[j] is the cheapest way from lane j at the start of slice k + 1 to the
    // end; beyond the last slice it is zero.
    for (int k = slices - 1; k >= 1; --k) {
        for (int j = 0; j < lanes; ++j) {
            float best = 1e30f;
            int bestJ = j;
            const int lo = k < held ? j : std::max(0, j - reach), hi = k < held ? j : std::min(lanes - 1, j + reach);
            for (int j2 = lo; j2 <= hi; ++j2) {
                const float c = edge(k, laneX(j), laneX(j2)) + cost[static_cast<size_t>(j2)];
                // On equal cost the smaller lane change wins, then the lower lane, since a full
                // tie keeps the earlier one.
                if (c < best || (c == best && std::abs(j2 - j) < std::abs(bestJ - j))) best = c, bestJ = j2;
            }
            next[static_cast<size_t>(j)] = best;
            choice[static_cast<size_t>(k) * static_cast<size_t>(lanes) + static_cast<size_t>(j)] = bestJ;
        }
        std::swap(cost, next);
    }
    const int j0 = static_cast<int>(std::lround((x0 + t.roadHalfWidth) / t.lane));
    const float firstReach = t.maxSideSpeed * t.slice;
    float best = 1e30f;
    int bestJ = j0;
    // x0 may lie between lanes, so one extra lane on each side is tried and the true distance
    // decides.
    for (int j2 = std::max(0, j0 - reach - 1); j2 <= std::min(lanes - 1, j0 + reach + 1); ++j2) {
        if (std::fabs(laneX(j2) - x0) > firstReach + 1e-4f) continue;
        const float c = edge(0, x0, laneX(j2)) + cost[static_cast<size_t>(j2)];
        if (c < best || (c == best && std::fabs(laneX(j2) - x0) < std::fabs(laneX(bestJ) - x0))) best = c, bestJ = j2;
    }
    LiteralPlan out;
    // Half the wall cost is the limit because pickup rewards can pull a path through a wall below
    // kBlocked.
    out.blocked = best >= kBlocked * 0.5f;
    out.path.push_back(x0);
    int j = bestJ;
    out.path.push_back(laneX(j));
    for (int k = 1; k < slices; ++k) {
        j = choice[static_cast<size_t>(k) * static_cast<size_t>(lanes) + static_cast<size_t>(j)];
        out.path.push_back(laneX(j));
    }
    return out;
}
