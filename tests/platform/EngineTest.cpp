// The engine contract: frame order, start-up, routines, tweens, template copies,
// deferred destroy, scene reloads, execution order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/RoutineScheduler.h"
#include "platform/Ui.h"

namespace {
// Runs a real Engine one frame at a time and checks what behaviours and game code observe. Small
// recording behaviours append to g_trace as their handlers run, and a test compares the whole
// sequence, so a missing, extra or misplaced call fails it. Where time matters, the step handed to
// Frame is picked so that the number of fixed steps and the end of each wait or tween can be
// worked out by hand. Frame(0.0f) lets new objects come up without a fixed step. The sound and
// flush tests at the end build their own Engine and leave g_trace alone.
std::vector<std::string> g_trace;

// Builds each entry from id at the moment the handler runs. Tests set id on the pointer returned
// by Add, which is early enough because the creation handlers wait for the object's first frame.
class Tracer : public BehaviourOf<Tracer> {
public:
    static constexpr const char* kClassName = "Tracer";
    std::string id = "t";
    int order = 0;
    // One reference to an object and one to a behaviour, so the template test can check that both
    // kinds are remapped.
    Ref<SceneObject> target;
    Ref<Tracer> buddy;
    // Returns a plain member so that a test can choose the order per instance, after Add but
    // before the behaviour joins the run list.
    int ExecutionOrder() const override { return order; }
    void OnCreate() override { g_trace.push_back(id + ".create"); }
    void OnActivate() override { g_trace.push_back(id + ".activate"); }
    void OnStart() override { g_trace.push_back(id + ".start"); }
    void OnFixedStep() override { g_trace.push_back(id + ".fixed"); }
    void OnFrame() override { g_trace.push_back(id + ".frame"); }
    void OnLateFrame() override { g_trace.push_back(id + ".late"); }
};
// The template test expects id, target and buddy to arrive in the copy. order is not listed here.
REGISTER_BEHAVIOUR(Tracer, Field("id", &Tracer::id), Field("target", &Tracer::target), Field("buddy", &Tracer::buddy));

class EngineTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture, and so a new Engine, for each test, but g_trace is
    // global and would carry entries over from the test before.
    void SetUp() override { g_trace.clear(); }
    Engine engine;
};

TEST_F(EngineTest, FrameRunsPhasesInOrderWithFixedStepsFromTheAccumulator) {
    auto* o = engine.scene.Create("a");
    o->Add<Tracer>()->id = "a";
    engine.Frame(0.05f);  // 2 fixed steps of 0.02, 0.01 carried over
    // Creation, activation and start all come before the first fixed step of the same frame, so a
    // step never meets a behaviour that has not started.
    std::vector<std::string> expect{"a.create", "a.activate", "a.start", "a.fixed", "a.fixed", "a.frame", "a.late"};
    EXPECT_EQ(g_trace, expect);
    g_trace.clear();
    engine.Frame(0.01f);  // 0.01 + 0.01 = one more step
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.fixed", "a.frame", "a.late"}));
}

// Handlers a class has, declared by itself or by a base between it and Behaviour.
class FrameOnly : public BehaviourOf<FrameOnly> {
public:
    static constexpr const char* kClassName = "FrameOnly";
    void OnFrame() override { g_trace.push_back("frameonly.frame"); }
};
class LateBase : public Behaviour {
public:
    void OnLateFrame() override { g_trace.push_back("late.late"); }
};
// Gets OnLateFrame from a hand-written base and goes through ComponentOf, so its handler mask is
// not narrowed: it includes the frame bit although neither class here declares OnFrame. That call
// leaves nothing in the trace.
class LateAndFixed : public ComponentOf<LateAndFixed, LateBase> {
public:
    static constexpr const char* kClassName = "LateAndFixed";
    void OnFixedStep() override { g_trace.push_back("late.fixed"); }
};

