/*
 * Simulates a swaying stack of boxes around one invisible top point. Each fixed step handles a
 * reported impact first, then moves the top point with wind and a spring, solves the boxes from
 * the bottom up, and drops the upper part when a box becomes too unstable. Trigger contacts append
 * boxes to the same list, and the frame callback reads it to award score and line the character up
 * with the bottom box. Global::GameStop is the shared switch: once GameOver sets it, both the step
 * and the frame work stop, and physics takes over the boxes.
 */
#include "tower/TowerController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "feedback/TapToContinueBehaviour.h"
#include "fever/FeverController.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "runner/BoxBehaviour.h"
#include "runner/CameraFollow.h"
#include "runner/PlayerController.h"
#include "tower/Layers.h"
#include "tower/Noise.h"

REGISTER_BEHAVIOUR(
    TowerController, Field("FeverEnabled", &TowerController::FeverEnabled),
    Field("StableColor", &TowerController::StableColor),
    Field("InstableColor", &TowerController::InstableColor),
    Field("FeverColor", &TowerController::FeverColor), Field("score", &TowerController::score),
    Field("scoreText", &TowerController::scoreText), Field("FeverTextMat", &TowerController::FeverTextMat),
    Field("character", &TowerController::character), Field("firstRefBox", &TowerController::firstRefBox),
    Field("SecondRefBox", &TowerController::SecondRefBox), Field("boxOffset", &TowerController::boxOffset),
    Field("towerOffset", &TowerController::towerOffset), Field("topDrag", &TowerController::topDrag),
    Field("topForceScale", &TowerController::topForceScale),
    Field("topWindScale", &TowerController::topWindScale),
    Field("topWindSpeed", &TowerController::topWindSpeed),
    Field("topBalanceLoss", &TowerController::topBalanceLoss), Field("drag", &TowerController::drag),
    Field("forceScale", &TowerController::forceScale), Field("zSway", &TowerController::zSway),
    Field("stiffness", &TowerController::stiffness), Field("wobble", &TowerController::wobble),
    Field("difficultyWindScale", &TowerController::difficultyWindScale),
    Field("difficultyWindSpeed", &TowerController::difficultyWindSpeed),
    Field("BreakDistanceZ", &TowerController::BreakDistanceZ),
    Field("breakAngles", &TowerController::breakAngles),
    Field("debugDrawBreakAngles", &TowerController::debugDrawBreakAngles),
    Field("debugBoxPrefab", &TowerController::debugBoxPrefab),
    Field("topPosition", &TowerController::topPosition), Field("topVel", &TowerController::topVel));

// ValidateTuning returns at its first fault, so a scene with several bad values reports them one
// at a time. BreakDistanceZ defaults to 0, so a tower that never sets it is reported here.
REGISTER_VALIDATOR(TowerController, [](const Behaviour& b, std::vector<std::string>& problems) {
    std::string problem = static_cast<const TowerController&>(b).ValidateTuning();
    if (!problem.empty()) problems.push_back(std::move(problem));
});

