// A small level built in code for the tower and runner suites: the character
// with its body, collider and animator, the tower root as child 0 with its
// trigger and the two reference boxes, a ground, rows of loose boxes, a bar at
// tower height, a wall across the track, a camera with three key frames, and
// the Global, fever and UI objects the game calls into.
//
// Layers: the character (3) and the ground (11) never collide, so the runner
// glides; tower boxes (8) do not touch each other or the character.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feedback/HeightAnimation.h"
#include "feedback/HeightTextAnim.h"
#include "feedback/TapToContinueBehaviour.h"
#include "fever/FeverController.h"
#include "level/Global.h"
#include "level/InstantiateHeights.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/SceneLoader.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/services/RecordingHaptics.h"
#include "runner/BoxBehaviour.h"
#include "runner/CameraFollow.h"
#include "runner/PlayerController.h"
#include "tower/Layers.h"
#include "tower/TowerController.h"

namespace fixture {

// What the scene check reports for a scene given as JSON text: empty when it would load.
inline std::vector<std::string> SceneFaults(const std::string& text) {
    std::vector<std::string> errors;
    auto data = ParseSceneText(text, "fixture.json", errors);
    EXPECT_TRUE(data) << ::testing::PrintToString(errors);
    if (data) ValidateSceneData(*data, errors);
    return errors;
}
// The same for a scene of one object with one behaviour and the given fields (a JSON object).
inline std::vector<std::string> ComponentFaults(const std::string& object, const std::string& type,
                                                const std::string& fields) {
    return SceneFaults(R"({"objects": [{"name": ")" + object + R"(", "components": [{"type": ")" + type +
                       R"(", "fields": )" + fields + "}]}]}");
}

constexpr int kCharacterLayer = 3;
constexpr int kGroundLayer = 11;

struct Options {
    int looseBoxes = 0;       // a row of loose boxes along the track
    float firstBoxZ = 6;      // z of the first loose box
    float boxSpacing = 1.5f;  // z distance between loose boxes
    float barZ = 0;           // 0: no bar
    float barY = 7.5f;        // centre height of the bar
    float wallZ = 0;          // 0: no wall
    bool characterGravity = false;
};

class World {
public:
    explicit World(Options options = {}) : opt(options) {
        engine.haptics = &haptics;
        engine.log.AddSink(&log);
        Global::GameStop = true;
        Global::CurrentScore = 0;
        Global::TargetScore = 0;
        SetUpLayers();
        BuildUi();
        BuildCamera();
        BuildCharacter();
        BuildTrack();
        WireGlobal();
    }
    ~World() { engine.log.RemoveSink(&log); }

    // Runs the first frame so that every creation and start-up handler has run.
    void Start() { engine.Frame(1.0f / 60.0f); }
    // Start() and then the run: the camera follows and the character is free.
    void StartRun() {
        Start();
        global->StartGame();
    }
    void Frames(int n, float dt = 1.0f / 60.0f) { engine.RunFrames(n, dt); }
    // Frames until the game time has advanced by the given seconds (0.02 s frames: one step each).
    void Steps(int n) { engine.RunFrames(n, 0.02f); }

    // A loose box standing on the ground at (x, 0.5, z).
    SceneObject* SpawnLooseBox(Vec3 at) {
        SceneObject* o = Instantiate(*boxTemplate, at, Quat::Identity());
        loose.push_back(o);
        return o;
    }

    // Picks up n boxes placed where a straight stack stands and lets them fly
    // in and settle while the run has not started (the solver stands still),
    // so each lands exactly in place and counts for the break test.
    void BuildTower(int n) {
        for (int i = 0; i < n; ++i) {
            Vec3 at = towerRoot->Position() + tower->towerOffset + tower->boxOffset * static_cast<float>(i);
            tower->OnTriggerBegin(*SpawnLooseBox(at)->Get<BoxCollider>());
        }
        engine.RunSeconds(2.4);
    }

    // A finish line across the track at z: a trigger tagged "FinishLine" with its
    // four own children (0 holds the finish label, 2 the barrier) and markers
    // children 4 and up, each with its label at child 0 of child 0.
    SceneObject* MakeFinish(float z, int markers) {
        Scene& s = engine.scene;
        SceneObject* finish = s.Create("Finish");
        finish->tag = "FinishLine";
        finish->SetPosition(Vec3(0, 5, z));
        auto* trigger = finish->Add<BoxCollider>();
        trigger->size = Vec3(20, 10, 1);
        trigger->SetTrigger(true);
        finish->Add<InstantiateHeights>();
        Label("FinishLabel", s.Create("FinishPanel", finish));
        s.Create("Flag", finish);
        s.Create("Barrier", finish);
        s.Create("Floor", finish);
        for (int i = 0; i < markers; ++i) {
            SceneObject* marker = s.Create("Marker", finish);
            marker->Add<HeightAnimation>();
            Label("MarkerLabel", s.Create("MarkerPanel", marker));
        }
        s.Awaken(finish);
        return finish;
    }
    TextLabel* FinishLabel(SceneObject* finish, int child) {
        SceneObject* o = child < 0 ? finish : finish->Child(child);
        return o->Child(0)->Child(0)->Get<TextLabel>();
    }

