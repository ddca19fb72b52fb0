// The fever gauge: counting, fever, the broken-streak drain and game over.
#include <gtest/gtest.h>

#include "feedback/PerfectmESSAGE.h"
#include "fever/FeverController.h"
#include "level/LevelFixture.h"
#include "platform/Tween.h"

namespace {

// The fixture puts a FeverController on its own label and wires the bar, number, background and
// message into the fields it reads. Each test then calls the controller directly and lets frames
// run the drain and the tweens. One pick-up fills 0.05 of the bar, so twenty fill it.
class FeverTest : public LevelFixture {
protected:
    void SetUp() override {
        BuildLevel();
        w.inGame->SetActive(true);  // the fever label lives on the in-game layer
        label = MakeLabel("FeverText", w.inGame, "FEVER");
        // The label starts at scale zero, hidden, while DefaultScale 1.5 is the scale it pulses
        // around during fever.
        label->SetLocalScale({0, 0, 0});
        fever = label->Add<FeverController>();
        fever->DefaultScale = 1.5f;
        fever->TowerController = w.towerRoot;
        number = MakeLabel("Number", w.inGame);
        number->SetLocalScale({1, 1, 1});
        fever->NumberText = number;
        SceneObject* slider = S().Create("FeverSlider", w.inGame);
        bar = slider->Add<Slider>();
        fever->FeverSlider = slider;
        background = MakeImage("FeverBackground", w.inGame, 0)->Get<Image>();
        fever->FeverBackground = &background->Object();
        message = MakeLabel("Perfect", w.inGame, "PERFECT");
        message->Get<TextLabel>()->SetAlpha(0);
        message->Add<PerfectmESSAGE>();
        fever->perfectmessage = message;
        w.global->FeverText = label;
        // One frame lets the components start up before a test calls them; the fields above must
        // be set by then.
        Frames(1);
    }

    void PickUps(int n) {
        for (int i = 0; i < n; ++i) fever->IncrementFever();
    }
    // Seconds of frames until the bar is empty, at most limit.
    double SecondsUntilEmpty(double limit) {
        // The limit is measured in real time, so a bar that stops draining ends the loop instead
        // of hanging the test. The result is a whole number of frames, which is why callers allow
        // a tolerance.
        const double start = engine.time.realTime;
        while (bar->Value() > 0 && engine.time.realTime - start < limit) Frames(1);
        return engine.time.realTime - start;
    }

    SceneObject* label = nullptr;
    SceneObject* number = nullptr;
    SceneObject* message = nullptr;
    FeverController* fever = nullptr;
    Slider* bar = nullptr;
    Image* background = nullptr;
};

TEST_F(FeverTest, TheTwentiethCountedPickUpStartsFeverNotTheNineteenth) {
    PickUps(19);
    EXPECT_NEAR(bar->Value(), 0.95f, 1e-5f);
    EXPECT_FALSE(fever->FeverOn());
    EXPECT_FALSE(w.tower->FeverEnabled);
    EXPECT_EQ(Global::CurrentScore, 0);

    fever->IncrementFever();
    EXPECT_EQ(bar->Value(), 1.0f);
    EXPECT_TRUE(fever->FeverOn());
    EXPECT_TRUE(w.tower->FeverEnabled) << "the tower is in fever within the same call";
    EXPECT_EQ(Global::CurrentScore, 100);
    EXPECT_EQ(w.Text(w.score), "100");
    EXPECT_EQ(Tween::Count(message->Get<TextLabel>()), 1) << "the bonus message plays";
}

TEST_F(FeverTest, FeverAddsOneHundredOnceAndIgnoresPickUpsAndBreakOffs) {
    // A fractional score shows that the bonus is added rather than assigned: 12.5 + 100 = 112.5,
    // and the label keeps the decimal.
    Global::CurrentScore = 12.5f;
    PickUps(20);
    PickUps(15);
    fever->ResetFever();
    fever->ResetFever();
    EXPECT_EQ(Global::CurrentScore, 112.5f);
    EXPECT_EQ(w.Text(w.score), "112.5");
    EXPECT_TRUE(fever->FeverOn());
    EXPECT_FALSE(fever->Draining());
    EXPECT_EQ(Tween::Count(message->Get<TextLabel>()), 1);
}

// A full bar drains at 0.2 per second during fever, so 2 s leave 1 - 0.4 = 0.6 and the remaining
// 0.6 takes 3 s more. The tolerance of 2/60 s is two frames.
TEST_F(FeverTest, FeverEndsFiveSecondsOfGameTimeAfterTheBarWasFull) {
    PickUps(20);
    Seconds(2.0);
    EXPECT_NEAR(bar->Value(), 0.6f, 0.01f);
    EXPECT_GT(label->LocalScale().x, 1.4f) << "the label pulses around its rest scale";
    const double left = SecondsUntilEmpty(10);
    EXPECT_NEAR(2.0 + left, 5.0, 2.0 / 60);
    EXPECT_FALSE(fever->FeverOn());
    EXPECT_FALSE(w.tower->FeverEnabled);
    Seconds(0.3);
    EXPECT_NEAR(label->LocalScale().x, 0, 1e-4f);
    EXPECT_NEAR(background->Alpha(), 0, 1e-4f);
    Seconds(1.0);
    EXPECT_NEAR(label->LocalScale().x, 0, 1e-4f) << "the pulse has stopped";
    PickUps(1);
    EXPECT_NEAR(bar->Value(), 0.05f, 1e-6f) << "counting starts again";
}

// At half time scale, 2 s of real time are 1 s of game time, so the bar loses 0.2 rather than 0.4.
TEST_F(FeverTest, FeverDrainFollowsGameTime) {
    PickUps(20);
    engine.time.timeScale = 0.5f;
    Seconds(2.0);
    EXPECT_NEAR(bar->Value(), 0.8f, 0.01f);
}

TEST_F(FeverTest, TheBackgroundBlinksDuringFever) {
    PickUps(20);
    float lo = 1, hi = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        // The background starts at alpha 0, so sampling from the first frame would meet the low
        // bound without any blinking. Skipping the first 41 frames makes both bounds depend on the
        // later changes.
        if (i > 40) {
            lo = std::min(lo, background->Alpha());
            hi = std::max(hi, background->Alpha());
        }
    }
    EXPECT_GT(hi, 0.2f);
    EXPECT_LT(lo, 0.15f);
}