namespace {
// The break curve holds its end value after the last key, so checking every
// index up to there covers every index a tower can reach; the cap only bounds
// the work for a curve whose last key lies absurdly far out.
constexpr int kLastCheckedIndex = 100000;

Global* MainGlobal() {
    return Global::Main();
}

// Null when there is no main camera or it has no CameraFollow, so callers test the result before
// using it.
CameraFollow* MainCameraFollow() {
    Camera* cam = Engine::Get().MainCamera();
    return cam ? cam->Object().Get<CameraFollow>() : nullptr;
}

FeverController* Fever(Global* g) {
    return (g && g->FeverText) ? g->FeverText->Get<FeverController>() : nullptr;
}

// The longest component "%.7f" can print for a float: a sign, the 39 digits
// of FLT_MAX, the point and seven decimals (non-finite values print shorter).
constexpr size_t kMaxComponentText = 1 + 39 + 1 + 7;
// "(x, y, z)" with every component at its longest, and snprintf's terminator.
constexpr size_t kCollisionLineSize = 1 + 3 * kMaxComponentText + 2 * 2 + 1 + 1;

// The log pattern "0.0000000", without a sign on a value that rounds to zero.
// Writes at most size - 1 characters and returns how many it wrote.
size_t FormatComponent(char* out, size_t size, float v) {
    const int printed = std::snprintf(out, size, "%.7f", static_cast<double>(v));
    if (printed <= 0 || size == 0) return 0;
    size_t n = std::min(static_cast<size_t>(printed), size - 1);
    // A small negative such as -0.00000001 prints as "-0.0000000"; when only zeros and the point
    // follow the sign, the text moves one place left. The shift also carries the terminator along,
    // and "-inf" keeps its sign.
    if (out[0] == '-') {
        bool zero = true;
        for (size_t i = 1; i < n; ++i)
            if (out[i] != '0' && out[i] != '.') zero = false;
        if (zero) {
            for (size_t i = 0; i < n; ++i) out[i] = out[i + 1];
            --n;
        }
    }
    return n;
}
}  // namespace

TowerController::TowerController() {
    // By default the bottom box may lean 15 degrees, and the limit has tightened to 1 degree by
    // index 50, so higher boxes break sooner.
    breakAngles = AngleCurve({{0.0f, 15.0f, 0.0f, 0.0f}, {50.0f, 1.0f, 0.0f, 0.0f}});
}

std::string TowerController::ValidateTuning() const {
    // Written as !(x > 0) rather than x <= 0 so that a NaN, which fails every comparison, is
    // refused too.
    if (!(BreakDistanceZ > 0))
        return "BreakDistanceZ must be positive (it divides the depth error of every box); it is " +
               std::to_string(BreakDistanceZ);
    if (!(topBalanceLoss > 0))
        return "topBalanceLoss must be positive (it divides the top point's lean); it is " +
               std::to_string(topBalanceLoss);
    if (breakAngles.keys.empty()) return "breakAngles has no keys; every box needs a positive break angle";
    float lastTime = breakAngles.keys.back().time;
    // The clamp comes before the cast because converting a float beyond the int range is
    // undefined. With the default curve the last key is at 50, so kMaxTowerBoxes wins and indices
    // 0 to 150 are checked.
    int last = std::isfinite(lastTime) ? static_cast<int>(std::ceil(std::clamp(lastTime, 0.0f, 1e9f))) : 0;
    last = std::clamp(std::max(last, kMaxTowerBoxes), 0, kLastCheckedIndex);
    for (int i = 0; i <= last; ++i) {
        float a = breakAngles.Evaluate(static_cast<float>(i));
        if (!(a > 0))
            return "breakAngles must be positive at every box index (it divides the lean); at index " +
                   std::to_string(i) + " it is " + std::to_string(a);
    }
    return {};
}

// Only a found controller is cached; while the parent is missing or has no PlayerController, each
// call looks again, and callers must handle null.
PlayerController* TowerController::Controller() {
    if (!_controller) {
        SceneObject* parent = Object().Parent();
        _controller = parent ? parent->Get<PlayerController>() : nullptr;
    }
    return _controller.Get();
}

void TowerController::OnCreate() {
    // The reference boxes are measured before they are destroyed: their gap becomes the spacing
    // between boxes and the first one's local position becomes the tower's foot. If either is
    // missing, both offsets keep the values they already had.
    if (firstRefBox && SecondRefBox) {
        boxOffset = SecondRefBox->Position() - firstRefBox->Position();
        towerOffset = firstRefBox->LocalPosition();
    }
    if (firstRefBox) Destroy(firstRefBox.Get());
    if (SecondRefBox) Destroy(SecondRefBox.Get());
    boxes.clear();
    // Pick-ups then never reallocate the list during play.
    boxes.reserve(kMaxTowerBoxes);
}

