// The runner's figure: a stylised character built from primitives, posed from
// the animator's "CharAnimStat" and with a run cycle paced by "RunFactor".
//
// The figure stands on its object's origin, faces the object's +z and is about
// 1.8 units tall at scale 1. While carrying (states 2, 3, 4) its forearms are
// held level in front of the chest with the hands at about (±0.2, 1.33, 0.58)
// in the object's frame, which is where the bottom of the tower should sit.
//
// States: 0 idle or braking empty-handed, 1 run, 2 carry (leaning right, +x),
// 3 carry leaning left, 4 braking while carrying, 5 falling backward, 6 lying
// on the ground. Unknown values read as 0. A change of state blends over a
// short time so that the figure never snaps.
#pragma once

#include <array>

#include "common/Math.h"
#include "platform/Render.h"

enum class FigureColor : unsigned char { Skin, Shirt, Pants, Shoes, Hair, Eyes };
constexpr int kFigureColorCount = 6;

struct FigurePart {
    MeshPrimitive mesh = MeshPrimitive::Sphere;
    Vec3 position;  // in the figure's frame
    Quat rotation;
    Vec3 scale = Vec3::One();
    FigureColor color = FigureColor::Shirt;
};

constexpr int kFigurePartCount = 18;
using FigureParts = std::array<FigurePart, kFigurePartCount>;

// Joint angles in degrees and offsets in figure units. Blends are linear.
struct FigurePose {
    Vec3 rootOffset;
    float rootPitch = 0;   // + leans forward (toward +z)
    float rootRoll = 0;    // + leans right (toward +x)
    float spinePitch = 0;  // torso relative to the hips
    float headPitch = 0;
    float armForward[2] = {0, 0};  // 0 hanging, 90 pointing forward, 180 up; [0] left, [1] right
    float armOut[2] = {8, 8};      // spread sideways
    float elbow[2] = {10, 10};     // forearm bends further forward
    float legForward[2] = {0, 0};  // thigh swing; + forward
    float knee[2] = {0, 0};        // shin bends back
};

FigurePose Blend(const FigurePose& a, const FigurePose& b, float s);

// The pose of a state at a point of the run cycle (phase in cycles, any value)
// and of the idle breathing (time in seconds).
FigurePose PoseForState(int charAnimStat, float runPhase, float time);

// Builds the parts of a posed figure. Allocates nothing.
void BuildFigure(const FigurePose& pose, FigureParts& out);

// Time-dependent state of one figure: run phase and the blend between states.
class FigureAnimation {
public:
    // Advances by dt seconds of game time with the animator's current values.
    void Update(int charAnimStat, float runFactor, float dt);
    FigurePose CurrentPose() const;
    int State() const { return _state; }
    float RunPhase() const { return _phase; }
    // Stride cycles per second for each unit of RunFactor.
    static constexpr float kCyclesPerRunFactor = 0.9f;

private:
    int _state = -1;
    float _blend = 1;  // 0 at a state change, 1 once fully in the new state
    float _blendTime = 0.2f;
    float _phase = 0;
    float _time = 0;
    FigurePose _from;  // the pose held when the state changed
};
