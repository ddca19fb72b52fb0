/*
 * Steers the running character from pointer drags and carries the level through its finish.
 * OnFrame only notes presses and releases; OnFixedStep turns the drag into a body velocity while
 * Global::GameStop is false. Touching the finish line sets GameStop and LevelEnded, which switches
 * OnFixedStep from steering to braking, and starts DoAfter, which works out the score multiplier
 * from the markers reached. When the character has stopped, OnFixedStep reports the finish line to
 * Global.
 */
#include "runner/PlayerController.h"

#include <cmath>
#include <string>
#include <vector>

#include "feedback/HeightAnimation.h"
#include "feedback/HeightTextAnim.h"
#include "level/Global.h"
#include "level/InstantiateHeights.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "tower/TowerController.h"

REGISTER_BEHAVIOUR(PlayerController, Field("smoothness", &PlayerController::smoothness),
                   Field("SensivityFactor", &PlayerController::SensivityFactor),
                   Field("Xspeed", &PlayerController::Xspeed), Field("Zspeed", &PlayerController::Zspeed),
                   Field("PlayerAnimator", &PlayerController::PlayerAnimator),
                   Field("MaxHeighReached", &PlayerController::MaxHeighReached),
                   Field("OurHeightReached", &PlayerController::OurHeightReached),
                   Field("isCollision", &PlayerController::isCollision),
                   Field("CollisionForce", &PlayerController::CollisionForce));

// The pointer mapping divides by the sensitivity: at 0 the first drag captures an
// infinite offset and the character can never be steered again.
REGISTER_VALIDATOR(PlayerController, [](const Behaviour& b, std::vector<std::string>& problems) {
    const float s = static_cast<const PlayerController&>(b).SensivityFactor;
    if (s == 0 || !std::isfinite(s))
        problems.push_back(
            "SensivityFactor must be a non-zero number (the pointer mapping divides by it); it is " +
            std::to_string(s));
});

// Without a character nothing ever runs: the level would idle until its time runs out.
REGISTER_SCENE_REQUIREMENT(Character, [](const Scene& scene, std::vector<std::string>& problems) {
    bool found = false;
    // The object's own active flag counts, so a switched-off character does not meet the
    // requirement.
    scene.ForEachObject([&](SceneObject& o) { found = found || (o.ActiveSelf() && o.Get<PlayerController>()); });
    if (!found) problems.push_back("the scene has no character (an active object with a PlayerController)");
});

namespace {
// The steering target never leaves the track's sideways range.
constexpr float kTargetLimit = 100.0f;
// Sideways speed, units per second, above which the character leans into the turn.
constexpr float kLeanSpeed = 5.0f;

TextLabel* LabelOf(SceneObject* o) {
    return o ? o->Get<TextLabel>() : nullptr;
}

// The label of a height marker or of the finish line: child 0 of its child 0.
TextLabel* MarkerLabel(SceneObject* o) {
    SceneObject* panel = o ? o->Child(0) : nullptr;
    return LabelOf(panel ? panel->Child(0) : nullptr);
}
}  // namespace

PhysicsBody* PlayerController::RB() {
    // Looked up on first use and again whenever the reference is empty; callers must still handle
    // null.
    if (!_rb) _rb = Object().Get<PhysicsBody>();
    return _rb.Get();
}

void PlayerController::OnCreate() {
    // The tower root has to be child 0 of the character. The member shares its name with the
    // class, which is why the class is written ::TowerController in these methods.
    TowerController = Object().Child(0);
    Camera* cam = Engine::Get().MainCamera();
    MyCam = cam;
}

void PlayerController::OnFrame() {
    const PointerState& pointer = Input().pointer;
    // Release is handled before press, so a frame that holds both ends with a new drag running.
    if (pointer.released) _drag = false;
    if (pointer.pressed) {
        // Zero marks the offset as not captured yet; the next steering step of the drag fills it
        // in.
        _inputOffset = 0;
        _drag = true;
    }
}

void PlayerController::SetAnimState(int value) {
    if (PlayerAnimator) PlayerAnimator->SetInteger("CharAnimStat", value);
}

