// The camera: key-frame targets by tower size, the follow band, the glide.
#include <gtest/gtest.h>

#include <ostream>

#include "tower/TowerFixture.h"

namespace {

class CameraFollowTest : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    void TowerOf(int n) {
        auto& boxes = world.tower->boxes;
        boxes.clear();
        for (int i = 0; i < n; ++i) boxes.push_back(std::make_shared<Box>(Vec3{}, *anchor, i));
    }
    CameraFollow& follow() { return *world.follow; }
    const KeyFrameCam& K(int i) { return follow().OurFrameReferences[i]; }
    fixture::World world;
    SceneObject* anchor = world.SpawnLooseBox(Vec3(0, 0.5f, 40));
};

struct SizeCase {
    int boxes;
    float weight;        // the camera factor: how far from one key frame to the next
    float y, z, pitch;   // the blended target, worked out by hand from the key frames
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.boxes << " boxes"; }

class KeyFrameTest : public CameraFollowTest, public ::testing::WithParamInterface<SizeCase> {};

// The fixture's key frames: size 0 at (y 8, z -12, pitch 20), size 45 at
// (40, -45, 30), size 90 at (70, -80, 35).
TEST_P(KeyFrameTest, TargetsBlendTheKeyFramesForTheTowerSize) {
    const SizeCase& c = GetParam();
    TowerOf(c.boxes);
    follow().ResetCameraPosition();
    EXPECT_FLOAT_EQ(follow().BoxNumber, static_cast<float>(c.boxes + 1));
    EXPECT_NEAR(follow().CameraFactor, c.weight, 1e-5f);
    EXPECT_NEAR(follow().newyoffset, c.y, 1e-3f);
    EXPECT_NEAR(follow().newzoffset, c.z, 1e-3f);
    EXPECT_LT(AngleBetween(follow().NewRot, FromEuler({c.pitch, 0, 0})), 0.02f);
}

// A tower of n boxes is size n + 1; the weight past a key frame is held at 1.
INSTANTIATE_TEST_SUITE_P(Sizes, KeyFrameTest,
                         ::testing::Values(SizeCase{0, 1.0f / 45, 8.7111f, -12.7333f, 20.2222f},
                                           SizeCase{20, 21.0f / 45, 22.9333f, -27.4f, 24.6667f},
                                           SizeCase{44, 1, 40, -45, 30},
                                           SizeCase{45, 1.0f / 45, 40.6667f, -45.7778f, 30.1111f},
                                           SizeCase{89, 1, 70, -80, 35},
                                           SizeCase{120, 76.0f / 45, 70, -80, 35}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                             return std::to_string(i.param.boxes) + "Boxes";
                         });

TEST_F(CameraFollowTest, SwitchHappensAtFortyFiveBoxesWhateverTheKeyFramesSay) {
    follow().OurFrameReferences[1].CurrentHeight = 30;
    TowerOf(40);
    follow().ResetCameraPosition();
    EXPECT_NEAR(follow().newyoffset, K(1).CamPosForThisFrame.y, 1e-4f);  // held at key frame 1
    TowerOf(45);
    follow().ResetCameraPosition();
    EXPECT_NEAR(follow().CameraFactor, 16.0f / 60, 1e-5f);
}

TEST_F(CameraFollowTest, CameraStaysInItsBandAndGlidesToItsTargets) {
    world.global->StartGame();
    world.player->Zspeed = 0;
    EXPECT_EQ(world.engine.time.targetFrameRate, 60);
    world.character->SetPosition(Vec3(50, 1, 0));
    TowerOf(44);
    follow().ResetCameraPosition();
    ASSERT_FLOAT_EQ(follow().Yoffset, 8);
    ASSERT_FLOAT_EQ(follow().newyoffset, 40);  // 44 boxes, size 45: key frame 1
    world.engine.Frame(0.02f);
    // Glides 4 % of the way each 0.02 s step: 8 + 0.04 * 32.
    EXPECT_NEAR(follow().Yoffset, 9.28f, 1e-4f);
    world.Steps(300);
    EXPECT_NEAR(world.cameraObj->Position().x, 3, 1e-4f) << "held at the band's edge, 3 right of 0";
    EXPECT_NEAR(world.cameraObj->Position().y, follow().Yoffset, 0.5f);
    EXPECT_LT(AngleBetween(world.cameraObj->Rotation(), follow().NewRot), 0.5f);
    world.character->SetPosition(Vec3(-50, 1, 0));
    world.Steps(300);
    EXPECT_NEAR(world.cameraObj->Position().x, -3, 1e-4f);
}

TEST_F(CameraFollowTest, SameHeightNewDistanceLeavesTheDistance) {
    world.global->StartGame();
    follow().newyoffset = follow().Yoffset;
    follow().newzoffset = follow().Zoffset - 10;
    const float z = follow().Zoffset;
    world.Steps(10);
    EXPECT_EQ(follow().Zoffset, z);
}

TEST_F(CameraFollowTest, FollowSwitchedOffHoldsTheCameraButNotTheTargets) {
    world.global->StartGame();
    follow().enableFollow = false;
    const Pose before = world.cameraObj->WorldPose();
    world.Steps(30);
    EXPECT_EQ(world.cameraObj->Position(), before.position);
    EXPECT_EQ(world.cameraObj->Rotation(), before.rotation);
    TowerOf(44);
    follow().ResetCameraPosition();
    EXPECT_NEAR(follow().newyoffset, K(1).CamPosForThisFrame.y, 1e-4f);
}

TEST_F(CameraFollowTest, DefaultPlacementIsTheOneItStartedWith) {
    world.global->StartGame();
    const float y = follow().Yoffset, z = follow().Zoffset;
    TowerOf(30);
    follow().ResetCameraPosition();
    world.Steps(50);
    follow().ResetDefaultCameraPos();
    EXPECT_EQ(follow().newyoffset, y);
    EXPECT_EQ(follow().newzoffset, z);
}

}  // namespace
