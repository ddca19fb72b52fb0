// One run on the fixture level: the character runs through a row of loose
// boxes that fly onto the tower and land, a bar at tower height knocks the
// upper part off, and a wall further on ends the run.
#include <gtest/gtest.h>

#include <string>

#include "tower/TowerFixture.h"

namespace {

TEST(EndToEndTest, PickUpsThenABarThenAWall) {
    fixture::Options opt;
    opt.looseBoxes = 12;
    opt.firstBoxZ = 6;
    opt.boxSpacing = 1.5f;
    opt.barZ = 90;
    opt.barY = 9.5f;  // level with boxes 6 to 8
    opt.wallZ = 140;
    fixture::World world(opt);
    world.StartRun();

    TowerController& tower = *world.tower;
    int most = 0;
    bool allLandedBeforeTheBar = false;
    int afterBar = -1;
    float zAtGameOver = 0;
    for (int frame = 0; frame < 60 * 12 && !Global::GameStop; ++frame) {
        world.Frames(1);
        const float z = world.character->Position().z;
        most = std::max(most, tower.NumberOfBox());
        if (z < opt.barZ - 3) {
            bool landed = tower.NumberOfBox() == opt.looseBoxes;
            for (auto& rec : tower.boxes) landed = landed && rec->update && rec->updateZError;
            allLandedBeforeTheBar = landed;
        }
        if (afterBar < 0 && z > opt.barZ + 5) afterBar = tower.NumberOfBox();
        zAtGameOver = z;
    }

    EXPECT_EQ(most, opt.looseBoxes);
    EXPECT_TRUE(allLandedBeforeTheBar);
    // The bar broke the tower below its height and everything above fell off.
    EXPECT_GE(afterBar, 3);
    EXPECT_LE(afterBar, 8);
    for (int i = 0; i < tower.NumberOfBox(); ++i) EXPECT_EQ(tower.boxes[i]->idx, i);

    // The wall ended the run: game over, not the finish.
    ASSERT_TRUE(Global::GameStop);
    EXPECT_NEAR(zAtGameOver, opt.wallZ - 1, 1.0f);
    EXPECT_TRUE(world.gameOverCanvas->ActiveSelf());
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 5);
    EXPECT_TRUE(world.characterBody->IsKinematic());
    EXPECT_EQ(world.log.Count("PlayerArrivedToFinishLine"), 0);
    // The last collision logged is the hit that ended it: backward, harder than 4.
    float lastZ = 0;
    for (const std::string& line : world.log.lines)
        if (line.size() > 2 && line.front() == '(') lastZ = std::stof(line.substr(line.rfind(", ") + 2));
    EXPECT_LT(lastZ, -4.0f);

    // Boxes knocked off are plain falling bodies that stay off the tower.
    int knockedOff = 0;
    for (SceneObject* o : world.loose) {
        auto* bb = o->Get<BoxBehaviour>();
        if (bb->box && bb->box->idx == -1) {
            ++knockedOff;
            EXPECT_EQ(o->Layer(), Layers::Default);
            EXPECT_FALSE(bb->inTower);
            EXPECT_TRUE(o->Get<PhysicsBody>()->UseGravity());
            EXPECT_FALSE(o->Get<PhysicsBody>()->IsKinematic());
        }
    }
    EXPECT_EQ(knockedOff, opt.looseBoxes - afterBar);
}

}  // namespace