TEST_F(EngineTest, OnlyTheHandlersAClassHasAreCalled) {
    EXPECT_EQ(FrameOnly().Handlers(), unsigned{Behaviour::kFrameHandler});
    EXPECT_EQ(Tracer().Handlers(),
              unsigned{Behaviour::kFixedStepHandler | Behaviour::kFrameHandler | Behaviour::kLateFrameHandler});
    // Not made by BehaviourOf: every handler is called, as it always was.
    EXPECT_EQ(LateAndFixed().Handlers(),
              unsigned{Behaviour::kFixedStepHandler | Behaviour::kFrameHandler | Behaviour::kLateFrameHandler});
    engine.scene.Create("f")->Add<FrameOnly>();
    engine.scene.Create("l")->Add<LateAndFixed>();
    engine.Frame(0.02f);
    // A phase finishes for all behaviours before the next begins: late.fixed comes first although
    // the FrameOnly object was created earlier. The 0.02 s frame gives exactly one fixed step.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"late.fixed", "frameonly.frame", "late.late"}));
}

class StepClock : public BehaviourOf<StepClock> {
public:
    static constexpr const char* kClassName = "StepClock";
    std::vector<double> seen;
    void OnFixedStep() override { seen.push_back(Time().gameTime); }
};
REGISTER_BEHAVIOUR(StepClock);

TEST_F(EngineTest, EachFixedStepSeesItsOwnGameTime) {
    auto* c = engine.scene.Create("c")->Add<StepClock>();
    engine.Frame(0.05f);  // two steps in one frame
    ASSERT_EQ(c->seen.size(), 2u);
    // Inside a step gameTime is the end of that step, 1 x 0.02 and then 2 x 0.02. After the frame
    // it reads 0.05, which includes the 0.01 s still waiting in the accumulator.
    EXPECT_NEAR(c->seen[0], 0.02, 1e-9);
    EXPECT_NEAR(c->seen[1], 0.04, 1e-9);
    EXPECT_NEAR(engine.time.gameTime, 0.05, 1e-6);  // the frame's own time outside the steps
}

TEST_F(EngineTest, FrameStepIsCappedAndScaled) {
    engine.time.timeScale = 0.5f;
    engine.Frame(2.0f);
    // The cap comes before the scale: 2.0 s is cut to 1/3 s, then halved to about 0.167 s. Scaling
    // first would give 1.0 s, capped to 1/3. Real time takes the full 2 s.
    EXPECT_FLOAT_EQ(engine.time.deltaTime, (1.0f / 3.0f) * 0.5f);
    EXPECT_NEAR(engine.time.realTime, 2.0, 1e-9);
}

class Spawner : public BehaviourOf<Spawner> {
public:
    static constexpr const char* kClassName = "Spawner";
    int left = 3;
    void OnStart() override {
        g_trace.push_back("spawn" + std::to_string(left));
        if (left > 0) {
            auto* copy = Instantiate(Object(), {0, 0, 0}, Quat::Identity());
            // Instantiate runs the copy's create and activate handlers but not OnStart, so the
            // count can still be set here. It drops by one per copy, which is what ends the chain:
            // 3, 2, 1, 0.
            copy->Get<Spawner>()->left = left - 1;
        }
    }
};
REGISTER_BEHAVIOUR(Spawner);

TEST_F(EngineTest, ObjectsCreatedDuringStartUpStartInTheSameFrame) {
    engine.scene.Create("s")->Add<Spawner>();
    engine.Frame(1.0f / 60);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"spawn3", "spawn2", "spawn1", "spawn0"}));
    // The first object plus three copies; the one that starts with 0 makes no more.
    EXPECT_EQ(engine.scene.Roots().size(), 4u);
}

TEST_F(EngineTest, ExecutionOrderThenCreationOrder) {
    auto* late = engine.scene.Create("late")->Add<Tracer>();
    late->id = "late";
    auto* early = engine.scene.Create("early")->Add<Tracer>();
    early->id = "early";
    early->order = -100;
    engine.Frame(0.0f);
    // Create and activate follow the order of creation, while start, frame and late follow
    // ExecutionOrder, lowest first. A zero-length frame has no fixed step, hence no .fixed
    // entries.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"late.create", "late.activate", "early.create", "early.activate",
                                                 "early.start", "late.start", "early.frame", "late.frame",
                                                 "early.late", "late.late"}));
}