    Options opt;
    Engine engine;
    RecordingHaptics haptics;
    CaptureLogSink log;

    SceneObject* cameraObj = nullptr;
    Camera* camera = nullptr;
    Global* global = nullptr;
    CameraFollow* follow = nullptr;

    SceneObject* character = nullptr;
    PhysicsBody* characterBody = nullptr;
    PlayerController* player = nullptr;
    Animator* animator = nullptr;
    SceneObject* visual = nullptr;  // child 4: the character's model
    SceneObject* towerRoot = nullptr;
    TowerController* tower = nullptr;
    BoxCollider* towerTrigger = nullptr;

    SceneObject* boxTemplate = nullptr;
    std::vector<SceneObject*> loose;
    SceneObject* ground = nullptr;
    SceneObject* bar = nullptr;
    SceneObject* wall = nullptr;

    SceneObject* feverLabel = nullptr;
    FeverController* fever = nullptr;
    SceneObject* gameOverCanvas = nullptr;
    SceneObject* inGameCanvas = nullptr;
    SceneObject* endGameCanvas = nullptr;
    SceneObject* progressBar = nullptr;
    SceneObject* scorePanel = nullptr;
    SceneObject* scoreHandler = nullptr;
    SceneObject* coinObj = nullptr;
    SceneObject* heightPanel = nullptr;  // OurHeightReached
    TextLabel* towerScoreLabel = nullptr;

    std::shared_ptr<Material> sharedBoxMaterial = std::make_shared<Material>();

private:
    void SetUpLayers() {
        PhysicsWorld& p = engine.physics;
        p.SetLayersCollide(kCharacterLayer, kGroundLayer, false);
        p.SetLayersCollide(Layers::OnTower, Layers::OnTower, false);
        p.SetLayersCollide(Layers::OnTower, kCharacterLayer, false);
        p.SetLayersCollide(Layers::OffTower, kCharacterLayer, false);
        p.SetLayersCollide(Layers::Default, kCharacterLayer, true);
    }

    SceneObject* Label(const char* name, SceneObject* parent) {
        SceneObject* o = engine.scene.Create(name, parent);
        o->Add<TextLabel>();
        return o;
    }

    void BuildUi() {
        Scene& s = engine.scene;
        SceneObject* canvas = s.Create("Canvas");
        canvas->Add<Canvas>();
        inGameCanvas = s.Create("InGame", canvas);
        inGameCanvas->SetActive(false);
        endGameCanvas = s.Create("EndGame", canvas);
        endGameCanvas->SetActive(false);
        gameOverCanvas = s.Create("GameOver", canvas);
        Label("TryAgain", gameOverCanvas);
        SceneObject* prompts = s.Create("Prompts", gameOverCanvas);
        auto* tap = prompts->Add<TapToContinueBehaviour>();
        tap->TryAgainText = Label("TryAgainText", prompts);
        tap->TapToContinueText = Label("TapText", prompts);
        gameOverCanvas->SetActive(false);

        progressBar = s.Create("Progress", canvas);
        progressBar->Add<Slider>();
        scorePanel = s.Create("ScorePanel", inGameCanvas);
        scoreHandler = Label("Score", scorePanel);
        s.Create("ScoreBar", scoreHandler)->Add<Image>();
        Label("Multiplier", scoreHandler);
        coinObj = s.Create("Coins", inGameCanvas);
        Label("CoinLabel", coinObj);
        towerScoreLabel = Label("TowerScore", inGameCanvas)->Get<TextLabel>();
        heightPanel = s.Create("HeightReached", endGameCanvas);
        heightPanel->Add<Image>();
        heightPanel->Add<HeightTextAnim>()->Golden = Color(1, 0.8f, 0, 1);
        Label("Height", heightPanel);
        Label("BestHeight", heightPanel);

        feverLabel = Label("Fever", inGameCanvas);
        fever = feverLabel->Add<FeverController>();
        SceneObject* feverBar = s.Create("FeverBar", inGameCanvas);
        feverBar->Add<Slider>();
        fever->FeverSlider = feverBar;
        SceneObject* feverBack = s.Create("FeverBack", inGameCanvas);
        feverBack->Add<Image>();
        fever->FeverBackground = feverBack;
    }

    void BuildCamera() {
        cameraObj = engine.scene.Create("Main Camera");
        cameraObj->tag = "MainCamera";
        cameraObj->SetPosition(Vec3(0, 8, -12));
        cameraObj->SetRotation(FromEuler(Vec3(20, 0, 0)));
        camera = cameraObj->Add<Camera>();
        global = cameraObj->Add<Global>();
        follow = cameraObj->Add<CameraFollow>();
        follow->Yoffset = 8;
        follow->Zoffset = -12;
        follow->XDefaultoffset = 0;
        follow->Xoffset = 3;
        follow->Smoothness = 0.1f;
        follow->RotationSmoothness = 0.1f;
        follow->XSmoothness = 0.1f;
        follow->OurFrameReferences = {
            {0, Vec3(0, 8, -12), FromEuler(Vec3(20, 0, 0))},
            {45, Vec3(0, 40, -45), FromEuler(Vec3(30, 0, 0))},
            {90, Vec3(0, 70, -80), FromEuler(Vec3(35, 0, 0))},
        };
        // The game controller switches the follow on at the run start.
        follow->SetEnabled(false);
    }

