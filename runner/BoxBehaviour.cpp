#include "runner/BoxBehaviour.h"

#include <algorithm>
#include <cmath>

#include "fever/FeverController.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "runner/CameraFollow.h"
#include "runner/FlightLook.h"
#include "runner/PlayerController.h"
#include "tower/Box.h"
#include "tower/Interpolate.h"
#include "tower/Layers.h"
#include "tower/TowerController.h"

using CorvaneInterpolaters::Interpolate;

REGISTER_BEHAVIOUR(BoxBehaviour, Field("inTower", &BoxBehaviour::inTower));

namespace {
// Places this high and higher get the longest flight.
constexpr float kFlightHeightForFullLength = 25.0f;
// In the last tenth of a second the box stops spinning and turns to the tower's rotation.
constexpr float kSettleTime = 0.1f;
// A box leaving the tower keeps the run's pace and at most this much more
// (world units per second).
constexpr float kMaxFallOffSpeed = 8.0f;
// Of the run's pace a knocked-off box keeps this share: the runner outruns it
// by the rest, so a box falling from the top of a tall tower lands well behind.
constexpr float kKnockedOffPaceShare = 0.35f;
// A knocked-off box moves outward, away from the runner's column, at least this
// fast (world units per second).
constexpr float kKnockedOffSideways = 2.5f;
// A box leaning less than this far from the runner (world units) tips to the side
// its place in the chain gives, alternately left and right.
constexpr float kUprightLean = 0.2f;
// A box in the air is drawn at least this far above the top of the box under it
// on its side of the tower, and climbs back to its pace at most this fast after
// waiting there (world units per second).
constexpr float kFlightQueueRoom = 0.05f;
constexpr float kFlightCatchUp = 12.0f;
// A knocked-off box is switched off this far behind the camera's backmost plane:
// more than any box reaches from its centre (a widened box is 2 x 0.5 x 1).
constexpr float kLeftBehindMargin = 4.0f;

FeverController* Fever() {
    Global* g = Global::Main();
    return (g && g->FeverText) ? g->FeverText->Get<FeverController>() : nullptr;
}
}  // namespace

PhysicsBody* BoxBehaviour::RBody() {
    if (!_rigidbody) _rigidbody = Object().Get<PhysicsBody>();
    return _rigidbody.Get();
}

void BoxBehaviour::OnCreate() {
    if (!Object().Get<ShownPose>()) Object().Add<ShownPose>();
    // About half of the boxes are widened; the loose-box marker keeps its world width.
    const float r = Rand().Range(0.0f, 2.0f);
    if (r >= 1) {
        Vec3 s = Object().LocalScale();
        Object().SetLocalScale(Vec3(s.x * r, s.y, s.z));
        if (SceneObject* marker = Object().Child(2)) {
            Vec3 m = marker->LocalScale();
            marker->SetLocalScale(Vec3(m.x / r, m.y, m.z));
        }
    }
}

void BoxBehaviour::AddToTower(std::shared_ptr<Box> b, TowerController& t) {
    box = std::move(b);
    inTower = true;
    tower = &t;
    if (PhysicsBody* body = RBody()) {
        body->SetKinematic(false);
        body->SetUseGravity(false);
        body->SetDrag(0);
    }
    const float h = box->position.y;
    Object().SetLayer(Layers::OnTower);
    startPosition = t.Object().InverseTransformPoint(Object().Position());
    randomRotationSpeed = Rand().Range(40.0f, 60.0f);
    if (Rand().Range(0, 10) >= 6) randomRotationSpeed = -randomRotationSpeed;
    randomRotationSpeed *= h;
    const float x = 0.2f + 0.8f * std::min(1.0f, h / kFlightHeightForFullLength);
    duration = 2 * Interpolate::ISmoothStop2(x);
    SetTimer(duration);
    if (SceneObject* marker = Object().Child(2)) Destroy(marker);
    _flightSide = FlightSide(Object().Position(), t.Object().Position() + t.towerOffset, box->idx);
    _shownHeight = Object().Position().y;
}

