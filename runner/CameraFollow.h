// CameraFollow: the main camera's follow. Every fixed step it keeps the camera
// behind the character: sideways within a band fixed in the world, at a set
// height and a set distance along z. Height, distance and rotation come from
// key frames per tower size (OurFrameReferences); ResetCameraPosition picks new
// targets whenever the tower gains or loses a box and the camera glides there.
//
// The scene must give at least three key frames, K[1].CurrentHeight non-zero
// and K[2].CurrentHeight different from it.
#pragma once

#include <vector>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Registry.h"

class SceneObject;

// One camera placement for a tower size.
struct KeyFrameCam {
    float CurrentHeight = 0;           // tower size (boxes + 1); not read for key frame 0
    Vec3 CamPosForThisFrame{0, 0, 0};  // y: camera height; z: offset along z from the character
    Quat CamRotationForThisFrame = Quat::Identity();

    static const RecordInfo& Info();
};

class CameraFollow final : public BehaviourOf<CameraFollow> {
public:
    static constexpr const char* kClassName = "CameraFollow";
    using KeyFrameCam = ::KeyFrameCam;

    float BoxNumber = 0;
    Ref<SceneObject> FollowedObject;
    float Yoffset = 0;
    float Zoffset = 0;
    float XDefaultoffset = 0;
    bool enableFollow = true;
    float CameraFactor = 0;
    float newyoffset = 0;
    float newzoffset = 0;
    Ref<SceneObject> OurTower;
    float Smoothness = 0;
    float RotationSmoothness = 0;
    float Xoffset = 0;
    float XSmoothness = 0;
    Vec3 NewPos{0, 0, 0};
    Quat NewRot = Quat::Identity();
    std::vector<KeyFrameCam> OurFrameReferences;

    // Picks the targets for the tower's current size.
    void ResetCameraPosition();
    // Glides back to the height and distance the camera started with.
    void ResetDefaultCameraPos();
    // The least z the camera can still come back to: where it stands now, or the
    // followed character's z at the farthest distance any key frame (or the start)
    // holds it behind. The camera only glides back as the tower grows, never past
    // that, and the character never runs backwards; anything wholly behind this
    // plane has left the picture for good (the view looks forward and down, never
    // as far round as sideways).
    float BackmostZ() const;

    void OnActivate() override;
    void OnFixedStep() override;

private:
    float DefaultYoffset = 0;
    float DefaultZoffset = 0;
    bool _startedUp = false;
};
