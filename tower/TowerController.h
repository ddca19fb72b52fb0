// TowerController: the tower root's behaviour. It owns the chain of Box records
// (bottom first), holds every tuning value of the sway, and once per fixed step
// runs the collision check, moves the simulated top point under its wind, solves
// every box bottom-up, colours it by instability and breaks the tower at the
// first box whose instability passes 1. It also adds loose boxes on contact,
// freezes the tower at the finish, lets it collapse at game over, and ticks the
// tower score once per second of play.
//
// Scene set-up faults that would divide by zero in the solve (BreakDistanceZ,
// a break angle or topBalanceLoss not positive) are refused when the scene is
// loaded; see TowerController.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "tower/Box.h"

class Collider;
class MeshRenderer;
class PlayerController;
class SceneObject;
class TextLabel;

class TowerController final : public BehaviourOf<TowerController> {
public:
    static constexpr const char* kClassName = "TowerController";
    // The largest tower a scene can hold, for the set-up checks of the break curve.
    static constexpr int kMaxTowerBoxes = 150;

    TowerController();

    bool FeverEnabled = false;
    Color StableColor{0, 0, 0, 0};
    Color InstableColor{0, 0, 0, 0};
    Color FeverColor{0, 0, 0, 0};
    int score = 0;
    Ref<TextLabel> scoreText;
    Ref<MeshRenderer> FeverTextMat;  // kept for the scene; nothing reads it
    Ref<SceneObject> character;      // the character's visual, kept under the bottom box
    Ref<SceneObject> firstRefBox;
    Ref<SceneObject> SecondRefBox;
    Vec3 boxOffset{0, 0, 0};
    Vec3 towerOffset{0, 1, 0};
    float topDrag = 0.075f;
    float topForceScale = 0.075f;
    float topWindScale = 0.8f;
    float topWindSpeed = 0.8f;
    float topBalanceLoss = 0.5f;
    float drag = 0.075f;
    float forceScale = 0.075f;
    float zSway = 0.075f;
    float stiffness = 0.5f;
    float wobble = 0.1f;
    float difficultyWindScale = 0.8f;
    float difficultyWindSpeed = 0.5f;
    float BreakDistanceZ = 0;
    AngleCurve breakAngles;
    bool debugDrawBreakAngles = false;
    Ref<SceneObject> debugBoxPrefab;

    // The tower, bottom box first; boxes[i]->idx == i.
    std::vector<std::shared_ptr<Box>> boxes;
    Vec3 topPosition{0, 0, 0};
    Vec3 topVel{0, 0, 0};

    int NumberOfBox() const { return static_cast<int>(boxes.size()); }
    // The character controller on the tower root's parent (cached).
    PlayerController* Controller();

    // Freezes the tower in its current shape: every box a kinematic child of the root.
    void FreezeBoxes();
    // The same as FreezeBoxes.
    void SendBoxesToTruckSlots();
    // Lets every box fall as a loose body and stops the character.
    void FreezeBoxesGameOver();

    float ScoreTick() const { return _scoreTick; }
    // The wind on the top point in the last fixed step (for development views).
    Vec3 TopWind() const { return _topWind; }

    void OnCreate() override;
    void OnFixedStep() override;
    void OnFrame() override;
    void OnTriggerBegin(Collider& other) override;

    // The set-up check the scene loader runs: empty when the tuning can be solved,
    // else a message naming the field at fault.
    std::string ValidateTuning() const;

private:
    void CollisionCheck();
    void GameOver();
    void TowerStep();
    void BreakAbove(int i);
    void UpdateScore();
    void SetScoreTick(float value) { _scoreTick = value < 0 ? value + 1 : value; }
    Routine SwitchAnimationToPlayerDown();
    void DrawBreakEnvelope();

    Ref<PlayerController> _controller;
    float _scoreTick = 1;
    Vec3 _topWind{0, 0, 0};
};