// Merges a new, earlier-running behaviour into the run list in the middle of the frame pass.
class Reshaper : public BehaviourOf<Reshaper> {
public:
    static constexpr const char* kClassName = "Reshaper";
    bool done = false;
    void OnFrame() override {
        g_trace.push_back("r.frame");
        // Without this guard each frame would add another early-running Tracer.
        if (done) return;
        done = true;
        auto* early = Object().GetScene().Create("early")->Add<Tracer>();
        early->id = "early";
        // Set before the merge below, so that the newcomer belongs ahead of this behaviour and the
        // list shifts under the running pass.
        early->order = -100;
        // Called from inside the frame pass on purpose. A pass that merely kept its index would
        // meet this behaviour again once something is inserted before it.
        Object().GetScene().MergeNewBehaviours();
    }
};

TEST_F(EngineTest, APassGoesOnOverTheListWhenAHandlerReshapesIt) {
    engine.scene.Create("r")->Add<Reshaper>();
    engine.scene.Create("b")->Add<FrameOnly>();
    engine.Frame(0.0f);
    // Every behaviour after the reshaping one still has its frame, once.
    EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "frameonly.frame"), 1);
    g_trace.clear();
    engine.Frame(0.0f);
    // The newcomer was merged during the previous frame, yet its create, activate and start
    // handlers run only now, followed by its first frame call ahead of r. Only Tracer records a
    // late call here.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"early.create", "early.activate", "early.start", "early.frame", "r.frame", "frameonly.frame",
                                                 "early.late"}));
}

TEST_F(EngineTest, InactiveObjectIsCreatedOnFirstActivation) {
    auto* parent = engine.scene.Create("p");
    auto* child = engine.scene.Create("c", parent);
    child->Add<Tracer>()->id = "c";
    parent->SetActive(false);
    engine.Frame(0.0f);
    // An inactive parent holds back even OnCreate on the child, although the child itself was
    // never switched off.
    EXPECT_TRUE(g_trace.empty());
    parent->SetActive(true);
    // Both handlers run inside SetActive, with no frame in between. OnStart is left to the next
    // frame.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.create", "c.activate"}));
    engine.Frame(0.0f);
    EXPECT_EQ(g_trace.back(), "c.late");
}

// Notes the real time when a routine starts and again when its wait is over, so the size of marks
// tells how far the routines have come. All routines on one Waiter share the list.
class Waiter : public BehaviourOf<Waiter> {
public:
    static constexpr const char* kClassName = "Waiter";
    std::vector<double> marks;
    Routine Wait(float s, bool real) {
        marks.push_back(Time().realTime);
        // Picks the clock the wait runs on. The marks use real time in both cases.
        if (real) co_await WaitSeconds(s);
        else co_await WaitGameSeconds(s);
        marks.push_back(Time().realTime);
    }
    Routine Repeat() {
        marks.push_back(Time().realTime);
        co_await WaitSeconds(0.1f);
        // Starts its successor under the same name and then returns, so each chain keeps one live
        // instance and the count by name stays steady.
        StartRoutine("Repeat", Repeat());
    }
};
REGISTER_BEHAVIOUR(Waiter);

TEST_F(EngineTest, RoutineRunsFirstStepInsideStartAndResumesWhenRealTimeIsUp) {
    auto* w = engine.scene.Create("w")->Add<Waiter>();
    // A routine started before its object's first frame does not run, so the tests run a frame
    // before StartRoutine.
    engine.Frame(0.1f);
    w->StartRoutine("Wait", w->Wait(0.3f, true));
    ASSERT_EQ(w->marks.size(), 1u);  // ran up to the wait inside the call
    EXPECT_NEAR(w->marks[0], 0.1, 1e-6);
    engine.Frame(0.1f);
    engine.Frame(0.1f);
    EXPECT_EQ(w->marks.size(), 1u);  // 0.3 s: not yet (started at 0.1)
    engine.Frame(0.1f);
    ASSERT_EQ(w->marks.size(), 2u);  // 0.4 s
    EXPECT_NEAR(w->marks[1], 0.4, 1e-6);
}

TEST_F(EngineTest, RealTimeWaitsIgnoreTimeScaleButGameTimeWaitsDoNot) {
    auto* w = engine.scene.Create("w")->Add<Waiter>();
    engine.Frame(0.0f);
    engine.time.timeScale = 0.0f;
    w->StartRoutine("Real", w->Wait(0.5f, true));
    auto* g = engine.scene.Create("g")->Add<Waiter>();
    engine.Frame(0.0f);
    g->StartRoutine("Game", g->Wait(0.5f, false));
    // Sixty frames make one real second but, at time scale 0, no game time. The real wait of 0.5 s
    // ends and adds its second mark; the game wait keeps only its first.
    engine.RunFrames(60, 1.0f / 60);
    EXPECT_EQ(w->marks.size(), 2u);
    EXPECT_EQ(g->marks.size(), 1u);
}

