// A small headless level for the level, fever, feedback and ads suites: the
// main camera with Global, the four UI layers with the labels Global writes,
// the character with its tower root and animator, and the recording services.
// Everything is built in code; tests add what they need (chunks, a finish
// line, trucks, tower boxes) before the first frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "level/CoinUiBehaviour.h"
#include "level/EndLevelResult.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "platform/services/RecordingAds.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/RecordingHaptics.h"
#include "runner/CameraFollow.h"
#include "runner/PlayerController.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

// Class-wide values live for the whole program run; each test starts a fresh run.
inline void ResetClassWideValues() {
    // The fixture runs this both when it is built and when it is torn down, so neither an earlier
    // suite nor a later one sees leftovers. GameStop starts as true because the run stands still
    // until StartGame clears it.
    Global::GameStop = true;
    Global::CurrentScore = 0;
    Global::TargetScore = 0;
    EndLevelResult::AdsShownCounter = 0;
    // The instance belongs to the engine of one test; left in place it could still refer to an
    // object of an engine that is gone.
    AdsManager::instance = nullptr;
    AdsManager::appKey.clear();
}

// The objects of one built level.
struct LevelWorld {
    // The struct owns nothing: the scene holds the objects, and these pointers are good for as
    // long as that level exists. After a reload, BuildLevel fills them in anew.
    SceneObject* camera = nullptr;
    Global* global = nullptr;
    CameraFollow* follow = nullptr;
    SceneObject* mainMenu = nullptr;
    SceneObject* inGame = nullptr;
    SceneObject* endGame = nullptr;
    SceneObject* gameOver = nullptr;
    SceneObject* scorePanel = nullptr;
    SceneObject* score = nullptr;  // ScoreHandler
    SceneObject* coinObj = nullptr;
    SceneObject* coinObjMainMenu = nullptr;
    SceneObject* boxNumber = nullptr;
    SceneObject* warning = nullptr;
    SceneObject* progress = nullptr;
    SceneObject* result = nullptr;  // carries EndLevelResult
    SceneObject* coinUi = nullptr;  // flying-coin template
    SceneObject* player = nullptr;
    SceneObject* towerRoot = nullptr;
    TowerController* tower = nullptr;
    Animator* animator = nullptr;

    TextLabel* Label(SceneObject* o) const { return LabelOn(o); }
    // A missing label gives a marker text, so a comparison fails with a readable message instead
    // of crashing on a null pointer.
    std::string Text(SceneObject* o) const { return LabelOn(o) ? LabelOn(o)->text : "<no label>"; }
};

// A test calls BuildLevel, adds what it needs and runs frames, then reads the results from the
// scene, the store and the recording services. Each test has its own engine, so the class-wide
// values are the state that needs an explicit reset.
class LevelFixture : public ::testing::Test {
protected:
    LevelFixture() {
        ResetClassWideValues();
        // The services are attached before any level is built, because components may use them
        // from their first frame on.
        engine.ads = &ads;
        engine.analytics = &analytics;
        engine.haptics = &haptics;
        engine.log.AddSink(&log);
    }
    // This body runs before the members are destroyed, so the engine's objects leave after the
    // reset. Anything they write on the way out is covered by the reset in the next constructor.
    ~LevelFixture() override { ResetClassWideValues(); }

    // Declared before the engine: the engine's objects may call them while leaving.
    RecordingAds ads;
    RecordingAnalytics analytics;
    RecordingHaptics haptics;
    CaptureLogSink log;
    Engine engine;
    LevelWorld w;

    Scene& S() { return engine.scene; }

    SceneObject* MakeLabel(const std::string& name, SceneObject* parent, const std::string& text = "") {
        SceneObject* o = S().Create(name, parent);
        o->Add<TextLabel>()->text = text;
        return o;
    }
    SceneObject* MakeImage(const std::string& name, SceneObject* parent, float alpha = 1) {
        SceneObject* o = S().Create(name, parent);
        o->Add<Image>()->SetAlpha(alpha);
        return o;
    }

