/*
 * Animates a figure made of simple primitives. Update advances the clocks and starts a blend when
 * the state changes, CurrentPose mixes the pose left behind with the one PoseForState gives for
 * the new state, and BuildFigure turns such a pose of joint angles into placed parts standing on
 * the ground. Angles are in degrees, +z is the way the figure faces, and index 0 is the -x side.
 */
#include "render/CharacterFigure.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHipHeight = 0.9f;
constexpr float kThigh = 0.42f, kShin = 0.42f;
constexpr float kUpperArm = 0.3f, kForearm = 0.28f;
constexpr float kLimb = 0.13f;  // limb thickness

// Takes whole cycles rather than radians, so phases 0 and 1 give the same value.
float Wave(float cycles) {
    return std::sin(2.0f * kPi * cycles);
}

// A positive angle tips an upright part towards +z. Limbs hang downwards, so the same sign swings
// them back, which is why BuildFigure negates the forward angles.
Quat Pitch(float degrees) {
    return AngleAxis(degrees, Vec3::Right());
}
Quat Roll(float degreesTowardPlusX) {
    return AngleAxis(-degreesTowardPlusX, Vec3::Forward());
}

// The capsule mesh is 2 units high at scale 1, hence the half. Adding the thickness pushes the
// round caps past both joints so neighbouring limbs overlap: an upper arm 0.3 long and 0.13 thick
// gets scale 0.215, or 0.43 in all. The rotation is not derived from the end points, so its y axis
// must already lie along them.
FigurePart Limb(Vec3 from, Vec3 to, Quat rotation, float thickness, FigureColor c) {
    float length = Distance(from, to);
    return {MeshPrimitive::Capsule,
            (from + to) * 0.5f,
            rotation,
            {thickness, (length + thickness) * 0.5f, thickness},
            c};
}

// Half the vertical extent of a part, treating every primitive as the
// ellipsoid (or box) that bounds it.
float HalfHeight(const FigurePart& p) {
    Vec3 axes[3] = {p.rotation * Vec3::Right(), p.rotation * Vec3::Up(), p.rotation * Vec3::Forward()};
    float half[3] = {p.scale.x * 0.5f, p.scale.y * (p.mesh == MeshPrimitive::Capsule ? 1.0f : 0.5f),
                     p.scale.z * 0.5f};
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
        float e = half[i] * axes[i].y;
        // The extents of a tilted box add up, while those of an ellipsoid combine as the root of
        // the summed squares.
        sum += p.mesh == MeshPrimitive::Box ? std::fabs(e) : e * e;
    }
    return p.mesh == MeshPrimitive::Box ? sum : std::sqrt(sum);
}

void SetLegsRunning(FigurePose& p, float phase, float stride) {
    // At phase 0 the +x leg passes under the body, swinging forward, with its knee at 77 degrees;
    // at 0.25 it is furthest forward with the knee back at 12.
    float s = Wave(phase), c = std::cos(2.0f * kPi * phase);
    p.legForward[1] = stride * s;
    p.legForward[0] = -stride * s;
    // The leg swinging forward folds at the knee; the one on the ground stays nearly straight.
    p.knee[1] = 12 + 65 * std::max(0.0f, c);
    p.knee[0] = 12 + 65 * std::max(0.0f, -c);
    // The absolute value lifts the body twice per cycle, once for each leg's stride.
    p.rootOffset.y = 0.05f * std::fabs(s);
}

void SetArmsCarrying(FigurePose& p, float time) {
    // Forearms level in front of the chest, like a waiter's tray: the tower's
    // bottom box rests on the hands.
    for (int i = 0; i < 2; ++i) {
        // While running with the tower, root 4, spine -5, arm -80 and elbow -12 add up to -93, so
        // the forearm is about level; the wave adds a slight sway.
        p.armForward[i] = 80 + 1.5f * Wave(time * 0.7f);
        p.armOut[i] = -6;
        p.elbow[i] = 12;
    }
    p.spinePitch = -5;
    p.headPitch = -10;
}

}  // namespace

// Mixes the angles field by field, so a field added to FigurePose must be added here too or it
// falls back to its default in every blend.
FigurePose Blend(const FigurePose& a, const FigurePose& b, float s) {
    FigurePose r;
    r.rootOffset = Lerp(a.rootOffset, b.rootOffset, s);
    r.rootPitch = Lerp(a.rootPitch, b.rootPitch, s);
    r.rootRoll = Lerp(a.rootRoll, b.rootRoll, s);
    r.spinePitch = Lerp(a.spinePitch, b.spinePitch, s);
    r.headPitch = Lerp(a.headPitch, b.headPitch, s);
    for (int i = 0; i < 2; ++i) {
        r.armForward[i] = Lerp(a.armForward[i], b.armForward[i], s);
        r.armOut[i] = Lerp(a.armOut[i], b.armOut[i], s);
        r.elbow[i] = Lerp(a.elbow[i], b.elbow[i], s);
        r.legForward[i] = Lerp(a.legForward[i], b.legForward[i], s);
        r.knee[i] = Lerp(a.knee[i], b.knee[i], s);
    }
    return r;
}

