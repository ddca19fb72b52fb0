// Height markers, the height result panel, and the prompts.
#include <gtest/gtest.h>

#include "feedback/AnimateTapToContinue.h"
#include "feedback/HeightAnimation.h"
#include "feedback/HeightTextAnim.h"
#include "feedback/HowToPlay.h"
#include "feedback/LabelPlate.h"
#include "feedback/PerfectmESSAGE.h"
#include "feedback/TapToContinueBehaviour.h"
#include "level/LevelFixture.h"
#include "platform/Tween.h"

namespace {

// Builds the level before each test, so `S()` and `w` can be used from the first line. A derived
// fixture that overrides SetUp has to call this one first, because its own objects are created in
// that scene.
class FeedbackTest : public LevelFixture {
protected:
    void SetUp() override { BuildLevel(); }

    // Makes a new object on each call, so two calls with "Box" stand for two different boxes.
    // Tests pass the collider straight to OnTriggerBegin, so no physics contact is needed, and it
    // is placed 50 units off along x to keep it out of the way.
    Collider& Toucher(const std::string& tag) {
        SceneObject* o = S().Create("Toucher" + tag);
        o->tag = tag;
        o->SetPosition({50, 0, 0});
        return *o->Add<BoxCollider>();
    }
};

class MarkerTest : public FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        marker = S().Create("Marker");
        anim = marker->Add<HeightAnimation>();
        anim->ColorA = Color(1, 0.8f, 0, 1);
        panel = S().Create("Panel", marker);
        // Three different values, so a pop that came back to one uniform scale would be caught by
        // the x and z checks.
        panel->SetLocalScale({2, 1, 0.5f});
        // Starts white so that the change to ColorA can be seen: green has to fall from 1 to 0.8
        // and blue from 1 to 0.
        MakeLabel("Text", panel, "20 M")->Get<TextLabel>()->color = Color::White();
        // One frame lets the new components start up before a test calls them.
        Frames(1);
    }
    SceneObject* marker = nullptr;
    SceneObject* panel = nullptr;
    HeightAnimation* anim = nullptr;
};

TEST_F(MarkerTest, ReactsToTheFirstBoxOnlyAndOnce) {
    anim->OnTriggerBegin(Toucher("Player"));
    anim->OnTriggerBegin(Toucher("Untagged"));
    EXPECT_FALSE(anim->Reached);
    // A tag other than "Box" must not start the pop either, which the flag alone would not show.
    EXPECT_EQ(Tween::Count(panel), 0);

    anim->OnTriggerBegin(Toucher("Box"));
    EXPECT_TRUE(anim->Reached) << "reached before the pop has played";
    EXPECT_EQ(Tween::Count(panel), 1);
    // The first pop is still running at 0.2 s, so a second box that was not ignored would have a
    // tween to add to or restart.
    Seconds(0.2);
    anim->OnTriggerBegin(Toucher("Box"));
    EXPECT_EQ(Tween::Count(panel), 1) << "later boxes change nothing";

    Seconds(0.08);
    // 0.28 s after the first box the panel is near its largest, more than 15% above its resting 2.
    EXPECT_GT(panel->LocalScale().x, 2.3f);
    const Color c = LabelOn(panel->Child(0))->color;
    EXPECT_NEAR(c.g, 0.8f, 1e-4f);  // ColorA (1, 0.8, 0)
    EXPECT_NEAR(c.b, 0, 1e-4f);
    Seconds(0.3);
    // At 0.58 s the pop is over and the panel is back at its own scale on each axis, not at 1.
    EXPECT_NEAR(panel->LocalScale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(panel->LocalScale().z, 0.5f, 1e-4f);
}

class HeightPanelTest : public FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        // The panel is built under `endGame`, which is made active first so that the components
        // added below can start in the frame at the end.
        w.endGame->SetActive(true);
        panelObj = S().Create("HeightPanel", w.endGame);
        // The resting scale. It is set before HeightTextAnim is added, since start-up replaces it
        // with the enlarged one and the animation has to return to 0.8.
        panelObj->SetLocalScale({0.8f, 0.8f, 0.8f});
        // Panel and labels begin with alpha 0, so the alpha of 1 found later can only come from
        // the fade-in.
        panelObj->Add<Image>()->color = Color(0.2f, 0.2f, 0.2f, 0);
        height = MakeLabel("Height", panelObj);
        height->Get<TextLabel>()->color = Color(1, 1, 1, 0);
        best = MakeLabel("Best", panelObj);
        best->Get<TextLabel>()->SetAlpha(0);
        text = panelObj->Add<HeightTextAnim>();
        text->Golden = Color(1, 0.84f, 0, 1);
        Frames(1);
    }
    SceneObject* panelObj = nullptr;
    SceneObject* height = nullptr;
    SceneObject* best = nullptr;
    HeightTextAnim* text = nullptr;
};