TEST_F(FeverTest, ABrokenStreakDrainsFastAndPickUpsDuringTheDrainDoNotCount) {
    PickUps(19);
    // Below fever the label is still at scale zero; enlarging it here gives the final check a
    // shrink to observe.
    label->SetLocalScale({1, 1, 1});
    fever->ResetFever();
    EXPECT_TRUE(fever->Draining());
    // Three counted pick-ups would fill the bar from 0.95 and start fever. No frame has run since
    // the break, so the value must be exactly what it was.
    PickUps(3);
    EXPECT_NEAR(bar->Value(), 0.95f, 1e-5f);
    // At 2 per second the 0.95 on the bar lasts about 0.475 s, hence the window from 0.4 to 0.5.
    const double t = SecondsUntilEmpty(2);
    EXPECT_LT(t, 0.5);
    EXPECT_GT(t, 0.4);
    EXPECT_FALSE(fever->Draining());
    PickUps(1);
    EXPECT_NEAR(bar->Value(), 0.05f, 1e-6f);
    Seconds(0.6);
    EXPECT_NEAR(label->LocalScale().x, 0, 1e-4f);
}

TEST_F(FeverTest, ABreakOfSeveralBoxesActsOnce) {
    PickUps(10);
    number->SetLocalScale({1, 1, 1});
    // A tween is set running on the number first, since a count of zero after the break would
    // otherwise prove nothing.
    Tween::Scale(*number, 3.0f, 1.0f);
    fever->ResetFever();
    fever->ResetFever();
    fever->ResetFever();
    EXPECT_EQ(Tween::Count(number), 0) << "the number's scale tweens are stopped";
    EXPECT_EQ(Tween::Count(label), 1) << "one shrink, not three";
}

// Draining is a flag of its own, not derived from the bar: it goes up even at value 0 and blocks
// pick-ups until a frame finds the bar empty and clears it.
TEST_F(FeverTest, ABreakOnAnEmptyBarClearsItselfOnTheNextFrame) {
    fever->ResetFever();
    EXPECT_TRUE(fever->Draining());
    fever->IncrementFever();
    EXPECT_EQ(bar->Value(), 0);
    Frames(1);
    EXPECT_FALSE(fever->Draining());
    fever->IncrementFever();
    EXPECT_NEAR(bar->Value(), 0.05f, 1e-6f);
}

TEST_F(FeverTest, GameOverDuringFeverStopsEverythingButTheTowerFlag) {
    PickUps(20);
    Seconds(0.5);
    fever->CancelFeverGameOver();
    EXPECT_TRUE(fever->IsGameOver());
    EXPECT_FALSE(fever->FeverOn());
    EXPECT_TRUE(fever->Draining());
    EXPECT_TRUE(w.tower->FeverEnabled) << "game over leaves the tower's flag alone";
    // Half a second of fever has taken the bar to about 0.9. The faster drain empties that in 0.45
    // s, well within the waits that follow.
    const float startValue = bar->Value();
    Seconds(0.1);
    EXPECT_NEAR(bar->Value(), startValue - 0.2f, 0.02f) << "drains at 2 per second";
    Seconds(0.15);
    EXPECT_NEAR(background->Alpha(), 0, 1e-4f);
    Seconds(0.1);
    EXPECT_NEAR(label->LocalScale().x, 0, 1e-4f);
    Seconds(1.0);
    EXPECT_NEAR(label->LocalScale().x, 0, 1e-4f) << "no pulse after game over";
    EXPECT_NEAR(background->Alpha(), 0, 1e-4f) << "no blinking after game over";
    EXPECT_EQ(bar->Value(), 0);
    // Twenty-five pick-ups would be enough for another fever, so an empty bar and a score still at
    // the first bonus show that game over blocks counting for good.
    PickUps(25);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(Global::CurrentScore, 100);
}

TEST_F(FeverTest, TuningOperationsCopyTheTwelveValues) {
    w.tower->topDrag = 0.1f;
    w.tower->difficultyWindSpeed = 0.7f;
    w.tower->zSway = 0.3f;
    fever->TopDragFever = 5;
    fever->DifficulyWindSpeedFever = 6;
    fever->ZswayFever = 7;
    // The order matters: the tower's values must be stored before the fever values overwrite them,
    // or the reset would have nothing original to restore. The test samples four of the values;
    // forceScale was never set here, so 0.075 is the tower's own default coming back.
    fever->StoringBalanceValues();
    fever->ChangeBalanceValues();
    EXPECT_EQ(w.tower->topDrag, 5);
    EXPECT_EQ(w.tower->difficultyWindSpeed, 6);
    EXPECT_EQ(w.tower->zSway, 7);
    EXPECT_EQ(w.tower->forceScale, fever->ForceScaleFever);
    fever->ResetBalanceValue();
    EXPECT_EQ(w.tower->topDrag, 0.1f);
    EXPECT_EQ(w.tower->difficultyWindSpeed, 0.7f);
    EXPECT_EQ(w.tower->zSway, 0.3f);
    EXPECT_EQ(w.tower->forceScale, 0.075f);
}

}  // namespace
