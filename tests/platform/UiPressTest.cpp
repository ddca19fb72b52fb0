// Which UI element a press reaches: the topmost one whose behaviours take
// presses. Pictures, and elements whose behaviours only animate them (the
// how-to-play hand), let the press through to what lies under them.
#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace {

class PressCounter : public BehaviourOf<PressCounter> {
public:
    static constexpr const char* kClassName = "PressCounter";
    int presses = 0;
    void OnPointerPress() override { ++presses; }
};
REGISTER_BEHAVIOUR(PressCounter);

// Animates its element and has nothing to do with presses.
class Wiggle : public BehaviourOf<Wiggle> {
public:
    static constexpr const char* kClassName = "Wiggle";
    void OnFrame() override {}
};
REGISTER_BEHAVIOUR(Wiggle);

class UiPressTest : public ::testing::Test {
protected:
    UiPressTest() {
        engine.screenSize = {720, 1280};
        canvas = engine.scene.Create("canvas");
        canvas->Add<Canvas>();
        engine.Frame(1.0f / 60);  // the screen is up before the player can press on it
    }
    // An element of size w x h at reference pixels (x, y) from the screen centre.
    SceneObject* Element(const char* name, Vec2 at, Vec2 size, bool sprite = false) {
        SceneObject* o = engine.scene.Create(name, canvas);
        o->SetLocalPosition({at.x, at.y, 0});
        if (sprite)
            o->Add<Sprite>()->size = size;
        else
            o->Add<Image>()->size = size;
        return o;
    }
    void PressAt(Vec2 p) {
        engine.feed.Press(p);
        engine.Frame(1.0f / 60);
        engine.feed.Release();
        engine.Frame(1.0f / 60);
    }
    Engine engine;
    SceneObject* canvas;
};

TEST_F(UiPressTest, OnlyBehavioursWithAPressHandlerSayTheyTakePresses) {
    PressCounter counter;
    Wiggle wiggle;
    EXPECT_TRUE(counter.TakesPointerPress());
    EXPECT_FALSE(wiggle.TakesPointerPress());
}

TEST_F(UiPressTest, AnAnimatedHandOverAButtonLetsThePressThrough) {
    auto* button = Element("button", {0, -240}, {400, 200})->Add<PressCounter>();
    Element("hand", {0, -240}, {110, 110}, true)->Add<Wiggle>();  // drawn over the button
    PressAt({360, 640 - 240});
    EXPECT_EQ(button->presses, 1);
}

TEST_F(UiPressTest, TheTopmostElementThatTakesPressesGetsIt) {
    auto* below = Element("below", {0, 0}, {400, 400})->Add<PressCounter>();
    auto* above = Element("above", {0, 0}, {100, 100})->Add<PressCounter>();
    PressAt({360, 640});
    EXPECT_EQ(above->presses, 1);
    EXPECT_EQ(below->presses, 0);
    PressAt({360 + 150, 640});  // outside the upper one, inside the lower one
    EXPECT_EQ(below->presses, 1);
    PressAt({360 + 250, 640});  // outside both
    EXPECT_EQ(below->presses + above->presses, 2);
}

TEST_F(UiPressTest, AFullScreenImageTakesPressesInEveryCornerOfAnyWindowWhileItIsOnScreen) {
    SceneObject* area = Element("area", {0, 0}, {720, 1280});
    area->Get<Image>()->fillScreen = true;
    auto* tap = area->Add<PressCounter>();
    engine.screenSize = {1280, 720};  // landscape: the reference portrait is a strip in the middle
    engine.Frame(1.0f / 60);
    for (Vec2 corner : {Vec2{2, 2}, Vec2{1278, 2}, Vec2{2, 718}, Vec2{1278, 718}}) PressAt(corner);
    EXPECT_EQ(tap->presses, 4);
    // Moved off the screen (a panel waiting to slide in), it covers nothing.
    area->SetLocalPosition({2400, 0, 0});
    PressAt({640, 360});
    EXPECT_EQ(tap->presses, 4);
}

// A press that began before a screen came up is not a press on it: the screen
// takes presses from its second frame on, and the early one goes nowhere else
// either (not to a button of the world under it).
TEST_F(UiPressTest, APressThatBeganBeforeAScreenCameUpDoesNotActOnIt) {
    SceneObject* over = engine.scene.Create("game over");
    over->Add<Canvas>()->sortOrder = 5;
    over->SetActive(false);
    SceneObject* area = engine.scene.Create("area", over);
    area->Add<Image>()->size = {720, 1280};
    auto* tap = area->Add<PressCounter>();
    auto* below = Element("below", {0, 0}, {400, 400})->Add<PressCounter>();
    engine.Frame(1.0f / 60);

    // The finger comes down in the frame that brings the screen up (between
    // the frame that decided it and the first picture of it).
    over->SetActive(true);
    PressAt({360, 640});
    EXPECT_EQ(tap->presses, 0) << "the early press acted on the new screen";
    EXPECT_EQ(below->presses, 0) << "the early press went through to the screen under it";
    PressAt({360, 640});
    EXPECT_EQ(tap->presses, 1) << "a press on the screen once it was up did not reach it";

    // Hidden and shown again, it is new again.
    over->SetActive(false);
    engine.Frame(1.0f / 60);
    over->SetActive(true);
    PressAt({360, 640});
    EXPECT_EQ(tap->presses, 1);
    EXPECT_EQ(below->presses, 0);
}

TEST(UiRects, AScaledElementCoversItsScaledSize) {
    Engine engine;
    engine.screenSize = {360, 640};  // half the reference: the canvas scales by 0.5
    SceneObject* canvas = engine.scene.Create("canvas");
    canvas->Add<Canvas>();
    SceneObject* o = engine.scene.Create("button", canvas);
    o->SetLocalPosition({100, 200, 0});
    o->SetLocalScale({2, 2, 2});
    o->Add<PauseButton>()->size = {80, 40};
    engine.Frame(1.0f / 60);
    UiRect r;
    ASSERT_TRUE(UiScreenRect(*o, engine.screenSize, r));
    // Centre (180 + 50, 320 + 100); half size 80 x 40 times 2 times 0.5, halved.
    EXPECT_FLOAT_EQ(r.x0, 230 - 40);
    EXPECT_FLOAT_EQ(r.x1, 230 + 40);
    EXPECT_FLOAT_EQ(r.y0, 420 - 20);
    EXPECT_FLOAT_EQ(r.y1, 420 + 20);
    EXPECT_FALSE(UiScreenRect(*canvas, engine.screenSize, r)) << "an object with no element covers nothing";
}

}  // namespace
