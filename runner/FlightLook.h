// FlightLook: how a picked box is drawn on its way to the top of the tower.
//
// The box object itself follows its flight as the game simulates it (a lift
// and a spin about the tower, see BoxBehaviour); drawn that way, boxes picked
// in a row swing through the tower and through each other. The look drawn
// instead keeps the same start, the same length and the same landing, and in
// between reads as a queue:
//
//   1. early on the box steps out beside the tower on the side it stood on,
//      clear of the widest tower box, and turns square to the tower with one
//      half turn in the direction of its spin (a box looks the same after half
//      a turn, so the landing shows no jump);
//   2. it climbs at a steady pace beside the tower, following the tower's lean
//      at its height, until it is level with its place; it never climbs into
//      the box before it on its side, but waits under it until that one has
//      slid in (BoxBehaviour holds it back and lets it catch up);
//   3. in the last fifth of a second it slides in onto its place.
//
// Boxes land in the order they were picked (a higher place flies no shorter),
// so the place a box slides onto always sits on the boxes that have landed.
#pragma once

#include "common/Math.h"

struct FlightLookInput {
    Vec3 start;           // where the box stood, carried along with the tower root
    Vec3 place;           // its place in the tower (its record's position)
    Quat startRotation;   // its rotation when it was picked up
    Quat towerRotation;   // the tower root's rotation, the one it lands with
    float progress = 0;   // of the flight, 0 at the pick-up and 1 at the landing
    float duration = 0;   // of the whole flight, in seconds
    float spin = 0;       // the flight's signed spin; only its sign is used
    float side = 1;       // +1 to climb on the right of the tower, -1 on the left
    float halfWidth = 0.5f;  // half the box's own width
};

struct FlightLookPose {
    Vec3 position;
    Quat rotation;
};

// Half the width of the widest box a tower can hold (a box is widened at most two
// times, Box is one unit wide), plus room between it and a box rising beside it.
inline constexpr float kFlightTowerHalfWidth = 1.0f;
inline constexpr float kFlightClearance = 0.25f;
// The height of a box (Box is half a unit high).
inline constexpr float kFlightBoxHeight = 0.5f;
// The slide in onto the place takes the last this many seconds of the flight:
// quick, so the box has left the climb beside the tower before the next box on
// that side comes up to its height.
inline constexpr float kFlightSlideTime = 0.2f;

// The height of the box at this progress, when nothing holds it back.
float FlightLookHeight(const FlightLookInput& in);

// The drawn pose at `height` (FlightLookHeight, or lower while the box waits
// under the one before it); `column` is the tower's centre at that height (the
// place itself when the tower holds nothing below it).
FlightLookPose FlightLookAt(const FlightLookInput& in, float height, Vec3 column);

// The side of the tower a box picked up at `start` climbs on: the side it stood
// on, and for a box that stood in front of the middle, left or right by the
// parity of its place.
float FlightSide(Vec3 start, Vec3 towerCentre, int idx);