TEST_F(EngineTest, StoppingANameStopsEveryInstanceAndRepeatsDoNotAllocateFrames) {
    auto* w = engine.scene.Create("w")->Add<Waiter>();
    engine.Frame(0.0f);
    w->StartRoutine("Repeat", w->Repeat());
    w->StartRoutine("Repeat", w->Repeat());
    w->StartRoutine("Wait", w->Wait(5.0f, true));
    EXPECT_EQ(engine.routines().Count(w, "Repeat"), 2);
    engine.RunSeconds(1.0);
    EXPECT_EQ(engine.routines().Count(w, "Repeat"), 2);
    // Each chain marks once at its start and again after each 0.1 s wait. One of the marks belongs
    // to the Wait routine, which shares the list.
    EXPECT_GE(w->marks.size(), 20u);
    w->StopRoutine("Repeat");
    EXPECT_EQ(engine.routines().Count(w, "Repeat"), 0);
    EXPECT_EQ(engine.routines().Count(w, "Wait"), 1);
    size_t before = w->marks.size();
    engine.RunSeconds(0.5);
    // The 5 s wait is still running but cannot end within these 1.5 s, so any new mark would have
    // to come from a Repeat that was not stopped.
    EXPECT_EQ(w->marks.size(), before);
}

TEST_F(EngineTest, RoutinesDieWithTheirObject) {
    auto* o = engine.scene.Create("w");
    auto* w = o->Add<Waiter>();
    engine.Frame(0.0f);
    w->StartRoutine("Repeat", w->Repeat());
    Destroy(o);
    // The routines are gone as soon as Destroy returns, although the object itself stays until the
    // end of the frame.
    EXPECT_EQ(engine.routines().Count(), 0);
    engine.RunSeconds(0.5);  // must not resume into freed memory
    EXPECT_EQ(engine.scene.ObjectCount(), 0);
}

TEST_F(EngineTest, TweensEaseToTheirEndZeroDurationIsImmediateAndStoppingLeavesTheValue) {
    auto* o = engine.scene.Create("o");
    engine.Frame(0.0f);
    Tween::LocalMoveX(*o, 10.0f, 1.0f);
    engine.RunFrames(30, 1.0f / 60);  // half way: out-quad gives 0.75
    EXPECT_NEAR(o->LocalPosition().x, 7.5f, 1e-3f);
    // Seventy frames in all, past the 1 s duration: the value must stop exactly at 10 and the
    // finished tween must leave the count.
    engine.RunFrames(40, 1.0f / 60);
    EXPECT_FLOAT_EQ(o->LocalPosition().x, 10.0f);
    EXPECT_EQ(Tween::Count(o), 0);

    Tween::Scale(*o, 3.0f, 0.0f);
    // Read with no frame in between: a zero duration sets the value inside the call.
    EXPECT_EQ(o->LocalScale(), (Vec3{3, 3, 3}));

    Tween::LocalMoveY(*o, 4.0f, 1.0f);
    Tween::Scale(*o, 1.0f, 1.0f);
    engine.RunFrames(30, 1.0f / 60);
    float y = o->LocalPosition().y;
    Tween::Kill(o, TweenChannel::Scale);  // only the scale stops
    engine.RunFrames(1, 1.0f / 60);
    // Taken one frame after the kill, so the 60 frames that follow show whether anything still
    // drives the scale. The move on the same object has to carry on to 4.
    Vec3 s = o->LocalScale();
    engine.RunFrames(60, 1.0f / 60);
    EXPECT_EQ(o->LocalScale(), s);
    EXPECT_GT(o->LocalPosition().y, y);
    EXPECT_FLOAT_EQ(o->LocalPosition().y, 4.0f);
}

