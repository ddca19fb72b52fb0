/*
 * Carries a level from the menu to the result panel. OnStart comes first: it sets the chunk budget
 * that SpawnNewLevel spends one call at a time, and the start position, label size and colour that
 * later code measures from or returns to. StartGame then sets the speed and lifts GameStop. At the
 * finish LevelCompleted hands over to PutBoxOnTrucks, a routine spread over many frames that ends
 * by calling the result panel. The score is shared through CurrentScore: each box-count pulse adds
 * to it, and the late frame moves it toward TargetScore while UpdateScore is set.
 */
#include "level/Global.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ads/AdsManager.h"
#include "level/CoinUiBehaviour.h"
#include "level/EndLevelResult.h"
#include "level/InstantiateHeights.h"
#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "level/TruckController.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "runner/CameraFollow.h"
#include "runner/PlayerController.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

REGISTER_BEHAVIOUR(Global, Field("CurrentLvl", &Global::CurrentLvl),
                   Field("CurrentLvlMainMenu", &Global::CurrentLvlMainMenu),
                   Field("ScoreHandler", &Global::ScoreHandler), Field("UpdateScore", &Global::UpdateScore),
                   Field("CoinUi", &Global::CoinUi), Field("warningUi", &Global::warningUi),
                   Field("EndLevelResult", &Global::EndLevelResult), Field("CoinObj", &Global::CoinObj),
                   Field("CoinObjMainMenu", &Global::CoinObjMainMenu),
                   Field("CurrentBoxNumberUi", &Global::CurrentBoxNumberUi),
                   Field("TargetColorNumeberIncreement", &Global::TargetColorNumeberIncreement),
                   Field("OurTower", &Global::OurTower), Field("FeverText", &Global::FeverText),
                   Field("Level1Prefabs", &Global::Level1Prefabs), Field("FinishLineGo", &Global::FinishLineGo),
                   Field("FinishLine", &Global::FinishLine), Field("Trucks", &Global::Trucks),
                   Field("NumberOfLevelPrefabsToSpawn", &Global::NumberOfLevelPrefabsToSpawn),
                   Field("DistanceToTravel", &Global::DistanceToTravel),
                   Field("DistanceTraveled", &Global::DistanceTraveled),
                   Field("DefaultPlayerZPosition", &Global::DefaultPlayerZPosition),
                   Field("Player", &Global::Player), Field("PlayerAnimator", &Global::PlayerAnimator),
                   Field("LevelProgressionBar", &Global::LevelProgressionBar),
                   Field("MainMenuCanvas", &Global::MainMenuCanvas), Field("InGameCanvas", &Global::InGameCanvas),
                   Field("EndGameCanvas", &Global::EndGameCanvas),
                   Field("GameOverCanvas", &Global::GameOverCanvas));

// The game is driven from the main camera: Global and the camera behaviour are
// found on it. A scene without one would show nothing and never start.
REGISTER_SCENE_REQUIREMENT(MainCamera, [](const Scene& scene, std::vector<std::string>& problems) {
    bool found = false;
    scene.ForEachObject([&](SceneObject& o) {
        found = found || (o.tag == "MainCamera" && o.ActiveSelf() && o.Get<Camera>() && o.Get<Global>());
    });
    if (!found)
        problems.push_back(
            "the scene has no main camera (an active object tagged \"MainCamera\" with a Camera and Global)");
});

namespace {
// Chunks that make up the track for a level (at least 1).
int ChunkCountForLevel(int level) {
    // The bounds are inclusive: level 4 still gets 6 chunks, level 5 gets 8, and level 30 and up
    // get 15.
    if (level <= 4) return 6;
    if (level <= 9) return 8;
    if (level <= 14) return 10;
    if (level <= 19) return 11;
    if (level <= 29) return 12;
    return 15;
}

int TowerBoxCount(const Ref<SceneObject>& tower) {
    const TowerController* t = tower ? tower->Get<TowerController>() : nullptr;
    return t ? t->NumberOfBox() : 0;
}
}  // namespace

// Looked up afresh on each call, so a caller gets the Global of the current main camera after a
// scene reload. Also null before the engine exists, so callers must test the result.
Global* Global::Main() {
    if (!Engine::Exists()) return nullptr;
    Camera* cam = Engine::Get().MainCamera();
    return cam ? cam->Object().Get<Global>() : nullptr;
}