TEST_F(HeightPanelTest, WaitsEnlargedThenShrinksToRestWhileFadingIn) {
    // Start-up alone has enlarged the panel from 0.8 to 4, before Anim is called.
    EXPECT_NEAR(panelObj->LocalScale().x, 4.0f, 1e-5f);
    Global::TargetScore = 300;
    text->Anim(20, 0.8f);
    EXPECT_EQ(w.Text(height), "20M");
    SceneObject* multiplier = w.score->Child(1);
    EXPECT_NEAR(multiplier->LocalScale().x, 4.0f, 1e-5f);
    // The checks follow one timeline from the call: at 0.4 s the panel is at rest and opaque but
    // the count-up has not begun, at 0.55 s it has, and at 0.95 s the multiplier has also shrunk
    // to 0.8.
    Seconds(0.4);
    EXPECT_NEAR(panelObj->LocalScale().x, 0.8f, 1e-4f);
    EXPECT_NEAR(height->Get<TextLabel>()->Alpha(), 1, 1e-4f);
    EXPECT_NEAR(best->Get<TextLabel>()->Alpha(), 1, 1e-4f);
    EXPECT_NEAR(panelObj->Get<Image>()->Alpha(), 1, 1e-4f);
    EXPECT_FALSE(w.global->UpdateScore);
    Seconds(0.15);
    EXPECT_TRUE(w.global->UpdateScore) << "the count-up starts half a second in";
    Seconds(0.4);
    EXPECT_NEAR(multiplier->LocalScale().x, 0.8f, 1e-4f);
    EXPECT_NEAR(LabelOn(multiplier)->Alpha(), 1, 1e-4f);
    EXPECT_NEAR(w.score->Child(0)->Get<Image>()->Alpha(), 0.8f, 1e-4f);
}

TEST_F(HeightPanelTest, NoMarkerReachedShowsZeroAndStartsNoCountUp) {
    // Made opaque first, so that the 0 found a second later shows a real fade and not an image
    // that was clear all along.
    w.score->Child(0)->Get<Image>()->SetAlpha(1);
    text->Anim(0, 0);
    EXPECT_EQ(w.Text(height), "0M");
    // Twice the half second after which a count-up would have begun.
    Seconds(1.0);
    EXPECT_NEAR(w.score->Child(0)->Get<Image>()->Alpha(), 0, 1e-4f);
    EXPECT_FALSE(w.global->UpdateScore);
}

TEST_F(HeightPanelTest, NoMarkerReachedKeepsTheScoreAwayFromAnEarlierLevelsTarget) {
    Global::TargetScore = 11970;  // the last level's result, never reset by start-up
    // 12 is far from the old target of 11970, so a count-up started by mistake would move it
    // within the two seconds waited.
    Global::CurrentScore = 12;
    text->Anim(0, 0);
    Seconds(2.0);
    EXPECT_FALSE(w.global->UpdateScore);
    EXPECT_EQ(Global::CurrentScore, 12);
}

