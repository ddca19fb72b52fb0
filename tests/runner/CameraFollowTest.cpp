// The camera: key-frame targets by tower size, the follow band, the glide.
#include <gtest/gtest.h>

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
    int from, to;  // key frames blended
    float weight;
};

class KeyFrameTest : public CameraFollowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(KeyFrameTest, TargetsBlendTheKeyFramesForTheTowerSize) {
    const SizeCase& c = GetParam();
    TowerOf(c.boxes);
    follow().ResetCameraPosition();
    EXPECT_FLOAT_EQ(follow().BoxNumber, static_cast<float>(c.boxes + 1));
    EXPECT_NEAR(follow().CameraFactor, c.weight, 1e-5f);
    const float w = Clamp01(c.weight);
    const Vec3 pos = Lerp(K(c.from).CamPosForThisFrame, K(c.to).CamPosForThisFrame, w);
    EXPECT_NEAR(follow().newyoffset, pos.y, 1e-4f);
    EXPECT_NEAR(follow().newzoffset, pos.z, 1e-4f);
    EXPECT_LT(AngleBetween(follow().NewRot,
                           Nlerp(K(c.from).CamRotationForThisFrame, K(c.to).CamRotationForThisFrame, w)),
              1e-3f);
}

// Key frames at sizes 0, 45 and 90.
INSTANTIATE_TEST_SUITE_P(Sizes, KeyFrameTest,
                         ::testing::Values(SizeCase{0, 0, 1, 1.0f / 45}, SizeCase{20, 0, 1, 21.0f / 45},
                                           SizeCase{44, 0, 1, 1}, SizeCase{45, 1, 2, 1.0f / 45},
                                           SizeCase{89, 1, 2, 1}, SizeCase{120, 1, 2, 76.0f / 45}));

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
    const float y0 = follow().Yoffset, target = follow().newyoffset;
    world.engine.Frame(0.02f);
    EXPECT_NEAR(follow().Yoffset, y0 + (target - y0) * 0.04f, 1e-4f);
    world.Steps(300);
    EXPECT_NEAR(world.cameraObj->Position().x, follow().XDefaultoffset + follow().Xoffset, 1e-4f);
    EXPECT_NEAR(world.cameraObj->Position().y, follow().Yoffset, 0.5f);
    EXPECT_LT(AngleBetween(world.cameraObj->Rotation(), follow().NewRot), 0.5f);
    world.character->SetPosition(Vec3(-50, 1, 0));
    world.Steps(300);
    EXPECT_NEAR(world.cameraObj->Position().x, follow().XDefaultoffset - follow().Xoffset, 1e-4f);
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