void Global::OnStart() {
    const int level = StoredProgress::Level(Settings());
    NumberOfLevelPrefabsToSpawn = ChunkCountForLevel(level);

    const std::string levelText = std::to_string(level);
    SetText(LabelOn(CurrentLvl.Get()), levelText.c_str());
    if (Engine::Get().analytics) Engine::Get().analytics->GameStarted(levelText);
    SetIntText(LabelOn(CurrentLvlMainMenu.Get()), level, "LEVEL : ");

    CurrentScore = 0;

    // The animator is found by child position, child 0 of the player's child 4, and replaces
    // whatever the scene set in the field, even with null. Reordering the player's children breaks
    // the run animation.
    SceneObject* animated = Player ? Player->Child(4) : nullptr;
    animated = animated ? animated->Child(0) : nullptr;
    PlayerAnimator = animated ? animated->Get<Animator>() : nullptr;

    const int coins = Settings().Read(StoredKeys::CoinsSaved, 0);
    SetIntText(ChildLabel(CoinObj.Get(), 0), coins);
    SetIntText(ChildLabel(CoinObjMainMenu.Get(), 0), coins);

    if (CurrentBoxNumberUi) {
        // Taken before a pulse has changed them: AnimateCurrentBoxNumber returns to these stored
        // values, not to what it finds on the label, which may be halfway through an earlier
        // pulse.
        DefaultCurrentBoxNumberUiSize = CurrentBoxNumberUi->LocalScale().y;
        if (TextLabel* l = LabelOn(CurrentBoxNumberUi.Get())) DefaultTextCurrentBoxNumberColor = l->color;
    }
    if (Player) DefaultPlayerZPosition = Player->Position().z;
}

void Global::StartGame() {
    if (auto* follow = Object().Get<CameraFollow>()) follow->SetEnabled(true);
    if (MainMenuCanvas) MainMenuCanvas->SetActive(false);
    if (InGameCanvas) InGameCanvas->SetActive(true);

    // Only the speed uses the capped level; the labels and the chunk count set in OnStart use the
    // real one.
    const int level = std::min(StoredProgress::Level(Settings()), kFastestLevel);
    PlayerController* pc = Player ? Player->Get<PlayerController>() : nullptr;
    if (pc) pc->Zspeed = static_cast<float>(level) / 3.0f + 26.0f;
    if (PlayerAnimator) {
        PlayerAnimator->SetInteger("CharAnimStat", 1);
        // The animation keeps pace with the feet: level 1 runs at 26.33 and gets a factor of about
        // 1.76, level 100 at 59.33 and about 3.96.
        if (pc) PlayerAnimator->SetFloat("RunFactor", pc->Zspeed / 15.0f);
    }
    GameStop = false;
}

void Global::OnLateFrame() {
    const float dt = Time().deltaTime;
    if (Player) DistanceTraveled = Player->Position().z - DefaultPlayerZPosition;

    // NaN and infinity (no finish line yet) fail both comparisons.
    const float f = DistanceTraveled / DistanceToTravel;
    // Outside 0 to 1 the bar holds its last value. Inside, it follows by at most 0.1 of its range
    // per second, so a jump in the fraction shows as a glide.
    if (f > 0 && f < 1) {
        if (auto* bar = LevelProgressionBar ? LevelProgressionBar->Get<Slider>() : nullptr)
            bar->SetValue(MoveTowards(bar->Value(), f, 0.1f * dt));
    }

    if (UpdateScore) {
        Log("UpdateScore");
        // With a target of 240 and frames of 0.02 s the step is 4.8, so a count from 0 takes 50
        // frames. The flag is cleared on the frame after the two values meet.
        if (CurrentScore != TargetScore) {
            // A count from 0 takes one second; the step is a magnitude whatever the sign.
            CurrentScore = MoveTowards(CurrentScore, TargetScore, dt * std::fabs(TargetScore));
            SetIntText(LabelOn(ScoreHandler.Get()), TruncToInt(CurrentScore));
        } else {
            UpdateScore = false;
        }
    }
}