TEST_F(HeightPanelTest, GoldenBeforeAnimStaysGoldenThroughTheFadeIn) {
    // The order is the point of the test: Anim comes second and may raise the alpha, but must not
    // put back the colour from before. Hence the exact comparison of red, green and blue, and a
    // tolerance for alpha alone.
    text->GoldenColor();
    text->Anim(35, 0.8f);
    Seconds(1.0);
    for (const Color c : {height->Get<TextLabel>()->color, panelObj->Get<Image>()->color}) {
        EXPECT_EQ(c.r, 1);  // Golden (1, 0.84, 0)
        EXPECT_EQ(c.g, 0.84f);
        EXPECT_EQ(c.b, 0);
        EXPECT_NEAR(c.a, 1, 1e-4f);
    }
}

TEST_F(FeedbackTest, GameOverLabelsPulseAroundTheirScalesAtActivation) {
    SceneObject* screenChild = S().Create("Prompts", w.gameOver);
    auto* prompts = screenChild->Add<TapToContinueBehaviour>();
    SceneObject* tryAgain = MakeLabel("TryAgain", w.gameOver);
    SceneObject* tap = MakeLabel("Tap", w.gameOver);
    prompts->TryAgainText = tryAgain;
    prompts->TapToContinueText = tap;
    Frames(1);
    // Changed after the first frame but before the screen is activated, so the defaults of 2 and
    // 0.5 read below prove that the scales are taken at activation and not at creation.
    tryAgain->SetLocalScale({2, 2, 2});
    tap->SetLocalScale({0.5f, 0.5f, 0.5f});
    w.gameOver->SetActive(true);
    EXPECT_EQ(prompts->DefaultScaleTA, 2);
    EXPECT_EQ(prompts->DefaultScaleTTC, 0.5f);
    prompts->AnimateGameOverUi();

    // The starting values lie outside the range of the pulses, so the first sample replaces them.
    float taMax = 0, taMin = 10, tapMax = 0, tapMin = 10;
    for (int i = 0; i < 60 * 4; ++i) {
        Frames(1);
        // Skips the first 120 frames, two seconds, and measures the two seconds after them.
        if (i < 120) continue;  // past the first beats
        taMax = std::max(taMax, tryAgain->LocalScale().x);
        taMin = std::min(taMin, tryAgain->LocalScale().x);
        tapMax = std::max(tapMax, tap->LocalScale().x);
        tapMin = std::min(tapMin, tap->LocalScale().x);
    }
    // Both labels swell to 1.2 times their own scale: 2 x 1.2 = 2.4 and 0.5 x 1.2 = 0.6, and come
    // back to where they began.
    EXPECT_NEAR(taMax, 2.4f, 0.02f);
    EXPECT_NEAR(taMin, 2.0f, 0.02f);
    EXPECT_NEAR(tapMax, 0.6f, 0.01f);
    EXPECT_NEAR(tapMin, 0.5f, 0.01f);
}

TEST_F(FeedbackTest, ATapPromptPulsesOnItsOwnFromCreation) {
    SceneObject* prompt = MakeLabel("Prompt", nullptr, "TAP");
    prompt->SetLocalScale({3, 3, 3});
    // Added after the scale is set, and nothing else is called: the pulse has to begin by itself
    // and go from 3 to 3 x 1.1 = 3.3.
    prompt->Add<AnimateTapToContinue>();
    float hi = 0, lo = 10;
    for (int i = 0; i < 60 * 3; ++i) {
        Frames(1);
        hi = std::max(hi, prompt->LocalScale().x);
        // The low is taken after the first second, so it shows the label returning to 3 and not
        // merely starting there.
        if (i > 60) lo = std::min(lo, prompt->LocalScale().x);
    }
    EXPECT_NEAR(hi, 3.3f, 0.02f);
    EXPECT_NEAR(lo, 3.0f, 0.02f);
}