void TowerController::OnFixedStep() {
    // This runs before the solve so that an impact that ends the run sets GameStop in time to skip
    // TowerStep in the same step. The empty check matters as well: TowerStep divides by the box
    // count and reads boxes[0].
    CollisionCheck();
    if (Global::GameStop || boxes.empty()) return;
    TowerStep();
}

// topVel is a distance per step, added to topPosition without dt, so drag and spring strength act
// once per fixed step and the sway's feel changes with the step rate.
void TowerController::TowerStep() {
    PlayerController* pc = Controller();
    PhysicsBody* characterBody = pc ? pc->RB() : nullptr;
    const float cx = characterBody ? characterBody->Velocity().x : 0.0f;
    const float dt = Time().fixedDeltaTime;
    const float T = static_cast<float>(Time().gameTime);
    const int n = NumberOfBox();
    const float nf = static_cast<float>(n);
    const Vec3 root = Object().Position();
    const Vec3 base = root + towerOffset;
    const Vec3 restTop = base + boxOffset * (nf - 1);

    // Top wind: silent near zero noise, growing with the tower.
    const float w = Corvane::Noise::Perlin1D(T * topWindSpeed, 0.1f);
    // The wind is exactly zero while |2w| is below 0.25 / 1.66, about 0.15, and g stops growing
    // once |2w| passes about 0.75. The factor nf / 5 makes ten boxes feel twice the wind of five.
    const float g = Clamp(std::fabs(2 * w * 1.66f), 0.25f, 1.25f);
    const Vec3 topWind = Vec3::Left() * (2 * w * (g - 0.25f) * (topWindScale / 10) * (nf / 5));
    _topWind = topWind;

    topVel = topVel - topVel * (topDrag / 10);
    const Vec3 lean = Normalize(topPosition - root);
    // b is the remaining balance: 1 when upright, falling with the lean but never below 0.2, so
    // some pull back always remains. With topBalanceLoss at 0.5, a dot product of 0.75 gives 1 -
    // 0.25 / 0.5 = 0.5.
    const float b = std::max(0.2f, 1 - Clamp01((1 - Dot(Vec3::Up(), lean)) / topBalanceLoss));
    // Velocity counts more in a taller tower: m is 0 for one box, 0.4 for three and 1 from six
    // boxes on.
    const float m = std::min(1.0f, (nf - 1) / 5);
    topPosition.y = topPosition.y + (restTop.y - (topPosition.y + topVel.y * m));
    // One box gets k = 1, a full pull to rest in each step. At six boxes the weight reaches 1 and
    // k is b * topForceScale / 6, or 0.0125 at full balance with the default scale, so the tower
    // returns slowly.
    const float k = Lerp(1.0f, b * topForceScale / nf, (nf - 1) / 5);
    const Vec3 tv = topVel;
    topVel.x += topWind.x * dt + (restTop.x - (topPosition.x + tv.x * m)) * k;
    topVel.y += topWind.y * dt;
    topVel.z += topWind.z * dt + (restTop.z - (topPosition.z + tv.z * m)) * k;
    topPosition.x += topVel.x;
    topPosition.y += topVel.y;
    topPosition.z = restTop.z;
    if (!IsFinite(topPosition) || !IsFinite(topVel)) {
        // A spring tuned past its stable range: start the top point afresh
        // rather than let the spine carry infinities into every box.
        topPosition = restTop;
        topVel = Vec3{};
    }

    DebugLines& lines = Debug();
    if (lines.enabled) {
        const Color c = Lerp(Color::Red(), Color::Green(), b);
        lines.Draw(topPosition, topPosition + topWind * 10, Color::Blue());
        lines.Draw(topPosition - Vec3::Up() * 0.33f, topPosition + Vec3::Up() * 0.33f, c);
        lines.Draw(topPosition - Vec3::Right() * 0.33f, topPosition + Vec3::Right() * 0.33f, c);
        lines.Draw(topPosition - Vec3::Forward() * 0.33f, topPosition + Vec3::Forward() * 0.33f, c);
        lines.Draw(topPosition, root, c);
    }

    Box::ConfigureBoxes(*this);

    const Vec3 characterDrift{cx * dt, 0, 0};
    Box::Start next = boxes[0]->StepStart();  // each box's start is taken one box ahead
    // The count is read again on every pass because BreakAbove shortens the list: a break at index
    // 4 of 9 leaves 4 boxes, and the loop ends there.
    for (int i = 0; i < NumberOfBox(); ++i) {
        Box& B = *boxes[i];
        const Box::Start start = next;
        if (i + 1 < NumberOfBox()) next = boxes[i + 1]->StepStart();
        const Vec3 down = i >= 1 ? boxes[i - 1]->position : base - boxOffset;
        const Vec3 up = i + 1 < NumberOfBox() ? boxes[i + 1]->position : B.position + boxOffset;
        // Height divided by 10 is the second noise coordinate, so neighbouring boxes feel similar
        // gusts while distant ones differ.
        const float u = Corvane::Noise::Perlin2D(Vec2(T * difficultyWindSpeed, B.position.y / 10), 1.0f);
        const Vec3 wind = (Vec3::Left() * u - characterDrift) * difficultyWindScale;
        // The turn needs nothing of this box's own step, so it goes first and
        // runs alongside the step rather than after it.
        B.SetRot(start.body, up, down);
        B.SetPos(start, down + boxOffset, wind);
        B.FeverEnabledbox = FeverEnabled;
        if (Material* mat = B.Mat())
            mat->color = FeverEnabled ? FeverColor : Lerp(StableColor, InstableColor, B.instability);

        if (B.update && B.updateZError && B.instability > 1) {
            // The top drops along its lean to the broken box and is nudged back over the base.
            const Vec3 dir = Normalize(topPosition - base);
            // The top point moves to the broken box's distance from base: if that box is 3 units
            // away, the point ends 3 units out along the old lean. The normalised x difference
            // supplies only a direction, so the nudge is 0.1 whatever the distance.
            const float L = Length(base - B.position);
            topPosition = base + dir * L;
            topVel += Normalize(Vec3(base.x - topPosition.x, 0, 0)) * 0.1f;
            // The bottom box is never broken off, so a tower that has boxes keeps at least one.
            if (i != 0) BreakAbove(i);
            UpdateScore();
        }
    }
}

