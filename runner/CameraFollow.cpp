/*
 * Moves the camera in two smoothed stages. ResetCameraPosition turns the tower's box count into a
 * target height, distance and rotation by blending two neighbouring key frames; OnFixedStep then
 * eases the working offsets towards those targets and the camera towards the offsets. OnActivate
 * has to run first, since it saves the starting offsets that ResetDefaultCameraPos and BackmostZ
 * read.
 */
#include "runner/CameraFollow.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "tower/TowerController.h"

namespace {
// From this many boxes on the camera frames with the second pair of key frames.
constexpr int kSecondPairFromSize = 45;
constexpr int kTargetFrameRate = 60;
}  // namespace

const RecordInfo& KeyFrameCam::Info() {
    static const RecordInfo info = MakeRecord<KeyFrameCam>(
        "KeyFrameCam", {Field("CurrentHeight", &KeyFrameCam::CurrentHeight),
                        Field("CamPosForThisFrame", &KeyFrameCam::CamPosForThisFrame),
                        Field("CamRotationForThisFrame", &KeyFrameCam::CamRotationForThisFrame)});
    return info;
}

REGISTER_BEHAVIOUR(
    CameraFollow, Field("BoxNumber", &CameraFollow::BoxNumber),
    Field("FollowedObject", &CameraFollow::FollowedObject), Field("Yoffset", &CameraFollow::Yoffset),
    Field("Zoffset", &CameraFollow::Zoffset), Field("XDefaultoffset", &CameraFollow::XDefaultoffset),
    Field("enableFollow", &CameraFollow::enableFollow), Field("CameraFactor", &CameraFollow::CameraFactor),
    Field("newyoffset", &CameraFollow::newyoffset), Field("newzoffset", &CameraFollow::newzoffset),
    Field("OurTower", &CameraFollow::OurTower), Field("Smoothness", &CameraFollow::Smoothness),
    Field("RotationSmoothness", &CameraFollow::RotationSmoothness), Field("Xoffset", &CameraFollow::Xoffset),
    Field("XSmoothness", &CameraFollow::XSmoothness), Field("NewPos", &CameraFollow::NewPos),
    Field("NewRot", &CameraFollow::NewRot), Field("OurFrameReferences", &CameraFollow::OurFrameReferences));

// The size check comes first because the others index k[1] and k[2]; those two reject heights that
// would make a divisor in ResetCameraPosition zero.
REGISTER_VALIDATOR(CameraFollow, [](const Behaviour& b, std::vector<std::string>& problems) {
    const auto& k = static_cast<const CameraFollow&>(b).OurFrameReferences;
    if (k.size() < 3) {
        problems.push_back("OurFrameReferences needs at least three key frames; it has " +
                           std::to_string(k.size()));
    } else if (k[1].CurrentHeight == 0) {
        problems.push_back("OurFrameReferences[1].CurrentHeight must not be 0 (it divides the blend)");
    } else if (k[2].CurrentHeight == k[1].CurrentHeight) {
        problems.push_back("OurFrameReferences[2].CurrentHeight must differ from OurFrameReferences[1]'s");
    }
});

// Only the first activation saves the defaults: by a later one the offsets may have glided away
// from their starting values.
void CameraFollow::OnActivate() {
    if (_startedUp) return;
    _startedUp = true;
    Time().targetFrameRate = kTargetFrameRate;
    DefaultYoffset = Yoffset;
    DefaultZoffset = Zoffset;
    ResetCameraPosition();
}

void CameraFollow::ResetCameraPosition() {
    const auto& K = OurFrameReferences;
    if (K.size() < 3) return;
    TowerController* tower = OurTower ? OurTower->Get<TowerController>() : nullptr;
    const int n = tower ? tower->NumberOfBox() : 0;
    BoxNumber = static_cast<float>(n + 1);
    // With K[1] at 45 and K[2] at 95, 69 boxes give BoxNumber 70 and a factor of 25 / 50 = 0.5,
    // halfway between the two.
    if (n + 1 > kSecondPairFromSize) {
        CameraFactor = (BoxNumber - K[1].CurrentHeight) / (K[2].CurrentHeight - K[1].CurrentHeight);
        NewPos = Lerp(K[1].CamPosForThisFrame, K[2].CamPosForThisFrame, CameraFactor);
        NewRot = Nlerp(K[1].CamRotationForThisFrame, K[2].CamRotationForThisFrame, CameraFactor);
    } else {
        // Measured from zero, not from K[0]'s height: with K[1] at 20 an empty tower gives 1 / 20
        // = 0.05.
        CameraFactor = BoxNumber / K[1].CurrentHeight;
        NewPos = Lerp(K[0].CamPosForThisFrame, K[1].CamPosForThisFrame, CameraFactor);
        NewRot = Nlerp(K[0].CamRotationForThisFrame, K[1].CamRotationForThisFrame, CameraFactor);
    }
    newyoffset = NewPos.y;
    newzoffset = NewPos.z;
}

// NewRot stays as it is, so the camera keeps turning to the last key frame blend.
void CameraFollow::ResetDefaultCameraPos() {
    newyoffset = DefaultYoffset;
    newzoffset = DefaultZoffset;
}

float CameraFollow::BackmostZ() const {
    const float here = Object().Position().z;
    if (!FollowedObject) return here;
    // An offset behind the character is negative, so the minimum is the farthest back. With a
    // minimum of -12 and the character at z 100 the result is 88, or 85 if the camera still stands
    // there.
    float farthest = std::min({Zoffset, newzoffset, DefaultZoffset});
    for (const KeyFrameCam& k : OurFrameReferences) farthest = std::min(farthest, k.CamPosForThisFrame.z);
    return std::min(here, FollowedObject->Position().z + farthest);
}

void CameraFollow::OnFixedStep() {
    if (!enableFollow || !FollowedObject) return;
    SceneObject& cam = Object();
    const Vec3 c = cam.Position();
    const Vec3 p = FollowedObject->Position();
    float x = Lerp(c.x, p.x + XDefaultoffset, XSmoothness);
    // The band is centred on XDefaultoffset, not on the character, who can therefore run out to
    // the side of the picture.
    x = Clamp(x, XDefaultoffset - Xoffset, XDefaultoffset + Xoffset);
    const float y = Lerp(c.y, Yoffset, Smoothness);
    const float z = Lerp(c.z, p.z + Zoffset, Smoothness);
    cam.SetPosition(Vec3(x, y, z));
    cam.SetRotation(Nlerp(cam.Rotation(), NewRot, RotationSmoothness));
    if (Yoffset != newyoffset) {
        // At a fixed step of 0.02 s this closes 4% of the remaining gap per step; the camera uses
        // the new offsets from the next step on.
        const float glide = 2 * Time().fixedDeltaTime;
        Yoffset = Lerp(Yoffset, newyoffset, glide);
        Zoffset = Lerp(Zoffset, newzoffset, glide);
    }
}