    void BuildCharacter() {
        Scene& s = engine.scene;
        character = s.Create("Player");
        character->tag = "Player";
        character->SetLayer(kCharacterLayer);
        character->SetPosition(Vec3(0, 1, 0));
        characterBody = character->Add<PhysicsBody>();
        characterBody->SetUseGravity(opt.characterGravity);
        characterBody->SetFreezeRotation(true, true, true);
        auto* capsule = character->Add<CapsuleCollider>();
        capsule->radius = 0.5f;
        capsule->height = 2;
        player = character->Add<PlayerController>();

        towerRoot = s.Create("TowerRoot", character);
        towerRoot->SetLocalPosition(Vec3(0, 0.5f, 0.8f));
        towerTrigger = towerRoot->Add<BoxCollider>();
        towerTrigger->size = Vec3(1.6f, 3.0f, 1.6f);
        towerTrigger->SetTrigger(true);
        tower = towerRoot->Add<TowerController>();
        tower->StableColor = Color(0, 1, 0, 1);
        tower->InstableColor = Color(1, 0, 0, 1);
        tower->FeverColor = Color(1, 1, 0, 1);
        tower->forceScale = 0.5f;
        tower->topForceScale = 1;
        tower->difficultyWindScale = 0.1f;
        tower->BreakDistanceZ = 2;
        SceneObject* first = s.Create("RefBox0", towerRoot);
        first->SetLocalPosition(Vec3(0, 1, 0));
        SceneObject* second = s.Create("RefBox1", towerRoot);
        second->SetLocalPosition(Vec3(0, 2, 0));
        tower->firstRefBox = first;
        tower->SecondRefBox = second;

        for (int i = 1; i <= 3; ++i) s.Create("Part", character);
        visual = s.Create("Model", character);
        SceneObject* rig = s.Create("Rig", visual);
        animator = rig->Add<Animator>();
        player->PlayerAnimator = animator;
        tower->character = visual;
        tower->scoreText = towerScoreLabel;
    }

    void BuildTrack() {
        Scene& s = engine.scene;
        ground = s.Create("Ground");
        ground->SetLayer(kGroundLayer);
        ground->SetPosition(Vec3(0, -0.5f, 250));
        ground->Add<BoxCollider>()->size = Vec3(60, 1, 600);

        boxTemplate = s.CreateTemplate("Box");
        boxTemplate->tag = "Box";
        boxTemplate->SetLayer(Layers::OffTower);
        auto* body = boxTemplate->Add<PhysicsBody>();
        body->SetKinematic(true);
        body->SetUseGravity(false);
        auto* collider = boxTemplate->Add<BoxCollider>();
        collider->SetTrigger(true);
        collider->SetMaterial(PhysicsMaterial{0.2f, 0.1f});
        boxTemplate->Add<BoxBehaviour>();
        SceneObject* look = s.CreateTemplate("Visual", boxTemplate);
        look->Add<MeshRenderer>()->SetMaterial(sharedBoxMaterial);
        SceneObject* sprite = s.CreateTemplate("Sprite", boxTemplate);
        sprite->Add<Sprite>();
        s.CreateTemplate("Marker", boxTemplate);

        for (int i = 0; i < opt.looseBoxes; ++i)
            SpawnLooseBox(Vec3(0, 0.5f, opt.firstBoxZ + opt.boxSpacing * static_cast<float>(i)));

        if (opt.barZ > 0) {
            bar = s.Create("Bar");
            bar->SetPosition(Vec3(0, opt.barY, opt.barZ));
            bar->Add<BoxCollider>()->size = Vec3(20, 1, 1);
        }
        if (opt.wallZ > 0) {
            wall = s.Create("Wall");
            wall->SetPosition(Vec3(0, 10, opt.wallZ));
            wall->Add<BoxCollider>()->size = Vec3(20, 20, 1);
        }
    }

    void WireGlobal() {
        global->Player = character;
        global->OurTower = towerRoot;
        global->FeverText = feverLabel;
        global->GameOverCanvas = gameOverCanvas;
        global->InGameCanvas = inGameCanvas;
        global->EndGameCanvas = endGameCanvas;
        global->LevelProgressionBar = progressBar;
        global->ScoreHandler = scoreHandler;
        global->CoinObj = coinObj;
        player->OurHeightReached = heightPanel;
        follow->FollowedObject = character;
        follow->OurTower = towerRoot;
        fever->TowerController = towerRoot;
    }
};

}  // namespace fixture