// Removes box i as well as everything above it, from the top down, so each pop_back takes exactly
// the box just handled and the indices below stay valid. Breaking at 4 of 9 removes five boxes and
// costs 25 points; the caller refreshes the score text.
void TowerController::BreakAbove(int i) {
    PlayHaptic(HapticKind::Warning);
    PlaySound(SoundCue::BoxesBrokeOff, NumberOfBox() - i);
    Global* global = MainGlobal();
    if (global) global->animatewarning();
    CameraFollow* cam = MainCameraFollow();
    for (int j = NumberOfBox() - 1; j >= i; --j) {
        Box& rec = *boxes[j];
        if (PhysicsBody* body = rec.obj.Get())
            if (auto* bb = body->Object().Get<BoxBehaviour>()) bb->RemoveFromTower();
        // Must come before pop_back, which may release the last owner of the record and leave rec
        // dangling. The -1 tells other holders of the record that it has no place in the tower.
        rec.idx = -1;
        boxes.pop_back();  // j is always the top
        if (cam) cam->ResetCameraPosition();
        if (global) global->ResetNumber();
        score -= 5;
    }
}

void TowerController::UpdateScore() {
    if (!scoreText) return;
    // The longest text, "- -2147483648 -", needs 16 characters with its terminator, so no score is
    // cut off.
    char buf[32];
    std::snprintf(buf, sizeof buf, "- %d -", score);
    scoreText->text.assign(buf);
}