// Depends only on its arguments: phase drives the legs and the arm swing, time the idle, carrying
// and flailing motion. An unknown state gets the standing pose.
FigurePose PoseForState(int state, float phase, float time) {
    FigurePose p;
    switch (state) {
        case 1: {  // run, arms swinging against the legs
            SetLegsRunning(p, phase, 38);
            float s = Wave(phase);
            // Opposite in sign to the leg on the same side: at phase 0.25 the +x leg is at 38 and
            // its arm at -28, while the other arm is at 40.
            p.armForward[1] = -34 * s + 6;
            p.armForward[0] = 34 * s + 6;
            p.elbow[0] = p.elbow[1] = 80;
            p.armOut[0] = p.armOut[1] = 10;
            p.rootPitch = 10;
            p.headPitch = -6;
            break;
        }
        case 2:
        case 3: {  // carry while running, leaning into the steer
            SetLegsRunning(p, phase, 30);
            SetArmsCarrying(p, time);
            // State 2 leans towards +x and state 3 towards -x.
            p.rootRoll = state == 2 ? 7.0f : -7.0f;
            p.rootPitch = 4;
            break;
        }
        case 4: {  // brake with the tower: feet planted, leaning back
            SetArmsCarrying(p, time);
            p.legForward[1] = 32;
            p.knee[1] = 8;
            p.legForward[0] = -16;
            p.knee[0] = 34;
            // The legs brace and the hips drop back, but the chest stays over
            // the feet so the hands keep holding the tower where it is.
            p.rootPitch = -9;
            // Cancels the root's -9 so the chest is upright. It replaces the -5 from
            // SetArmsCarrying, so it must come after that call.
            p.spinePitch = 9;
            break;
        }
        case 5: {  // knocked backward, arms thrown up
            // Added to one arm and taken from the other, so they flail in opposition.
            float flail = 14 * Wave(time * 2.5f);
            p.rootPitch = -52;
            p.legForward[0] = p.legForward[1] = 38;
            p.knee[0] = p.knee[1] = 22;
            p.armForward[0] = 150 + flail;
            p.armForward[1] = 150 - flail;
            p.armOut[0] = p.armOut[1] = 38;
            p.elbow[0] = p.elbow[1] = 12;
            p.headPitch = 22;
            break;
        }
        case 6: {  // flat on the back, limbs spread
            p.rootPitch = -90;
            p.legForward[0] = 6;
            p.legForward[1] = 12;
            p.knee[0] = p.knee[1] = 10;
            p.armForward[0] = p.armForward[1] = 25;
            p.armOut[0] = p.armOut[1] = 70;
            p.elbow[0] = p.elbow[1] = 20;
            break;
        }
        default: {  // idle, or braking empty-handed: standing, breathing
            p.rootOffset.y = 0.008f * Wave(time * 0.4f);
            p.armForward[0] = p.armForward[1] = 4;
            p.armOut[0] = p.armOut[1] = 9;
            p.elbow[0] = p.elbow[1] = 14;
            break;
        }
    }
    return p;
}