void Global::SpawnNewLevel(SceneObject* lvl) {
    if (!lvl) return;
    // Counted before anything is placed: with a budget of 6, five calls place a chunk each and the
    // sixth places the finish line. The chunk that makes the first call is therefore one of the
    // six.
    --NumberOfLevelPrefabsToSpawn;
    SceneObject* nearMarker = lvl->Child(0);
    SceneObject* farMarker = lvl->Child(1);
    if (!nearMarker || !farMarker) {
        Log("Global: a level chunk needs its two end markers (children 0 and 1)");
        return;
    }
    const float farZ = farMarker->Position().z;

    const int templates = static_cast<int>(Level1Prefabs.size());
    // Without a chunk template the track ends here rather than with a gap.
    if (NumberOfLevelPrefabsToSpawn <= 0 || templates == 0) {
        if (!FinishLine) return;
        Vec3 at = FinishLine->Position();
        // Half the last chunk's length past its far marker: markers at 60 and 100 put the finish
        // at 120.
        at.z = farZ + (farZ - nearMarker->Position().z) * 0.5f;
        SceneObject* finish = Instantiate(*FinishLine, at, FinishLine->Rotation());
        DistanceToTravel = finish->Position().z - (Player ? Player->Position().z : 0.0f);
        return;
    }

    // Never the same template twice in a row; with a single template that rule
    // cannot hold, so it repeats instead of drawing forever.
    if (templates > 1) {
        while (RandomLevel == StoredRandomLevel) RandomLevel = Rand().Range(0, templates);
    } else {
        RandomLevel = 0;
    }
    // Making the two equal again is what forces a new draw on the next call. Both begin at 0, so
    // with several templates the first chunk placed is never template 0.
    StoredRandomLevel = RandomLevel;

    const Ref<SceneObject>& source = Level1Prefabs[RandomLevel];
    if (!source) return;
    const Vec3 base = lvl->Position();
    // Placed on the old chunk first and moved below, because the span is read from the copy's own
    // markers. Templates may differ in length.
    SceneObject* chunk = Instantiate(*source, base, lvl->Rotation());
    SceneObject* copyNear = chunk->Child(0);
    SceneObject* copyFar = chunk->Child(1);
    const float span = (copyNear && copyFar) ? copyFar->Position().z - copyNear->Position().z : 0.0f;
    // Puts the copy's origin half its span past the old far marker: far marker at 100 and span 40
    // give 120. The chunks meet without a gap only if a template's origin lies midway between its
    // markers.
    chunk->SetPosition({base.x, base.y, farZ + span * 0.5f});
}

void Global::LevelCompleted(SceneObject* FinishLine) {
    if (!FinishLine) return;
    // The parameter hides the member of the same name: this is the placed finish line, not the
    // template. It must be stored before the routine starts, since PutBoxOnTrucks reads the number
    // of trucks through it.
    FinishLineGo = FinishLine;
    if (auto* heights = FinishLine->Get<InstantiateHeights>()) heights->Activatetrucks(TowerBoxCount(OurTower));
    StartRoutine("PutBoxOnTrucks", PutBoxOnTrucks());
}

void Global::TapToContinue() {
    if (AdsManager* ads = AdsManager::instance.Get()) ads->showInterstitialAd();
    Engine::Get().LoadScene("SampleScene");
}

void Global::animatewarning() { StartRoutine("animatewarningui", animatewarningui()); }

void Global::ResetNumber() { StartRoutine("AnimateCurrentBoxNumber", AnimateCurrentBoxNumber()); }

void Global::ShowScore() { SetShortestText(LabelOn(ScoreHandler.Get()), CurrentScore); }

Routine Global::animatewarningui() {
    Ref<Image> image = warningUi ? warningUi->Get<Image>() : nullptr;
    if (!image) co_return;
    // Stops a fade still running from an earlier warning, so that two fades do not pull at the
    // same image.
    Tween::Kill(image.Get());
    Tween::Fade(*image, 0.2f, 0.3f);
    co_await WaitSeconds(0.29f);
    // Tested again because the image may have gone during the wait.
    if (image) Tween::Fade(*image, 0.0f, 0.3f);
}

Routine Global::AnimateCurrentBoxNumber() {
    Ref<SceneObject> number = CurrentBoxNumberUi;
    if (number) Tween::Kill(number.Get(), TweenChannel::Scale);
    Ref<TextLabel> label = LabelOn(number.Get());
    SetIntText(label.Get(), TowerBoxCount(OurTower));

    CurrentScore += 1;
    ShowScore();

    if (label) Tween::ColorTo(*label, TargetColorNumeberIncreement, 0.2f);
    // The target comes from the stored size, so pulses in quick succession do not add up: the
    // label heads for 1.2 times its normal size however many boxes join at once.
    if (number) Tween::Scale(*number, DefaultCurrentBoxNumberUiSize * 1.2f, 0.2f);
    co_await WaitSeconds(0.19f);
    if (label) Tween::ColorTo(*label, DefaultTextCurrentBoxNumberColor, 0.2f);
    if (number) Tween::Scale(*number, DefaultCurrentBoxNumberUiSize, 0.1f);
}

