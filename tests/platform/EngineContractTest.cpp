// The three rules of the engine contract that behaviours lean on without
// saying so (Behaviour.h, Tween.h): handlers skip what is switched off, the
// later of two tweens on a value wins, and routines ignore activation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/RoutineScheduler.h"
#include "platform/Tween.h"

namespace {

class Counter : public BehaviourOf<Counter> {
public:
    static constexpr const char* kClassName = "ContractCounter";
    int starts = 0, fixed = 0, frames = 0, lates = 0;
    std::vector<long long> ticks;  // frame numbers a routine ran in
    void OnStart() override { ++starts; }
    void OnFixedStep() override { ++fixed; }
    void OnFrame() override { ++frames; }
    void OnLateFrame() override { ++lates; }
    Routine EveryFrame() {
        while (true) {
            ticks.push_back(Time().frameCount);
            co_await NextFrame();
        }
    }
    Routine AfterHalfASecond() {
        ticks.push_back(Time().frameCount);
        co_await WaitSeconds(0.5f);
        ticks.push_back(Time().frameCount);
    }
};
REGISTER_BEHAVIOUR(Counter);

class EngineContract : public ::testing::Test {
protected:
    Engine engine;
};

struct Calls {
    int starts, fixed, frames, lates;
};
void ExpectCalls(const Counter& c, Calls want, const char* who) {
    EXPECT_EQ(c.starts, want.starts) << who;
    EXPECT_EQ(c.fixed, want.fixed) << who;
    EXPECT_EQ(c.frames, want.frames) << who;
    EXPECT_EQ(c.lates, want.lates) << who;
}

TEST_F(EngineContract, PerFrameHandlersSkipInactiveObjectsAndDisabledBehaviours) {
    auto* on = engine.scene.Create("on")->Add<Counter>();
    auto* parent = engine.scene.Create("parent");
    auto* underOff = engine.scene.Create("child", parent)->Add<Counter>();
    auto* off = engine.scene.Create("off")->Add<Counter>();
    auto* disabled = engine.scene.Create("disabled")->Add<Counter>();
    engine.Frame(0.05f);  // 0.05 s: two fixed steps of 0.02 (0.01 carried over)
    ExpectCalls(*on, {1, 2, 1, 1}, "on");
    ExpectCalls(*underOff, {1, 2, 1, 1}, "child");

    parent->SetActive(false);
    off->Object().SetActive(false);
    disabled->SetEnabled(false);
    engine.Frame(0.05f);  // 0.06 s in the accumulator: three fixed steps
    ExpectCalls(*on, {1, 5, 2, 2}, "on");
    ExpectCalls(*underOff, {1, 2, 1, 1}, "child of an inactive parent");
    ExpectCalls(*off, {1, 2, 1, 1}, "inactive object");
    ExpectCalls(*disabled, {1, 2, 1, 1}, "disabled behaviour");

    // Back on: no catch-up for what was missed, just the next frame's calls.
    parent->SetActive(true);
    off->Object().SetActive(true);
    disabled->SetEnabled(true);
    engine.Frame(0.02f);
    ExpectCalls(*on, {1, 6, 3, 3}, "on");
    ExpectCalls(*underOff, {1, 3, 2, 2}, "child");
    ExpectCalls(*off, {1, 3, 2, 2}, "object");
    ExpectCalls(*disabled, {1, 3, 2, 2}, "behaviour");
}

TEST_F(EngineContract, AnObjectCreatedSwitchedOffStartsOnlyOnceSwitchedOn) {
    auto* o = engine.scene.Create("o");
    auto* c = o->Add<Counter>();
    o->SetActive(false);
    engine.Frame(0.05f);
    ExpectCalls(*c, {0, 0, 0, 0}, "never active");
    o->SetActive(true);
    engine.Frame(0.02f);
    ExpectCalls(*c, {1, 1, 1, 1}, "switched on");
}

TEST_F(EngineContract, OfTwoTweensOnOneValueTheLaterStartedWinsEachFrameWhileBothRun) {
    auto* o = engine.scene.Create("o");
    engine.Frame(0.0f);
    // Out-quad: k(t) = 1 - (1 - t)^2.
    Tween::LocalMoveX(*o, 10.0f, 1.0f);  // A: 0 → 10 over 1 s
    engine.Frame(0.25f);                 // A at t = 0.25: k = 0.4375
    EXPECT_NEAR(o->LocalPosition().x, 4.375f, 1e-4f);
    Tween::LocalMoveX(*o, -10.0f, 0.5f);  // B: 4.375 → -10 over 0.5 s, started later
    engine.Frame(0.25f);  // A would give 7.5; B at t = 0.5 (k = 0.75) gives 4.375 - 14.375 * 0.75
    EXPECT_NEAR(o->LocalPosition().x, -6.40625f, 1e-4f);
    engine.Frame(0.25f);  // A would give 9.375; B ends at -10
    EXPECT_NEAR(o->LocalPosition().x, -10.0f, 1e-4f);
    EXPECT_EQ(Tween::Count(o), 1);
    engine.Frame(0.25f);  // B is done: A, still running, ends at its own end
    EXPECT_NEAR(o->LocalPosition().x, 10.0f, 1e-4f);
    EXPECT_EQ(Tween::Count(o), 0);
}

TEST_F(EngineContract, TheOrderOfStartingDecidesNotTheOrderOfEnding) {
    auto* o = engine.scene.Create("o");
    engine.Frame(0.0f);
    Tween::LocalMoveY(*o, 8.0f, 0.5f);  // A: short, started first
    Tween::LocalMoveY(*o, 2.0f, 2.0f);  // B: long, started later, also from 0
    engine.Frame(0.25f);  // A would give 6; B at t = 0.125: k = 1 - 0.875^2 = 0.234375
    EXPECT_NEAR(o->LocalPosition().y, 0.46875f, 1e-4f);
    engine.Frame(0.25f);  // A ends at 8, but B (t = 0.25, k = 0.4375) is applied after it
    EXPECT_NEAR(o->LocalPosition().y, 0.875f, 1e-4f);
    engine.Frame(0.25f);  // B alone: t = 0.375, k = 1 - 0.625^2 = 0.609375
    EXPECT_NEAR(o->LocalPosition().y, 1.21875f, 1e-4f);
}

TEST_F(EngineContract, RoutinesKeepRunningOnADeactivatedObjectAndADisabledBehaviour) {
    auto* a = engine.scene.Create("a")->Add<Counter>();
    auto* b = engine.scene.Create("b")->Add<Counter>();
    engine.Frame(0.1f);
    a->StartRoutine("Tick", a->EveryFrame());
    b->StartRoutine("Tick", b->EveryFrame());
    a->Object().SetActive(false);
    b->SetEnabled(false);
    engine.RunFrames(3, 0.1f);
    EXPECT_EQ(a->ticks.size(), 4u);  // once inside the start, then one per frame
    EXPECT_EQ(b->ticks.size(), 4u);
    EXPECT_EQ(engine.routines().Count(a, "Tick"), 1);
    EXPECT_EQ(a->frames, 1);  // while its handlers did not run
}

TEST_F(EngineContract, RoutinesStartOnAnInactiveObjectButNotBeforeItIsInTheScene) {
    auto* o = engine.scene.Create("o");
    auto* c = o->Add<Counter>();
    o->SetActive(false);
    c->StartRoutine("Early", c->AfterHalfASecond());  // dormant: not in the scene yet
    EXPECT_TRUE(c->ticks.empty());
    EXPECT_EQ(engine.routines().Count(c, "Early"), 0);

    engine.Frame(0.1f);  // awoken, still inactive
    ASSERT_FALSE(o->ActiveInHierarchy());
    c->StartRoutine("Wait", c->AfterHalfASecond());
    ASSERT_EQ(c->ticks.size(), 1u);  // ran up to its wait inside the call
    engine.RunFrames(4, 0.1f);
    EXPECT_EQ(c->ticks.size(), 1u);  // 0.4 s of its 0.5
    engine.Frame(0.1f);
    ASSERT_EQ(c->ticks.size(), 2u);
    EXPECT_EQ(c->ticks[1] - c->ticks[0], 5);
    EXPECT_EQ(c->starts, 0);  // the object never ran a handler
}

TEST_F(EngineContract, RoutinesStillEndWithTheirObject) {
    auto* o = engine.scene.Create("o");
    auto* c = o->Add<Counter>();
    engine.Frame(0.1f);
    o->SetActive(false);
    c->StartRoutine("Tick", c->EveryFrame());
    Destroy(o);
    engine.Frame(0.1f);
    EXPECT_EQ(engine.routines().Count(), 0);
}

}  // namespace