void PlayerController::OnFixedStep() {
    PhysicsBody* body = RB();
    const float dt = Time().fixedDeltaTime;
    const float x = Object().Position().x;
    ::TowerController* tower = TowerController ? TowerController->Get<::TowerController>() : nullptr;
    const bool carrying = tower && tower->NumberOfBox() > 0;

    if (!Global::GameStop) {
        // After the first step the y and z parts of lastPosition are 0, so the length is just the
        // sideways distance. Moving from x = 1.0 to 0.8 in 0.02 s gives 10, and the next line
        // makes it -10, which selects animation state 3.
        Xspeed = Length(Vec3(x - lastPosition.x, -lastPosition.y, -lastPosition.z)) / dt;
        if (x < lastPosition.x) Xspeed = -Xspeed;
        lastPosition = Vec3(x, 0, 0);
        if (carrying) {
            if (Xspeed > kLeanSpeed)
                SetAnimState(2);
            else if (Xspeed < -kLeanSpeed)
                SetAnimState(3);
        }

        // Without a drag the target is the present position, which makes the sideways velocity 0.
        float target = x;
        if (!MyCam) MyCam = Engine::Get().MainCamera();
        if (_drag && MyCam) {
            // The character's own depth is used so that the pointer is projected to the distance
            // at which the character stands.
            const float depth = MyCam->WorldToLocal(Object().Position()).z;
            const float W = Engine::Get().screenSize.x;
            const float S = SensivityFactor;
            // S scales pointer travel. With S = 2 and W = 720 a pointer at 360 maps to 720 - 360 =
            // 360 and one at 460 to 560, so 100 pixels of drag count as 200.
            const float sx = Input().pointer.position.x * S - (S * W - W) / S;
            const float f = MyCam->ScreenToWorldPoint(Vec3(sx, 0, depth)).x;
            // Capturing the gap between character and pointer at the start of a drag keeps the
            // character from jumping to the finger; after that it follows the finger's movement.
            if (_inputOffset == 0) _inputOffset = x - f;
            // Covers a share of the remaining way per step: from x = 1 toward 3 with smoothness
            // 0.25 the target is 1.5.
            target = x + (f + _inputOffset - x) * Clamp01(smoothness);
        }
        // Holds the target before the range limit is applied.
        input = target;
        // A degenerate pointer or camera must not throw the character off the world.
        target = IsFinite(target) ? Clamp(target, -kTargetLimit, kTargetLimit) : x;
        // The velocity is chosen to arrive at the target in one fixed step: 0.5 units in 0.02 s
        // needs 25 units per second.
        if (body) body->SetVelocity(Vec3((target - x) / dt, 0, Zspeed));
    }

    if (LevelEnded) {
        // The cap at 1 stops a long step from driving Zspeed below zero. At 0.02 s the blend is
        // 0.06, so a speed of 10 becomes 9.4, then about 8.84, and drops to 1 or less after 38
        // steps.
        const float blend = std::min(1.0f, 3 * dt);
        Zspeed = Zspeed + (0 - Zspeed) * blend;
        if (body) body->SetVelocity(Vec3(0, 0, Zspeed));
        SetAnimState(carrying ? 4 : 0);
        if (Zspeed > 1) {
            if (PlayerAnimator) {
                const float rf = PlayerAnimator->GetFloat("RunFactor");
                PlayerAnimator->SetFloat("RunFactor", rf + (0 - rf) * blend);
            }
            return;
        }
        // The decay alone would only creep toward zero, so from speed 1 down the run is cut off
        // and the body made kinematic to stay where it is.
        Zspeed = 0;
        if (body) {
            body->SetVelocity(Vec3{});
            body->SetKinematic(true);
        }
        // Cleared so that the next fixed step does not enter this block and report the level a
        // second time.
        LevelEnded = false;
        if (Global* global = Global::Main()) global->LevelCompleted(FinishLine.Get());
    }
}

void PlayerController::OnCollisionBegin(const Collision& c) {
    // The rails at the road's edges only hold the character on the road. Where one
    // rail hands over to the next, the push against them can carry a share backward,
    // which the tower's game-over test would read as a crash.
    if (c.object && c.object->tag == kRailTag) return;
    // A later hit replaces the impulse of an earlier one.
    isCollision = true;
    CollisionForce = c.impulse;
}

