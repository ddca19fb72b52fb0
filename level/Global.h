// Global: the hub of a level. Lives on the main camera next to CameraFollow;
// every behaviour that needs it finds it there (Global::Main()).
//
// It builds the track chunk by chunk (SpawnNewLevel), starts the run
// (StartGame), moves the progress bar and counts the score up late in each
// frame, pulses the box count and flashes the warning on request from the
// tower, loads the trucks at the finish (LevelCompleted) and restarts the level
// (TapToContinue). It must start before the level chunks so that the first
// chunk request already sees this level's chunk count.
#pragma once

#include <vector>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"

class Global final : public BehaviourOf<Global> {
public:
    static constexpr const char* kClassName = "Global";

    // Class-wide: one copy for the whole program run, kept across scene reloads.
    // True whenever no run is in progress; the character and the tower step stand still.
    static inline bool GameStop = true;
    // The run's score; 0 at every start-up.
    static inline float CurrentScore = 0;
    // The score after the height multiplier; set at the finish, never reset by start-up.
    static inline float TargetScore = 0;
    // The run's forward speed grows with the level (level / 3 + 26) up to this
    // level and then stays. Faster, one fixed step (0.02 s) carries the character
    // further than the finish line's trigger and its own collider are deep together
    // (0.6 m + 0.9 m): the finish is stepped over and the run never ends (from about
    // level 150 sometimes, from level 10 000 on always). Level 100 moves 1.19 m a step.
    static constexpr int kFastestLevel = 100;

    Ref<SceneObject> CurrentLvl;
    Ref<SceneObject> CurrentLvlMainMenu;
    // Score label; child 0 an image (the bar above the score), child 1 the multiplier label.
    // Its parent is the score panel.
    Ref<SceneObject> ScoreHandler;
    // While true the late frame counts CurrentScore toward TargetScore.
    bool UpdateScore = false;
    Ref<SceneObject> CoinUi;  // flying-coin template
    Ref<SceneObject> warningUi;
    Ref<SceneObject> EndLevelResult;  // the result panel
    Ref<SceneObject> CoinObj;         // child 0: label with the stored coin total
    Ref<SceneObject> CoinObjMainMenu;  // child 0: label with the stored coin total
    Ref<SceneObject> CurrentBoxNumberUi;
    Color TargetColorNumeberIncreement;
    Ref<SceneObject> OurTower;   // carries TowerController
    Ref<SceneObject> FeverText;  // carries FeverController
    std::vector<Ref<SceneObject>> Level1Prefabs;  // chunk templates; at least two
    Ref<SceneObject> FinishLineGo;  // the finish line the character reached
    Ref<SceneObject> FinishLine;    // finish area template
    Ref<SceneObject> Trucks;        // the truck group placed for this level
    int NumberOfLevelPrefabsToSpawn = 3;
    float DistanceToTravel = 0;
    float DistanceTraveled = 0;
    float DefaultPlayerZPosition = 0;
    Ref<SceneObject> Player;  // carries PlayerController; child 0 of child 4 has the Animator
    Ref<Animator> PlayerAnimator;
    Ref<SceneObject> LevelProgressionBar;  // a Slider, 0..1
    Ref<SceneObject> MainMenuCanvas;
    Ref<SceneObject> InGameCanvas;
    Ref<SceneObject> EndGameCanvas;
    Ref<SceneObject> GameOverCanvas;  // child 1 carries TapToContinueBehaviour

    // The Global on the main camera, or null when there is none.
    static Global* Main();

    int ExecutionOrder() const override { return -100; }
    void OnStart() override;
    void OnLateFrame() override;

    // Starts the run. The start button calls it once.
    void StartGame();
    // Called by each chunk's LevelSpawner with the chunk itself: places the
    // next chunk, or the finish line once the chunk count runs out.
    void SpawnNewLevel(SceneObject* lvl);
    // Called once the character has come to rest past the finish line.
    void LevelCompleted(SceneObject* FinishLine);
    // Tries an interstitial, then loads the scene anew.
    void TapToContinue();
    // Flashes the warning image; the tower calls it when boxes break off.
    void animatewarning();
    // Pulses the box count and adds 1 to the score; once per box that joins or leaves.
    void ResetNumber();

private:
    Routine animatewarningui();
    Routine AnimateCurrentBoxNumber();
    Routine PutBoxOnTrucks();
    // Shows CurrentScore in the shortest decimal form on the score label.
    void ShowScore();

    float DefaultCurrentBoxNumberUiSize = 0;
    Color DefaultTextCurrentBoxNumberColor;
    int RandomLevel = 0;
    int StoredRandomLevel = 0;
};
