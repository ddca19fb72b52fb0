// The finish area's markers, barrier and trucks, and the start button.
#include <gtest/gtest.h>

#include "feedback/HeightAnimation.h"
#include "feedback/HowToPlay.h"
#include "level/InstantiateHeights.h"
#include "level/LevelFixture.h"
#include "level/StartGame.h"
#include "level/TruckController.h"
#include "platform/Tween.h"

namespace {

// Children are addressed by index, so the order in which MakeFinish creates them matters: 0 holds
// the sample label, 2 is the barrier, and the markers come after the first four.
class TrackSetupTest : public LevelFixture {
protected:
    // The finish line proper with its four children; child 0 holds the sample label.
    SceneObject* MakeFinish(float markerSpacing) {
        SceneObject* f = S().Create("FinishLine");
        f->tag = "FinishLine";
        f->SetPosition({1, 2, 300});
        // The y scale sets the marker spacing: with 2.5 and the object at height 2, the first
        // marker is expected at 4.5 and the second at 7.
        f->SetLocalScale({4, markerSpacing, 1});
        f->Add<MeshRenderer>()->GetMaterial()->color = Color(0.2f, 0.4f, 0.6f, 1);
        SceneObject* labelHolder = S().Create("LabelHolder", f);
        // The sample's size of 20 is the base from which the marker fonts grow.
        MakeLabel("Sample", labelHolder, "FINISH")->Get<TextLabel>()->fontSize = 20;
        S().Create("Unused1", f);
        S().Create("Barrier", f)->SetLocalPosition({0, 3, 0});
        S().Create("Unused3", f);
        heights = f->Add<InstantiateHeights>();

        SceneObject* marker = S().CreateTemplate("Marker");
        marker->Add<MeshRenderer>();
        marker->Add<HeightAnimation>();
        // The label is a grandchild of the marker, which is why the test reads it through
        // Child(0)->Child(0).
        MakeLabel("Text", S().Create("Panel", marker));
        heights->HeightsObj = marker;
        return f;
    }

    // A truck group of three inactive trucks taking `slots` boxes each.
    SceneObject* MakeTruckTemplate(int slots) {
        SceneObject* group = S().CreateTemplate("Trucks");
        auto* tc = group->Add<TruckController>();
        tc->MaxBoxSlotsByTruck = slots;
        // The trucks start switched off, so one found active later was switched on by
        // Activatetrucks.
        for (int i = 0; i < 3; ++i) S().Create("Truck" + std::to_string(i), group)->SetActive(false);
        return group;
    }