void TowerController::OnTriggerBegin(Collider& other) {
    SceneObject& o = other.Object();
    auto* bb = o.Get<BoxBehaviour>();
    // The layer test keeps out boxes knocked off earlier, since those sit on Layers::Default, and
    // inTower keeps a box from being added twice.
    if (!bb || bb->inTower || o.Layer() != Layers::OffTower) return;
    Global* global = MainGlobal();
    if (boxes.empty()) {
        if (global && global->PlayerAnimator) global->PlayerAnimator->SetInteger("CharAnimStat", 2);
        Log("DoneAnim");
    }
    const int n = NumberOfBox();
    const Vec3 p = Object().Position() + towerOffset + boxOffset * static_cast<float>(n);
    // The index n equals the list size before the push, which keeps boxes[i]->idx == i. The first
    // box lands on root + towerOffset, the fourth three offsets further.
    auto record = std::make_shared<Box>(p, o, n);
    // Starting with the velocity of the box below lets the new top join the sway already under way
    // instead of starting from rest.
    if (n > 0) record->vel = boxes[n - 1]->vel;
    bb->AddToTower(record, *this);
    other.SetTrigger(false);
    boxes.push_back(std::move(record));
    PlaySound(SoundCue::BoxPickedUp, NumberOfBox());
    if (global) global->ResetNumber();
    if (CameraFollow* cam = MainCameraFollow()) cam->ResetCameraPosition();
}

void TowerController::CollisionCheck() {
    PlayerController* pc = Controller();
    if (!pc || !pc->isCollision) return;
    // Clearing the flag handles each reported impact once; otherwise the same one would be logged
    // again every step.
    pc->isCollision = false;
    // Sized for the longest line any three floats make, so no impulse can overrun it.
    char line[kCollisionLineSize];
    size_t len = 0;
    line[len++] = '(';
    for (int c = 0; c < 3; ++c) {
        const float v =
            c == 0 ? pc->CollisionForce.x : (c == 1 ? pc->CollisionForce.y : pc->CollisionForce.z);
        len += FormatComponent(line + len, std::min(kMaxComponentText + 1, sizeof line - len), v);
        if (c < 2) {
            line[len++] = ',';
            line[len++] = ' ';
        }
    }
    line[len++] = ')';
    // The explicit length makes a terminator unnecessary. A typical line reads (0.0000000,
    // -1.5000000, -4.2500000).
    Log(std::string_view(line, len));
    // Only a z component below -4 ends the run; exactly -4, or a hit along another axis, is just
    // logged.
    if (pc->CollisionForce.z < -4) GameOver();
}

void TowerController::GameOver() {
    PlayHaptic(HapticKind::Failure);
    PlaySound(SoundCue::RunEndingHit);
    Global::GameStop = true;
    PlayerController* pc = Controller();
    if (pc && pc->PlayerAnimator) pc->PlayerAnimator->SetInteger("CharAnimStat", 5);
    if (PhysicsBody* rb = pc ? pc->RB() : nullptr) rb->SetVelocity(Vec3{});
    Global* global = MainGlobal();
    if (FeverController* fever = Fever(global)) fever->CancelFeverGameOver();
    if (global) {
        if (global->GameOverCanvas) global->GameOverCanvas->SetActive(true);
        if (global->InGameCanvas) global->InGameCanvas->SetActive(false);
        if (global->LevelProgressionBar) global->LevelProgressionBar->SetActive(false);
        // The prompts are found by position, so reordering the children of GameOverCanvas would
        // leave this lookup without its TapToContinueBehaviour.
        SceneObject* prompts = global->GameOverCanvas ? global->GameOverCanvas->Child(1) : nullptr;
        if (auto* tap = prompts ? prompts->Get<TapToContinueBehaviour>() : nullptr) tap->AnimateGameOverUi();
    }
    StartRoutine("SwitchAnimationToPlayerDown", SwitchAnimationToPlayerDown());
    FreezeBoxesGameOver();
}