void PlayerController::OnTriggerBegin(Collider& other) {
    // LevelEnded rejects further finish triggers while the character is still braking.
    if (other.Object().tag != "FinishLine" || LevelEnded) return;
    if (auto* own = Object().Get<Collider>()) own->SetEnabled(false);
    if (TowerController)
        if (auto* rootCollider = TowerController->Get<Collider>()) rootCollider->SetEnabled(false);
    LevelEnded = true;
    Log("PlayerArrivedToFinishLine");
    FinishLine = &other.Object();
    StartRoutine("DoAfter", DoAfter());
    PlayHaptic(HapticKind::Success);
    // Ends steering from the next fixed step; the braking block then sets the velocity alone.
    Global::GameStop = true;
    if (auto* tower = TowerController ? TowerController->Get<::TowerController>() : nullptr)
        tower->FreezeBoxes();
    if (auto* heights = FinishLine->Get<InstantiateHeights>()) heights->MoveBarier();
    Global* global = Global::Main();
    if (global) {
        if (global->EndGameCanvas) {
            global->EndGameCanvas->SetActive(true);
            // The score panel and the coin object move to the end canvas before InGameCanvas is
            // switched off, so they are not hidden along with it.
            SceneObject* panel = global->ScoreHandler ? global->ScoreHandler->Parent() : nullptr;
            if (panel) panel->SetParent(global->EndGameCanvas.Get(), true);
            if (global->CoinObj) global->CoinObj->SetParent(global->EndGameCanvas.Get(), true);
        }
        if (global->InGameCanvas) global->InGameCanvas->SetActive(false);
        if (global->LevelProgressionBar) global->LevelProgressionBar->SetActive(false);
    }
    // Runs at the touch of the line, ahead of the braking and of LevelCompleted.
    StoredProgress::AdvanceLevel(Settings());
}

Routine PlayerController::DoAfter() {
    // The labels start to fade 0.6 s after the touch, and the result appears 0.4 s later, once the
    // 0.3 s fade is over.
    co_await WaitSeconds{0.6f};
    SceneObject* finish = FinishLine.Get();
    if (!finish) co_return;
    const int n = finish->ChildCount();
    for (int i = n - 1; i >= InstantiateHeights::kFirstMarkerChild; --i)
        if (TextLabel* label = MarkerLabel(finish->Child(i))) Tween::Fade(*label, 0, 0.3f);
    if (TextLabel* own = MarkerLabel(finish)) Tween::Fade(*own, 0, 0.3f);
    co_await WaitSeconds{0.4f};

    // Fetched again because the finish line may have gone during the wait.
    finish = FinishLine.Get();
    if (!finish) co_return;
    Global* global = Global::Main();
    TextLabel* multiplier =
        global && global->ScoreHandler ? LabelOf(global->ScoreHandler->Child(1)) : nullptr;
    TextLabel* bestLabel = OurHeightReached ? LabelOf(OurHeightReached->Child(1)) : nullptr;
    HeightTextAnim* panel = OurHeightReached ? OurHeightReached->Get<HeightTextAnim>() : nullptr;
    StoredSettings& settings = Settings();
    // Reads the stored value when called, so it must come after a new best has been written.
    auto showBest = [&] {
        if (bestLabel)
            bestLabel->text = "BEST:" + std::to_string(settings.Read(StoredKeys::BestHeightReached, 0)) + "M";
    };

    // Goes from the last child down and stops at the first marker reached, so the highest index
    // wins.
    for (int i = n - 1; i >= InstantiateHeights::kFirstMarkerChild; --i) {
        SceneObject* child = finish->Child(i);
        auto* marker = child ? child->Get<HeightAnimation>() : nullptr;
        if (!marker || !marker->Reached) continue;
        // The multiplier follows from the child index: child 7 gives 5 * (7 - 3) = 20, and a
        // CurrentScore of 30 then makes TargetScore 600.
        MaxHeighReached = 5 * (i - 3);
        if (multiplier) multiplier->text = "SCORE X" + std::to_string(MaxHeighReached);
        Global::TargetScore = Global::CurrentScore * static_cast<float>(MaxHeighReached);
        // Equalling the best neither rewrites it nor turns the panel gold.
        if (settings.Read(StoredKeys::BestHeightReached, 0) < MaxHeighReached) {
            settings.Write(StoredKeys::BestHeightReached, MaxHeighReached);
            if (panel) panel->GoldenColor();
        }
        showBest();
        if (panel) panel->Anim(MaxHeighReached, 0.8f);
        co_return;
    }
    // Arrived at only when no marker was reached; TargetScore is left as it was.
    if (MaxHeighReached == 0) {
        if (multiplier) multiplier->text.clear();
        showBest();
        if (panel) panel->Anim(0, 0);
    }
}