// Moves the boxes from the last index down to the first, one every 0.05 s after a one-second
// pause, so 40 boxes take about 3 s. A move lasts 0.3 s, so several boxes are in the air together.
Routine Global::PutBoxOnTrucks() {
    Log("Trucks");
    const InstantiateHeights* heights = FinishLineGo ? FinishLineGo->Get<InstantiateHeights>() : nullptr;
    int TrucksLeft = heights ? heights->IntNumberOfTrucks : 0;
    int MaxTruckBoxCounter = 0;
    int CurBoxAmountPerRow = 0;
    int CurBoxLevels = 0;
    int CurLineAmount = 0;

    co_await WaitSeconds(1.0f);

    TowerController* tower = OurTower ? OurTower->Get<TowerController>() : nullptr;
    for (int i = tower ? tower->NumberOfBox() - 1 : -1; i >= 0; --i) {
        // Read again on every pass, because the tower may have gone or lost boxes during the wait;
        // an index past its end stops the loading.
        tower = OurTower ? OurTower->Get<TowerController>() : nullptr;
        if (!tower || i >= tower->NumberOfBox()) break;
        const TruckController* layout = Trucks ? Trucks->Get<TruckController>() : nullptr;
        PhysicsBody* body = tower->boxes[i] ? tower->boxes[i]->obj.Get() : nullptr;
        SceneObject* box = body ? body->ObjectPtr() : nullptr;

        if (box && layout && layout->FBR) {
            const Vec3 P = layout->FBR->LocalPosition();
            const Vec3 D = layout->FBR->LocalScale();
            const Quat R = layout->FBR->Rotation();
            // A tower taller than the trucks allow goes on filling the nearest truck
            // there is rather than losing its boxes.
            const int trucks = Trucks->ChildCount();
            if (trucks > 0) box->SetParent(Trucks->Child(Clamp(TrucksLeft - 1, 0, trucks - 1)), true);
            Tween::LocalMove(*box,
                             {P.x - D.x * static_cast<float>(CurBoxAmountPerRow),
                              P.y + D.y * static_cast<float>(CurBoxLevels),
                              P.z - D.z * static_cast<float>(CurLineAmount)},
                             0.3f);
            Tween::LocalRotate(*box, R, 0.3f);
            // The box loses the tower's instability and fever tint and shows its own
            // colour: the tower's stable colour, with a worn skin laid over it as on
            // the track. (Drawn plain white, a box would lose its colour and skin.)
            const Color own = tower->StableColor.a > 0 ? tower->StableColor : Color::White();
            if (SceneObject* visual = box->Child(0))
                if (auto* renderer = visual->Get<MeshRenderer>())
                    if (Material* m = renderer->GetMaterial()) Tween::ColorTo(*m, own, 0.3f);
            Tween::Scale(*box, D.x, 0.3f);
            PlaySound(SoundCue::BoxOnTruck);
        }

        if (layout) {
            if (++CurBoxAmountPerRow == layout->BoxAmountPerRow) {
                CurBoxAmountPerRow = 0;
                if (++CurBoxLevels == layout->LevelAmount) {
                    CurBoxLevels = 0;
                    if (++CurLineAmount == layout->LineAmount) CurLineAmount = 0;
                }
            }
            // Counted apart from the slot counters, so a new truck starts at the first slot only
            // if MaxBoxSlotsByTruck is a multiple of row times levels times lines. Three trucks
            // are filled as children 2, 1, 0.
            if (++MaxTruckBoxCounter == layout->MaxBoxSlotsByTruck) {
                --TrucksLeft;
                MaxTruckBoxCounter = 0;
            }
        }

        if (CoinUi && box) {
            Camera* cam = Engine::Get().MainCamera();
            Vec3 at = cam ? cam->WorldToScreenPoint(cam->Object().Position()) : Vec3{};
            // The camera's own position has no depth in front of it, so its projection may not be
            // finite; the coin then starts at the origin.
            if (!IsFinite(at)) at = Vec3{};
            SceneObject* coin = Instantiate(*CoinUi, at, Quat::Identity());
            // The delay equals the length of the box's move, so the coin shows up about when the
            // box lands.
            if (auto* flying = coin->Get<CoinUiBehaviour>()) flying->GiveACoinBonus(0.3f, box);
        }

        co_await WaitSeconds(0.05f);
    }

    if (PlayerAnimator) PlayerAnimator->SetInteger("CharAnimStat", 0);
    // The leading :: picks the class, since inside Global the plain name means the panel member.
    // This runs about 0.05 s after the last box set off, while its move is still under way.
    if (auto* result = EndLevelResult ? EndLevelResult->Get<::EndLevelResult>() : nullptr) result->SetResult();
}