void BoxBehaviour::OnFrame() {
    if (_knockedOff) {
        LeaveBehind();
        return;
    }
    if (stopupdating || !box || box->idx == -1) return;
    TowerController* t = tower.Get();
    if (_timer > 0) {
        if (!t) return;
        SetTimer(_timer - Time().deltaTime);
        const float progress = 1 - _timer / duration;
        const float lift = 3 * Interpolate::IArch(Interpolate::ISmoothStart3(progress));
        SceneObject& root = t->Object();
        const Vec3 from = root.TransformPoint(startPosition);
        const Vec3 to = box->position + Vec3(0, lift, 0);
        const Vec3 p = from + (to - from) * Clamp01(progress);
        Object().SetPosition(p);
        Object().SetRotation(startRotation);

        // Swing about the tower box at the flying box's height, else the root.
        Vec3 pivot = root.Position();
        if (t->NumberOfBox() >= 1) {
            const float k = std::floor((p.y - t->boxes[0]->position.y) / t->boxOffset.y);
            // A flat boxOffset gives no finite index: keep the root as pivot.
            if (k >= 1 && k < static_cast<float>(t->NumberOfBox()))
                pivot = t->boxes[static_cast<int>(k)]->position;
        }
        if (_timer > kSettleTime)
            Object().RotateAround(pivot, Vec3::Up(), progress * randomRotationSpeed);
        else
            Object().SetRotation(Nlerp(Object().Rotation(), root.Rotation(), progress));
        ShowFlight(*t, from, Clamp01(progress));
        return;
    }

    if (ShownPose* shown = Object().Get<ShownPose>()) shown->shown = false;
    box->update = true;
    if (TriggerAnimation) return;
    TriggerAnimation = true;
    stopupdating = true;
    TriggerAnimationCo();
    StartRoutine("StartUpdateZerror", StartUpdateZerror());
    PlayHaptic(HapticKind::HeavyImpact);
    PlaySound(SoundCue::BoxLanded);
}

void BoxBehaviour::ShowFlight(TowerController& t, Vec3 from, float progress) {
    ShownPose* shown = Object().Get<ShownPose>();
    if (!shown) return;
    FlightLookInput in;
    in.start = from;
    in.place = box->position;
    in.startRotation = startRotation;
    in.towerRotation = t.Object().Rotation();
    in.progress = progress;
    in.duration = duration;
    in.spin = randomRotationSpeed;
    in.side = _flightSide;
    in.halfWidth = 0.5f * std::fabs(Object().LossyScale().x);
    float height = FlightLookHeight(in);
    // Under the box before it on its side while that one is still in the air.
    for (int j = std::min(box->idx, t.NumberOfBox()) - 1; j >= 0; --j) {
        PhysicsBody* body = t.boxes[j]->obj.Get();
        const BoxBehaviour* lead = body ? body->Object().Get<BoxBehaviour>() : nullptr;
        const ShownPose* leadShown = lead ? lead->Object().Get<ShownPose>() : nullptr;
        if (!leadShown || !leadShown->shown) break;  // it and all below it have landed
        if (lead->_flightSide != _flightSide) continue;
        const float gap = kFlightBoxHeight * 0.5f *
                              (std::fabs(lead->Object().LossyScale().y) + std::fabs(Object().LossyScale().y)) +
                          kFlightQueueRoom;
        height = std::min(height, leadShown->position.y - gap);
        break;
    }
    // A box let go climbs back to its pace, not in one jump; it lands on its place.
    height = std::min(height, _shownHeight + kFlightCatchUp * Time().deltaTime);
    if (progress >= 1) height = box->position.y;
    _shownHeight = height;
    // The tower's centre at that height: between the two boxes below its place
    // that bracket it, where they are drawn (a landed box where its object is,
    // which trails its record while the runner steps sideways; one still in
    // the air at its place).
    Vec3 column = box->position;
    const int below = std::min(box->idx, t.NumberOfBox());
    if (below >= 1) {
        auto drawnAt = [&t](int i) {
            const Box& r = *t.boxes[i];
            PhysicsBody* body = r.obj.Get();
            if (!body) return r.position;
            const ShownPose* s = body->Object().Get<ShownPose>();
            return s && s->shown ? r.position : body->Object().Position();
        };
        const float y0 = drawnAt(0).y;
        const float step = t.boxOffset.y;
        float k = step > 0 ? (height - y0) / step : 0.0f;
        k = std::clamp(k, 0.0f, static_cast<float>(below - 1));
        const int i = static_cast<int>(k);
        const Vec3 a = drawnAt(i);
        const Vec3 b = i + 1 < below ? drawnAt(i + 1) : a;
        column = a + (b - a) * (k - static_cast<float>(i));
    }
    const FlightLookPose pose = FlightLookAt(in, height, column);
    shown->shown = true;
    shown->position = pose.position;
    shown->rotation = pose.rotation;
}