// Writes 18 parts in a fixed order: six for the body and head, six for the arms, six for the legs.
// The closing loops read all of out, so it must hold exactly that many.
void BuildFigure(const FigurePose& pose, FigureParts& out) {
    const Quat root = Normalize(Roll(pose.rootRoll) * Pitch(pose.rootPitch));
    const Quat spine = Normalize(root * Pitch(pose.spinePitch));
    // Turning the hip's position as well tips the whole figure about the point between its feet,
    // not about its waist.
    const Vec3 hip = root * Vec3{0, kHipHeight, 0};
    auto onSpine = [&](Vec3 local) { return hip + spine * local; };
    int n = 0;

    out[n++] = {MeshPrimitive::Sphere, hip, root, {0.36f, 0.26f, 0.26f}, FigureColor::Pants};
    out[n++] = {
        MeshPrimitive::Capsule, onSpine({0, 0.29f, 0}), spine, {0.4f, 0.26f, 0.27f}, FigureColor::Shirt};
    const Quat head = Normalize(spine * Pitch(pose.headPitch));
    const Vec3 headCentre = onSpine({0, 0.72f, 0});
    out[n++] = {MeshPrimitive::Sphere, headCentre, head, {0.4f, 0.42f, 0.4f}, FigureColor::Skin};
    out[n++] = {MeshPrimitive::Sphere,
                headCentre + head * Vec3{0, 0.06f, -0.035f},
                head,
                {0.43f, 0.4f, 0.42f},
                FigureColor::Hair};
    for (float side : {-1.0f, 1.0f})
        out[n++] = {MeshPrimitive::Sphere,
                    headCentre + head * Vec3{0.075f * side, -0.01f, 0.185f},
                    head,
                    {0.06f, 0.08f, 0.04f},
                    FigureColor::Eyes};

    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const Vec3 shoulder = onSpine({0.25f * side, 0.47f, 0});
        // Rotations chain from parent to child, so the arm follows the spine. The side factor
        // mirrors the outward angle, so a positive armOut moves either arm away from the body.
        const Quat upper =
            Normalize(spine * AngleAxis(pose.armOut[i] * side, Vec3::Forward()) * Pitch(-pose.armForward[i]));
        const Vec3 elbow = shoulder + upper * Vec3{0, -kUpperArm, 0};
        const Quat fore = Normalize(upper * Pitch(-pose.elbow[i]));
        const Vec3 hand = elbow + fore * Vec3{0, -kForearm, 0};
        out[n++] = Limb(shoulder, elbow, upper, kLimb, FigureColor::Shirt);
        out[n++] = Limb(elbow, hand, fore, kLimb * 0.9f, FigureColor::Skin);
        out[n++] = {MeshPrimitive::Sphere, hand, fore, {0.13f, 0.13f, 0.13f}, FigureColor::Skin};
    }

    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        // The legs hang from the root, not the spine, so bending the chest leaves them in place.
        const Vec3 hipJoint = root * Vec3{0.11f * side, kHipHeight, 0};
        const Quat thigh =
            Normalize(root * AngleAxis(3 * side, Vec3::Forward()) * Pitch(-pose.legForward[i]));
        const Vec3 knee = hipJoint + thigh * Vec3{0, -kThigh, 0};
        // Opposite in sign to the elbow: knees fold the shin backwards, elbows bring the forearm
        // forwards.
        const Quat shin = Normalize(thigh * Pitch(pose.knee[i]));
        const Vec3 ankle = knee + shin * Vec3{0, -kShin, 0};
        out[n++] = Limb(hipJoint, knee, thigh, kLimb * 1.25f, FigureColor::Pants);
        out[n++] = Limb(knee, ankle, shin, kLimb * 1.1f, FigureColor::Pants);
        out[n++] = {MeshPrimitive::Box,
                    ankle + shin * Vec3{0, -0.035f, 0.06f},
                    shin,
                    {0.14f, 0.09f, 0.28f},
                    FigureColor::Shoes};
    }

    // Stand on the ground: the lowest point of the figure rests on the origin,
    // lifted by the pose's own offset (the flight of a stride, breathing).
    float lowest = 1e9f;
    for (const FigurePart& p : out) lowest = std::min(lowest, p.position.y - HalfHeight(p));
    // With the lowest point at -0.02 and an offset of 0.05, everything rises by 0.07 and that
    // point ends at 0.05.
    const Vec3 shift = Vec3{pose.rootOffset.x, pose.rootOffset.y - lowest, pose.rootOffset.z};
    for (FigurePart& p : out) p.position += shift;
}

void FigureAnimation::Update(int state, float runFactor, float dt) {
    if (state < 0 || state > 6) state = 0;
    if (state != _state) {
        // Taken before _state and _blend change, because CurrentPose reads both; a change in
        // mid-blend then continues from the pose on show. The first update has no earlier pose, so
        // it starts from the new state's own.
        _from = _state < 0 ? PoseForState(state, _phase, _time) : CurrentPose();
        _state = state;
        _blend = 0;
        _blendTime = (state == 5 || state == 6) ? 0.35f : 0.2f;
    }
    _blend = std::min(1.0f, _blend + dt / _blendTime);
    _time += dt;
    // The stride keeps its pace through every state so that a change from
    // running to carrying does not restart the cycle.
    _phase += dt * std::max(0.0f, runFactor) * kCyclesPerRunFactor;
    // Keeps only the fraction, so 1.05 becomes 0.05, the same point in the cycle.
    _phase -= std::floor(_phase);
}

FigurePose FigureAnimation::CurrentPose() const {
    // The target is worked out afresh on each call, so it keeps moving during a blend while _from
    // stays frozen.
    FigurePose target = PoseForState(_state < 0 ? 0 : _state, _phase, _time);
    float s = _blend;
    // Starts fast and settles gently: halfway through the blend time the weight is already 0.75.
    s = 1 - (1 - s) * (1 - s);
    return Blend(_from, target, s);
}