Routine TowerController::SwitchAnimationToPlayerDown() {
    co_await WaitSeconds{0.5f};
    // The controller is fetched after the wait instead of being held across it, so half a second
    // later the routine works from a current lookup.
    PlayerController* pc = Controller();
    if (pc && pc->PlayerAnimator) pc->PlayerAnimator->SetInteger("CharAnimStat", 6);
}

// Despite the name, this releases the boxes: they turn non-kinematic and gain gravity. The records
// stay in the list, but GameStop, set earlier by GameOver, keeps TowerStep from moving them.
void TowerController::FreezeBoxesGameOver() {
    PlayerController* pc = Controller();
    PhysicsBody* characterBody = pc ? pc->RB() : nullptr;
    for (auto& rec : boxes) {
        PhysicsBody* body = rec->obj.Get();
        if (!body) continue;
        SceneObject& o = body->Object();
        o.SetParent(&Object(), true);
        body->SetKinematic(false);
        if (auto* collider = o.Get<Collider>()) collider->ClearMaterial();
        if (characterBody) {
            characterBody->SetVelocity(Vec3{});
            characterBody->SetKinematic(true);
        }
        body->SetUseGravity(true);
        LimitFallOffSpeed(*body, pc ? pc->Zspeed : 0.0f);
        o.SetLayer(Layers::OffTower);
    }
}

// Kinematic children keep their places relative to the root. This neither sets GameStop nor clears
// the list, so OnFixedStep still calls TowerStep unless the run is stopped elsewhere.
void TowerController::FreezeBoxes() {
    for (auto& rec : boxes) {
        PhysicsBody* body = rec->obj.Get();
        if (!body) continue;
        body->Object().SetParent(&Object(), true);
        body->SetKinematic(true);
    }
}

void TowerController::SendBoxesToTruckSlots() {
    FreezeBoxes();
}

void TowerController::OnFrame() {
    if (Global::GameStop) return;
    const float dt = Time().deltaTime;
    // True exactly when the subtraction in SetScoreTick below will go negative and wrap. With 0.01
    // left and a 0.016 frame, the score rises by the box count and the tick becomes 0.994.
    if (_scoreTick < dt) {
        score += NumberOfBox();
        UpdateScore();
    }
    if (Input().spaceHeld && debugBoxPrefab)
        Instantiate(*debugBoxPrefab, Object().Position(), Quat::Identity());
    SetScoreTick(_scoreTick - dt);
    if (debugDrawBreakAngles) DrawBreakEnvelope();
    if (!boxes.empty() && boxes[0]->update && character) {
        if (PhysicsBody* body = boxes[0]->obj.Get()) {
            // Only x follows the bottom box, less the tower's own offset, so the character's
            // visual stays under the stack while keeping its height and depth.
            Vec3 p = character->Position();
            character->SetPosition(Vec3(body->Position().x - towerOffset.x, p.y, p.z));
        }
    }
}

void TowerController::DrawBreakEnvelope() {
    DebugLines& lines = Debug();
    if (!lines.enabled) return;
    const Vec3 root = Object().Position();
    const Color blue = Color::Blue();
    Vec3 prev = root, prevMirror = root;
    for (int i = 0; i < NumberOfBox(); ++i) {
        // Each point is the box's rest height turned by its break angle, so the two lines show how
        // far a box may lean either way. The mirror reflects x about the root: root 2 and point
        // 1.5 give 2.5.
        const Vec3 p = root + AngleAxis(breakAngles.Evaluate(static_cast<float>(i)), Vec3::Forward()) *
                                  Vec3(0, boxes[i]->yDefault, 0);
        const Vec3 mirror{2 * root.x - p.x, p.y, p.z};
        lines.Draw(prev, p, blue);
        lines.Draw(prevMirror, mirror, blue);
        prev = p;
        prevMirror = mirror;
    }
}