    // Null until MakeFinish has run, so a test must call that first.
    InstantiateHeights* heights = nullptr;
};

TEST_F(TrackSetupTest, ThirtyMarkersFrom5MTo150MWithGrowingFonts) {
    BuildLevel();
    SceneObject* finish = MakeFinish(2.5f);
    // The markers are not there until the level has run a frame: the four original children plus
    // thirty markers make 34.
    Frames(1);
    ASSERT_EQ(finish->ChildCount(), 34);
    Material* own = finish->Get<MeshRenderer>()->GetMaterial();
    for (int k = 1; k <= 30; ++k) {
        // Marker k follows the four fixed children, so marker 1 is child 4 and marker 30 is child
        // 33.
        SceneObject* marker = finish->Child(k + 3);
        const TextLabel* label = LabelOn(marker->Child(0)->Child(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, std::to_string(5 * k) + " M");
        EXPECT_EQ(label->fontSize, 20 + k);
        EXPECT_NEAR(marker->Position().y, 2 + 2.5f * k, 1e-3f);
        EXPECT_NEAR(marker->Position().z, 300, 1e-3f);
        Material* m = marker->Get<MeshRenderer>()->GetMaterial();
        // The marker matches the finish line's colour through a material of its own, so
        // recolouring one leaves the other alone.
        EXPECT_NE(m, own);
        EXPECT_EQ(m->color, own->color);
        // The neighbour check starts at the second marker, because the child before the first one
        // is Unused3, which has no renderer.
        if (k > 1) {
            EXPECT_NE(m, finish->Child(k + 2)->Get<MeshRenderer>()->GetMaterial());
        }
    }
    // The size rises by one for each marker, from 20 to 20 + 30.
    EXPECT_EQ(heights->DefaultFontSize, 50);
}

TEST_F(TrackSetupTest, BarrierSinksToMinusSixtyWhateverItsHeight) {
    BuildLevel();
    SceneObject* finish = MakeFinish(1);
    Frames(1);
    // The barrier is moved from 3 to 17 before it sinks, so a drop by a fixed distance would miss
    // the target.
    finish->Child(2)->SetLocalPosition({0, 17, 0});
    heights->MoveBarier();
    // The two waits bracket the end of the movement: still above -60 at 1.4 s, there by 1.6 s.
    Seconds(1.4);
    EXPECT_GT(finish->Child(2)->LocalPosition().y, -60);
    Seconds(0.2);
    EXPECT_NEAR(finish->Child(2)->LocalPosition().y, -60, 1e-4f);
}

struct TruckCase {
    int boxes;
    int trucks;
};
void PrintTo(const TruckCase& c, std::ostream* os) { *os << c.boxes << " boxes -> " << c.trucks << " trucks"; }

// The first base brings the scene helpers, the second the parameter, without a second fixture.
class ActivateTrucksTest : public TrackSetupTest, public ::testing::WithParamInterface<TruckCase> {};

TEST_P(ActivateTrucksTest, TrucksAreTheCeilingOfBoxesOverSlots) {
    BuildLevel();
    MakeFinish(1);
    heights->TruckPrefab = MakeTruckTemplate(10);
    SceneObject* spot = S().Create("TruckSpot");
    spot->SetPosition({7, 0, 320});
    heights->TruckPosition = spot;
    Frames(1);
    heights->Activatetrucks(GetParam().boxes);
    EXPECT_EQ(heights->IntNumberOfTrucks, GetParam().trucks);
    // The spawned group is reached through the global controller. It must be a live copy placed at
    // the truck spot, not the template itself.
    SceneObject* group = w.global->Trucks.Get();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->IsTemplate());
    EXPECT_EQ(group->Position(), Vec3(7, 0, 320));
    // Trucks switch on from index 0 upwards: 11 boxes over 10 slots need two, so 0 and 1 are on
    // and 2 stays off.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group->Child(i)->ActiveSelf(), i < GetParam().trucks) << "truck " << i;
}

// The values sit on the edges of the division: nothing to load, one box, an exactly full truck,
// one box over, and all three trucks full.
INSTANTIATE_TEST_SUITE_P(Boxes, ActivateTrucksTest,
                         ::testing::Values(TruckCase{0, 0}, TruckCase{1, 1}, TruckCase{10, 1}, TruckCase{11, 2},
                                           TruckCase{30, 3}));

TEST_F(TrackSetupTest, ATruckGroupWithoutSlotsActivatesNothingAndSaysWhy) {
    BuildLevel();
    MakeFinish(1);
    // Zero slots would be the divisor of the truck count. The group still appears, but with no
    // truck active.
    heights->TruckPrefab = MakeTruckTemplate(0);
    Frames(1);
    heights->Activatetrucks(5);
    EXPECT_EQ(heights->IntNumberOfTrucks, 0);
    EXPECT_FALSE(w.global->Trucks->Child(0)->ActiveSelf());
    EXPECT_EQ(log.Count("InstantiateHeights: the truck group needs a TruckController with MaxBoxSlotsByTruck of 1 or more"),
              1);
}

TEST_F(TrackSetupTest, TheStartButtonWorksOnce) {
    // The hint and its parent each carry a sprite, and both must fade.
    BuildLevel();
    SceneObject* hintParent = S().Create("HintBack");
    hintParent->Add<Sprite>();
    SceneObject* hint = S().Create("Hint", hintParent);
    hint->Add<Sprite>();
    hint->Add<HowToPlay>();
    SceneObject* button = S().Create("StartButton", w.camera);
    button->Add<StartGame>()->Slider = hint;
    Frames(1);

    button->Get<StartGame>()->OnPointerPress();
    EXPECT_FALSE(Global::GameStop);
    EXPECT_EQ(Tween::Count(hint->Get<Sprite>()), 1);
    EXPECT_EQ(Tween::Count(hintParent->Get<Sprite>()), 1);

    // The stopped state and the menu are put back by hand, so a second press that still acted
    // would clear them and be noticed.
    Global::GameStop = true;
    w.mainMenu->SetActive(true);
    button->Get<StartGame>()->OnPointerPress();
    EXPECT_TRUE(Global::GameStop);
    EXPECT_TRUE(w.mainMenu->ActiveSelf());
    EXPECT_EQ(Tween::Count(hint->Get<Sprite>()), 1) << "the hint fades once";

    Seconds(0.6);
    EXPECT_NEAR(hint->Get<Sprite>()->Alpha(), 0, 1e-4f);
    EXPECT_NEAR(hintParent->Get<Sprite>()->Alpha(), 0, 1e-4f);
}

}  // namespace