    // The level's objects, dormant until the first frame.
    LevelWorld& BuildLevel() {
        // Clears the pointers of a former level first, since a scene reload calls this again on
        // the same fixture.
        w = LevelWorld{};
        w.camera = S().Create("Main Camera");
        w.camera->tag = "MainCamera";
        w.camera->Add<Camera>();
        w.camera->SetPosition({0, 10, -10});
        w.global = w.camera->Add<Global>();
        w.follow = w.camera->Add<CameraFollow>();
        // Following is off until the run starts: StartGame enables it, and a test checks that.
        w.follow->SetEnabled(false);

        w.mainMenu = S().Create("MainMenuCanvas");
        w.mainMenu->Add<Canvas>();
        w.inGame = S().Create("InGameCanvas");
        w.inGame->Add<Canvas>();
        // The layer is inactive as it is before a run, until StartGame shows it. Tests that need
        // its components to run without starting a game activate it themselves.
        w.inGame->SetActive(false);
        w.endGame = S().Create("EndGameCanvas");
        w.endGame->Add<Canvas>();
        w.endGame->SetActive(false);
        w.gameOver = S().Create("GameOverCanvas");
        w.gameOver->Add<Canvas>();
        w.gameOver->SetActive(false);

        Global& g = *w.global;
        g.MainMenuCanvas = w.mainMenu;
        g.InGameCanvas = w.inGame;
        g.EndGameCanvas = w.endGame;
        g.GameOverCanvas = w.gameOver;
        g.CurrentLvl = MakeLabel("CurrentLvl", w.inGame);
        g.CurrentLvlMainMenu = MakeLabel("CurrentLvlMainMenu", w.mainMenu);

        w.scorePanel = S().Create("ScorePanel", w.inGame);
        w.score = MakeLabel("Score", w.scorePanel, "0");
        MakeImage("BarAboveScore", w.score, 0);
        MakeLabel("Multiplier", w.score)->Get<TextLabel>()->SetAlpha(0);
        g.ScoreHandler = w.score;

        w.coinObj = S().Create("CoinObj", w.inGame);
        // The text must be child 0 of the counter, where it is looked up. Start-up overwrites the
        // "?", so a label that still shows it was never filled.
        MakeLabel("CoinText", w.coinObj, "?");
        g.CoinObj = w.coinObj;
        w.coinObjMainMenu = S().Create("CoinObjMainMenu", w.mainMenu);
        MakeLabel("CoinText", w.coinObjMainMenu, "?");
        g.CoinObjMainMenu = w.coinObjMainMenu;

        w.boxNumber = MakeLabel("BoxNumber", w.inGame, "0");
        // A scale of 2 and an uncommon colour differ from the usual defaults, so a pulse that
        // returned to 1 or to white instead of the label's own rest values would be noticed.
        w.boxNumber->SetLocalScale({2, 2, 2});
        w.boxNumber->Get<TextLabel>()->color = Color(0.1f, 0.2f, 0.3f, 1);
        g.CurrentBoxNumberUi = w.boxNumber;
        g.TargetColorNumeberIncreement = Color(1, 0.5f, 0, 1);

        w.warning = MakeImage("Warning", w.inGame, 0);
        g.warningUi = w.warning;
        w.progress = S().Create("Progress", w.inGame);
        w.progress->Add<Slider>();
        g.LevelProgressionBar = w.progress;

        w.result = S().Create("Result", w.endGame);
        // Child order below this object is Best, the coin holder, then the score result, with the
        // coin label one level deeper as child 0 of its holder. Keep it when adding parts, as
        // index lookups depend on it.
        w.result->SetLocalPosition({500, 0, 0});
        w.result->Add<EndLevelResult>();
        MakeLabel("Best", w.result);
        MakeLabel("Coins", S().Create("CoinHolder", w.result));
        MakeLabel("ScoreResult", w.result);
        g.EndLevelResult = w.result;

        // A template rather than a live object: collected coins appear as new objects on the
        // in-game layer, and this one is not counted among them.
        w.coinUi = S().CreateTemplate("CoinUi");
        w.coinUi->Add<CoinUiBehaviour>();
        w.coinUi->Add<Image>();
        g.CoinUi = w.coinUi;

        w.player = S().Create("Player");
        w.player->tag = "Player";
        // The starting z of 5 is relied on elsewhere: the distance and progress tests in the
        // Global suite subtract or add it.
        w.player->SetPosition({0, 0, 5});
        w.player->Add<PlayerController>();
        w.towerRoot = S().Create("Tower", w.player);
        w.tower = w.towerRoot->Add<TowerController>();
        for (int i = 1; i <= 3; ++i) S().Create("Part" + std::to_string(i), w.player);
        SceneObject* model = S().Create("Model", w.player);
        // No field of Global is set to this animator. Start-up has to find it in the character's
        // hierarchy, so the order of the children (tower, three parts, model with the rig inside)
        // should stay as it is.
        w.animator = S().Create("Rig", model)->Add<Animator>();
        g.Player = w.player;
        g.OurTower = w.towerRoot;
        return w;
    }

    // A tower box: a kinematic body tagged "Box" whose child 0 is the visual.
    SceneObject* AddTowerBox(Vec3 at) {
        SceneObject* o = S().Create("Box" + std::to_string(w.tower->NumberOfBox()));
        o->tag = "Box";
        o->SetPosition(at);
        // Kinematic, so gravity and contacts do not move the box away from the position a test
        // gave it.
        o->Add<PhysicsBody>()->SetKinematic(true);
        o->Add<BoxCollider>();
        SceneObject* visual = S().Create("Visual", o);
        visual->Add<MeshRenderer>()->GetMaterial()->color = Color::Red();
        // Brings the box to life at once, so a test can use it without running a frame first.
        S().Awaken(o);
        // The index is read before the list grows, so the first box gets 0 and the second 1. The
        // object must also be entered here, because the tower counts its boxes from this list and
        // not from the scene.
        w.tower->boxes.push_back(std::make_shared<Box>(at, *o, w.tower->NumberOfBox()));
        return o;
    }

    void Frames(int n) { engine.RunFrames(n); }
    // Runs frames until at least seconds of real time have passed.
    void Seconds(double s) { engine.RunSeconds(s); }
};