TEST_F(FeedbackTest, TheHintSlidesAndKeepsSlidingAfterFadingOut) {
    SceneObject* back = S().Create("HintBack");
    back->Add<Sprite>();
    SceneObject* hint = S().Create("Hint", back);
    hint->Add<Sprite>();
    auto* htp = hint->Add<HowToPlay>();
    htp->leftTarget = -100;
    htp->RightTarget = 100;
    Frames(1);
    // Checks fall in the middle of each 1.28 s half-beat, away from the turns.
    Seconds(1.2);
    EXPECT_LT(hint->LocalPosition().x, -95);
    Seconds(1.28);
    EXPECT_GT(hint->LocalPosition().x, 95);
    // Called while the hint is at the right end. It fades the hint and its background, yet 1.28 s
    // later the hint must have crossed to the left as before.
    htp->KillHTP();
    Seconds(1.28);
    EXPECT_LT(hint->LocalPosition().x, -95) << "the slide goes on";
    EXPECT_NEAR(hint->Get<Sprite>()->Alpha(), 0, 1e-4f);
    EXPECT_NEAR(back->Get<Sprite>()->Alpha(), 0, 1e-4f);
}

TEST_F(FeedbackTest, TheBonusMessageRisesFromWhereItIsAndReturnsAfterOneNinetyEight) {
    SceneObject* message = MakeLabel("Perfect", nullptr, "PERFECT");
    // The height at start-up, 200, is the one the message returns to, although the rise begins at
    // 250.
    message->SetPosition({10, 200, 0});
    message->Get<TextLabel>()->SetAlpha(0);
    auto* perfect = message->Add<PerfectmESSAGE>();
    Frames(1);
    message->SetPosition({10, 250, 0});  // moved after start-up: the rise starts here
    perfect->ShowBonusMessage();
    Seconds(0.97);
    EXPECT_GT(message->Get<TextLabel>()->Alpha(), 0.9f);
    EXPECT_GT(message->Position().y, 250);
    Seconds(0.95);  // 1.93 s after the call
    // Shortly before the return the message has climbed more than 40 units above 250, so the 200
    // that follows is a jump back and not the end of a slow descent.
    EXPECT_GT(message->Position().y, 290);
    Seconds(0.08);  // 2.01 s
    EXPECT_EQ(message->Position().y, 200);
    EXPECT_EQ(message->Position().x, 10);
    EXPECT_NEAR(message->Get<TextLabel>()->Alpha(), 0, 1e-3f);
    Seconds(0.1);
    EXPECT_EQ(message->Position().y, 200) << "the rest of the rise does not lift it again";
}

// A rung's plate is as opaque as its label: the end of the run fades the
// labels out and the plates must not stand empty.
TEST_F(MarkerTest, ARungsPlateFadesWithItsLabel) {
    Image* plate = panel->Add<Image>();
    // Opaque at first, so the 0.6 after one frame shows that LabelPlate has set it: the plate's
    // alpha times the label's, 0.6 x 1.
    plate->color = Color(0, 0, 0, 1);
    panel->Add<LabelPlate>()->plateAlpha = 0.6f;
    Frames(1);
    EXPECT_FLOAT_EQ(plate->color.a, 0.6f);
    TextLabel* text = panel->Child(0)->Get<TextLabel>();
    Tween::Fade(*text, 0, 0.3f);
    Frames(9);  // 0.15 s: halfway through the fade, by the game's easing
    EXPECT_GT(plate->color.a, 0.0f);
    EXPECT_LT(plate->color.a, 0.6f);
    // Holds at whatever point the easing has reached: with the label at 0.5, for instance, the
    // plate would be at 0.3.
    EXPECT_FLOAT_EQ(plate->color.a, 0.6f * text->color.a);
    // Half a second more, well past the end of the 0.3 s fade.
    Frames(30);
    EXPECT_FLOAT_EQ(text->color.a, 0.0f);
    EXPECT_FLOAT_EQ(plate->color.a, 0.0f) << "the plate stayed after its label had gone";
}

}  // namespace