TEST_F(EngineTest, TweensOfUiElementsAndMaterials) {
    auto* o = engine.scene.Create("o");
    auto* label = o->Add<TextLabel>();
    auto* slider = o->Add<Slider>();
    Material m;
    engine.Frame(0.0f);
    Tween::Fade(*label, 0.0f, 0.5f);
    Tween::ColorTo(m, Color(0, 0, 1, 1), 0.5f);
    Tween::ValueTo(*slider, 5.0f, 0.5f);  // held within 0..1
    // Longer than the 0.5 s tweens, so all three have ended before the local material goes out of
    // scope.
    engine.RunSeconds(0.6);
    EXPECT_FLOAT_EQ(label->color.a, 0.0f);
    EXPECT_EQ(m.color, Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
}

TEST_F(EngineTest, TemplateCopyRemapsReferencesInsideTheCopyOnly) {
    auto* outside = engine.scene.Create("outside");
    auto* tmpl = engine.scene.CreateTemplate("T");
    auto* inner = engine.scene.CreateTemplate("inner", tmpl);
    auto* tr = tmpl->Add<Tracer>();
    tr->id = "copy";
    // Points inside the template, so the copy must point to its own child instead. The inner
    // tracer's target lies outside the tree and must stay the same object.
    tr->target = inner;
    auto* innerTracer = inner->Add<Tracer>();
    innerTracer->id = "inner";
    innerTracer->target = outside;
    tr->buddy = innerTracer;
    engine.Frame(0.0f);
    // Drops whatever was logged so far, leaving only what the copy call itself causes.
    g_trace.clear();

    auto* copy = engine.scene.Instantiate(*tmpl, {1, 2, 3}, Quat::Identity());
    // Creation handlers ran inside the copy call, parent first.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"copy.create", "copy.activate", "inner.create", "inner.activate"}));
    auto* c = copy->Get<Tracer>();
    EXPECT_EQ(c->target.Get(), copy->Child(0));
    EXPECT_EQ(c->buddy.Get(), copy->Child(0)->Get<Tracer>());
    EXPECT_EQ(copy->Child(0)->Get<Tracer>()->target.Get(), outside);
    EXPECT_EQ(copy->Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(tr->target.Get(), inner);  // the template is untouched
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrameAndHandlesNoticeIt) {
    auto* o = engine.scene.Create("o");
    auto* child = engine.scene.Create("child", o);
    auto* t = child->Add<Tracer>();
    t->id = "c";
    engine.Frame(0.0f);
    // Once the next frame has ended, o and t point to removed objects. Only these handles may
    // still be asked.
    Ref<SceneObject> handle = o;
    Ref<Tracer> th = t;
    g_trace.clear();
    Destroy(o);
    EXPECT_TRUE(handle);  // still there until the frame ends
    EXPECT_TRUE(o->IsDestroyed());
    engine.Frame(0.02f);
    // The child is silenced although Destroy was called on its parent, and although 0.02 s is
    // enough for a fixed step.
    EXPECT_TRUE(g_trace.empty());  // no callbacks once destroyed
    EXPECT_FALSE(handle);
    EXPECT_FALSE(th);
    EXPECT_EQ(engine.scene.ObjectCount(), 0);
}

TEST_F(EngineTest, SceneReloadRebuildsEverythingButSurvivors) {
    int builds = 0;
    engine.RegisterScene("SampleScene", [&](Engine& e) {
        ++builds;
        e.scene.Create("level")->Add<Tracer>()->id = "level";
    });
    engine.LoadSceneNow("SampleScene");
    auto* keeper = engine.scene.Create("keeper");
    engine.scene.KeepOnLoad(keeper);
    engine.Frame(0.0f);
    // A handle to the first level object. After the reload it must be empty, while a lookup by
    // name finds the newly built one.
    Ref<SceneObject> level = engine.scene.FindByName("level");
    engine.LoadScene("SampleScene");
    EXPECT_TRUE(level);  // requested loads happen at the end of the frame
    engine.Frame(0.0f);
    EXPECT_FALSE(level);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(engine.scene.FindByName("level"), nullptr);
    // Compares pointers: the survivor is the same object, not one rebuilt under its name.
    EXPECT_EQ(engine.scene.FindByName("keeper"), keeper);
}

TEST_F(EngineTest, ReparentingKeepsTheWorldPlacement) {
    auto* a = engine.scene.Create("a");
    a->SetPosition({10, 0, 0});
    a->SetLocalEuler({0, 90, 0});
    a->SetLocalScale({2, 2, 2});
    auto* b = engine.scene.Create("b");
    b->SetPosition({11, 1, 5});
    b->SetLocalEuler({0, 0, 30});
    Vec3 wp = b->Position();
    Quat wr = b->Rotation();
    // The local placement has to be worked out anew against a parent that is moved, turned and
    // scaled by 2. Detaching below does the reverse.
    b->SetParent(a);
    EXPECT_NEAR(Distance(b->Position(), wp), 0.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(b->Rotation(), wr), 0.0f, 0.05f);
    EXPECT_EQ(a->Child(0), b);
    b->SetSiblingIndex(0);
    b->SetParent(nullptr);
    EXPECT_NEAR(Distance(b->Position(), wp), 0.0f, 1e-4f);
}

TEST_F(EngineTest, NonFinitePlacementsAreRefused) {
    auto* o = engine.scene.Create("o");
    o->SetPosition({1, 2, 3});
    o->SetPosition({std::numeric_limits<float>::infinity(), 0, 0});
    o->SetLocalRotation({std::numeric_limits<float>::quiet_NaN(), 0, 0, 1});
    // A placement is refused as a whole: taking just the finite parts of the second call would
    // have given (1, 0, 0).
    EXPECT_EQ(o->Position(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(IsFinite(o->Rotation()));
}

TEST_F(EngineTest, CameraScreenConversionsRoundTrip) {
    auto* cam = engine.scene.Create("cam");
    cam->tag = "MainCamera";
    auto* c = cam->Add<Camera>();
    cam->SetPosition({0, 10, -10});
    cam->SetRotation(FromEuler({30, 0, 0}));
    engine.Frame(0.0f);
    EXPECT_EQ(engine.MainCamera(), c);
    Vec3 world{3, 1, 20};
    Vec3 s = c->WorldToScreenPoint(world);
    EXPECT_GT(s.z, 0);
    EXPECT_GT(s.x, engine.screenSize.x / 2);  // +x shows to the right
    // s.z carries the depth in front of the camera; without it a screen point would stand for a
    // whole ray, and the way back would not be unique.
    Vec3 back = c->ScreenToWorldPoint(s);
    EXPECT_NEAR(Distance(back, world), 0.0f, 1e-3f);
    // Five units straight ahead of the camera must land in the middle of the default screen, 720
    // by 1280.
    Vec3 centre = c->WorldToScreenPoint(cam->Position() + cam->Rotation() * Vec3{0, 0, 5});
    EXPECT_NEAR(centre.x, 360, 1e-2);
    EXPECT_NEAR(centre.y, 640, 1e-2);
}

TEST_F(EngineTest, CanvasMapsReferencePixelsToTheScreen) {
    auto* canvasObj = engine.scene.Create("canvas");
    canvasObj->Add<Canvas>();
    auto* label = engine.scene.Create("label", canvasObj);
    label->SetLocalPosition({-360, 640, 0});  // the top-left corner of the reference screen
    engine.screenSize = {1440, 2560};
    engine.Frame(0.0f);
    // Both sides are twice the reference, so the scale is 2: 720 - 360 x 2 = 0 across and 1280 +
    // 640 x 2 = 2560 up.
    EXPECT_NEAR(label->Position().x, 0, 1e-3);
    EXPECT_NEAR(label->Position().y, 2560, 1e-3);
    engine.screenSize = {1440, 1280};  // wider than the reference: centred, scaled by height
    engine.Frame(0.0f);
    // The width would allow a scale of 2 but the height only 1, and the smaller is used: 720 - 360
    // = 360 across, 640 + 640 = 1280 up.
    EXPECT_NEAR(label->Position().x, 720 - 360, 1e-3);
    EXPECT_NEAR(label->Position().y, 1280, 1e-3);
}

TEST_F(EngineTest, AnimatorParametersByName) {
    auto* a = engine.scene.Create("a")->Add<Animator>();
    a->SetInteger("CharAnimStat", 2);
    a->SetFloat("RunFactor", 1.5f);
    a->SetInteger("CharAnimStat", 4);
    EXPECT_EQ(a->GetInteger("CharAnimStat"), 4);
    // Counts the sends under this name, not the value: 2 and then 4 were sent, so two.
    EXPECT_EQ(a->IntegerSends("CharAnimStat"), 2);
    EXPECT_FLOAT_EQ(a->GetFloat("RunFactor"), 1.5f);
    EXPECT_EQ(a->GetInteger("Missing"), 0);
}

TEST_F(EngineTest, PrivateMaterialCopyLeavesTheSharedOneAlone) {
    auto shared = std::make_shared<Material>("Crate", Color(1, 0, 0, 1));
    auto* r1 = engine.scene.Create("a")->Add<MeshRenderer>();
    auto* r2 = engine.scene.Create("b")->Add<MeshRenderer>();
    r1->SetMaterial(shared);
    r2->SetMaterial(shared);
    // Gives r1 a material of its own before the colour is changed; writing to the shared one would
    // recolour r2 as well.
    r1->MakeMaterialPrivate()->color = Color(0, 1, 0, 1);
    EXPECT_EQ(r2->GetMaterial()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(r1->GetMaterial()->color, Color(0, 1, 0, 1));
    EXPECT_NE(r1->GetMaterial(), r2->GetMaterial());
}
}  // namespace

namespace {
// The sound service: a cue reaches the installed service with its amount; with
// none installed a cue does nothing.
class CueLog : public ISound {
public:
    void Play(SoundCue cue, int amount) override { heard.push_back({cue, amount}); }
    std::vector<std::pair<SoundCue, int>> heard;
};

TEST(EngineSound, ACueReachesTheInstalledServiceAndNothingHappensWithoutOne) {
    Engine engine;
    PlaySound(SoundCue::Coin);  // no service: nothing to reach
    CueLog log;
    // From here PlaySound, a free function, reaches the log through the engine. The Coin cue sent
    // earlier must not turn up late, hence two entries and not three.
    engine.sound = &log;
    PlaySound(SoundCue::BoxPickedUp, 7);
    PlaySound(SoundCue::Result);
    ASSERT_EQ(log.heard.size(), 2u);
    EXPECT_EQ(log.heard[0], std::make_pair(SoundCue::BoxPickedUp, 7));
    // A cue sent without an amount arrives with 0.
    EXPECT_EQ(log.heard[1], std::make_pair(SoundCue::Result, 0));
}
}  // namespace

namespace {
// Reads one setting through a read-only connection of its own, so it sees what has been committed
// to the file and not what the engine still holds in memory. Returns "absent" when the file cannot
// be opened, the query cannot be prepared or the key has no row.
std::string StoredValue(const std::string& file, const char* key) {
    sqlite3* db = nullptr;
    std::string out = "absent";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        std::string sql = std::string("SELECT value FROM settings WHERE key = '") + key + "'";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The text was copied into out before this, because the column pointer dies with the
        // statement. If the prepare failed, st is null and this does nothing.
        sqlite3_finalize(st);
    }
    // Also needed after a failed open, since SQLite usually hands out a connection even then.
    sqlite3_close(db);
    return out;
}
}  // namespace

// What a frame stores reaches the store, and what it logs the device log, at
// the end of that frame: no disk work per write or per line in between.
TEST(EngineFlush, AFramesStoredValuesAndLogLinesReachTheDiskAtItsEnd) {
    std::string tmpl = (std::filesystem::path(testing::TempDir()) / "swaystack-engine-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl holds the real directory name only after
    // this call. A fresh directory also means no settings left from an earlier run.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    {
        EngineConfig config;
        config.dataDirectory = dir;
        // Lives in an inner block so that its destructor runs before the last check and before the
        // directory is removed.
        Engine e(config);
        e.settings->Write("CoinsSaved", 12);
        e.log.Write("CoinCollected");
        EXPECT_EQ(StoredValue(dir + "/settings.db", "CoinsSaved"), "absent");
        e.Frame(1.0f / 60.0f);
        EXPECT_EQ(StoredValue(dir + "/settings.db", "CoinsSaved"), "12");
        std::ifstream in(dir + "/device.log");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "CoinCollected\n");
        // No frame follows this write, so only the engine's destructor can bring 13 to the file.
        e.settings->Write("CoinsSaved", 13);
    }
    EXPECT_EQ(StoredValue(dir + "/settings.db", "CoinsSaved"), "13") << "the engine's end flushes the last writes";
    std::filesystem::remove_all(dir);
}