void BoxBehaviour::TriggerAnimationCo() {
    if (FeverController* fever = Fever()) fever->IncrementFever();
    if (SceneObject* sprite = Object().Child(1)) {
        Tween::Scale(*sprite, Vec3(0.65f, 0.65f, 0.65f), 0.3f);
        if (auto* s = sprite->Get<Sprite>()) Tween::Fade(*s, 0, 0.5f);
    }
}

Routine BoxBehaviour::StartUpdateZerror() {
    co_await WaitSeconds{0.3f};
    if (box) box->updateZError = true;
}

void LimitFallOffSpeed(PhysicsBody& body, float runSpeed) {
    // The pace is the run forward; the character's sideways steps are jumps of
    // the finger, not a speed a falling box would keep.
    const Vec3 pace(0, 0, runSpeed);
    const Vec3 push = body.Velocity() - pace;
    const float s = Length(push);
    if (s > kMaxFallOffSpeed) body.SetVelocity(pace + push * (kMaxFallOffSpeed / s));
}

void KnockOffSpeed(PhysicsBody& body, float runSpeed, float side) {
    LimitFallOffSpeed(body, runSpeed);
    const Vec3 pace(0, 0, runSpeed);
    Vec3 push = body.Velocity() - pace;
    push.x = side * std::max(std::fabs(push.x), kKnockedOffSideways);
    body.SetVelocity(pace * kKnockedOffPaceShare + push);
}

void BoxBehaviour::RemoveFromTower() {
    if (FeverController* fever = Fever()) fever->ResetFever();
    inTower = false;
    if (PhysicsBody* body = RBody()) {
        body->SetKinematic(false);
        body->SetUseGravity(true);
        TowerController* t = tower.Get();
        PlayerController* pc = t ? t->Controller() : nullptr;
        float side = (box && box->idx % 2 == 1) ? -1.0f : 1.0f;
        if (pc) {
            const float lean = Object().Position().x - pc->Object().Position().x;
            if (std::fabs(lean) >= kUprightLean) side = lean < 0 ? -1.0f : 1.0f;
        }
        KnockOffSpeed(*body, pc ? pc->Zspeed : 0.0f, side);
    }
    // It falls from where the game has it, drawn there too.
    if (ShownPose* shown = Object().Get<ShownPose>()) shown->shown = false;
    Object().SetLayer(Layers::Default);
    if (auto* collider = Object().Get<Collider>()) collider->ClearMaterial();
    _knockedOff = true;
}

void BoxBehaviour::LeaveBehind() {
    Camera* cam = Engine::Get().MainCamera();
    const CameraFollow* follow = cam ? cam->Object().Get<CameraFollow>() : nullptr;
    if (!follow) return;
    if (Object().Position().z + kLeftBehindMargin < follow->BackmostZ()) Object().SetActive(false);
}
