/*
 * Slides in the result panel after a delay, updates the best score and may ask for an
 * interstitial. The routine sets UpdateCoins partway through, which lets OnFrame start counting
 * the coin label toward the stored total.
 */
#include "level/EndLevelResult.h"

#include "ads/AdsManager.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(EndLevelResult);

void EndLevelResult::SetResult() { StartRoutine("SetResultE", SetResultE()); }

Routine EndLevelResult::SetResultE() {
    co_await WaitSeconds(1.0f);
    PlaySound(SoundCue::Result);

    SceneObject& panel = Object();
    Tween::LocalMoveX(panel, 0.0f, 0.5f);
    const float score = Global::CurrentScore;
    SetIntText(ChildLabel(&panel, 2), TruncToInt(score), "SCORE : ");
    // Compared unrounded, stored truncated: 57.9 beats 57 and stores 57.
    if (score > static_cast<float>(Settings().Read(StoredKeys::BestScore, 0)))
        Settings().Write(StoredKeys::BestScore, TruncToInt(score));
    // Read back after the possible write, so a new best appears straight away.
    SetIntText(ChildLabel(&panel, 0), Settings().Read(StoredKeys::BestScore, 0), "BEST SCORE : ");
    panel.SetSiblingIndex(0);
    UpdateCoins = true;

    if (Global* g = Global::Main()) {
        if (SceneObject* scorePanel = g->ScoreHandler ? g->ScoreHandler->Parent() : nullptr)
            Tween::LocalMoveY(*scorePanel, -350.0f, 0.5f);
        if (g->CoinObj) g->CoinObj->SetActive(false);
    }

    co_await WaitSeconds(1.0f);
    // Reaching 2 asks for an ad and sets the count back to 0, so the next result makes it 1 and
    // shows none.
    if (++AdsShownCounter == 2) {
        AdsShownCounter = 0;
        if (AdsManager* ads = AdsManager::instance.Get()) ads->showInterstitialAd();
    }
}

void EndLevelResult::OnFrame() {
    if (!UpdateCoins) return;
    const float stored = static_cast<float>(Settings().Read(StoredKeys::CoinsSaved, 0));
    if (TargetCoins == stored) return;
    // The count moves 400 coins per second of game time, so a gap of 100 closes in 0.25 s. It
    // lands exactly on the stored total, which lets the equality test above end the updates.
    TargetCoins = MoveTowards(TargetCoins, stored, Time().deltaTime * 400.0f);
    SceneObject* holder = Object().Child(1);
    SetIntText(ChildLabel(holder, 0), TruncToInt(TargetCoins));
}
