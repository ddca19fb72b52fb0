#include "runner/FlightLook.h"

#include <algorithm>
#include <cmath>


namespace {
// The box is out beside the tower by this share of the flight,
constexpr float kOutBy = 0.15f;
// climbing from this share on (it stood under the tower's bottom box),
constexpr float kClimbFrom = 0.1f;
// square to the tower by this share,
constexpr float kSquareBy = 0.5f;

float Stop2(float t) {
    const float s = Clamp01(t);
    return 1 - (1 - s) * (1 - s);
}
// A box standing nearer than this to the tower's centre line, sideways, counts
// as standing in front of the middle.
constexpr float kMiddle = 0.3f;

float Lerpf(float a, float b, float s) { return a + (b - a) * s; }
}  // namespace

// The share of the flight from which the box slides in onto its place: the
// last kSlideTime seconds, but never more than half of the flight.
float SlideFrom(const FlightLookInput& in) {
    if (!(in.duration > 0)) return 0.5f;
    return std::max(0.5f, 1 - kFlightSlideTime / in.duration);
}

float FlightLookHeight(const FlightLookInput& in) {
    // A steady climb up to its place's height, then the slide in.
    // It climbs once it has mostly stepped out from under the tower.
    const float rise = Clamp01((in.progress - kClimbFrom) / (SlideFrom(in) - kClimbFrom));
    return Lerpf(in.start.y, in.place.y, rise);
}

FlightLookPose FlightLookAt(const FlightLookInput& in, float height, Vec3 column) {
    const float u = in.progress;
    const float out = Stop2(u / kOutBy);
    const float from = SlideFrom(in);
    // A box held back below its place slides in only as far as it has caught up.
    const float behind = in.place.y - height;
    const float caught = u >= 1 ? 1.0f : Clamp01(1 - behind / kFlightBoxHeight);
    const float slide = Stop2((u - from) / (1 - from)) * caught;
    const float beside = column.x + in.side * (kFlightTowerHalfWidth + kFlightClearance + in.halfWidth);
    FlightLookPose p;
    p.position.x = Lerpf(Lerpf(in.start.x, beside, out), in.place.x, slide);
    p.position.y = height;
    p.position.z = Lerpf(Lerpf(in.start.z, column.z, out), in.place.z, slide);

    const float turn = Stop2(u / kSquareBy);
    const float halfTurns = in.spin > 0 ? 1.0f : (in.spin < 0 ? -1.0f : 0.0f);
    const Quat square = Nlerp(in.startRotation, in.towerRotation, turn);
    p.rotation = Normalize(square * AngleAxis(180.0f * halfTurns * turn, Vec3::Up()));
    return p;
}

float FlightSide(Vec3 start, Vec3 towerCentre, int idx) {
    const float dx = start.x - towerCentre.x;
    if (std::fabs(dx) >= kMiddle) return dx > 0 ? 1.0f : -1.0f;
    return idx % 2 == 0 ? -1.0f : 1.0f;
}
