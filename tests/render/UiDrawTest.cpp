/*
 * Checks the quads that the UI drawing helpers append to a UiList, without opening a window. The
 * geometry tests place an element through a UiPlacement, then read quad counts and vertex
 * positions back from the list. Quads accumulate across calls, so a test either clears the list
 * between draws or counts the earlier ones too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "render/UiDraw.h"

namespace {

// Horizontal extent of one quad, whose four vertices sit together from index quad * 4, whatever
// order its corners come in.
float Width(const UiList& l, int quad) {
    float mn = 1e9f, mx = -1e9f;
    for (int i = 0; i < 4; ++i) {
        mn = std::min(mn, l.vertices[quad * 4 + i].x);
        mx = std::max(mx, l.vertices[quad * 4 + i].x);
    }
    return mx - mn;
}

TEST(UiDrawTest, ASliderFillsInProportionToItsValue) {
    Slider s;
    s.size = {400, 30};
    s.minValue = 10;
    s.maxValue = 20;
    UiPlacement at;
    at.pose.position = {360, 100, 0};
    UiList list;
    s.SetValue(10);
    AddSlider(list, at, s);
    EXPECT_EQ(list.QuadCount(), 1) << "an empty slider shows only its back";
    list.Clear();
    s.SetValue(15);
    AddSlider(list, at, s);
    ASSERT_EQ(list.QuadCount(), 2);
    const float half = Width(list, 1);
    list.Clear();
    s.SetValue(20);
    AddSlider(list, at, s);
    ASSERT_EQ(list.QuadCount(), 2);
    EXPECT_NEAR(Width(list, 1), 2 * half, 0.01f);
    EXPECT_LT(Width(list, 1), 400.0f);
    // The fill starts at the slider's left end.
    float left = 1e9f;
    for (int i = 4; i < 8; ++i) left = std::min(left, list.vertices[i].x);
    // Centre 360 minus half of the 400 width is 160; the fill is inset 4 pixels from there, so it
    // starts at 164.
    EXPECT_NEAR(left, 360 - 200 + 4, 0.5f);
}

TEST(UiDrawTest, ElementsFollowTheirPlacementAndSkipWhatCannotBeSeen) {
    UiPlacement at;
    at.pose.position = {100, 200, 5};
    at.pose.scale = {2, 2, 1};
    at.pose.rotation = AngleAxis(90, Vec3::Forward());
    UiList list;
    AddRect(list, at, {10, 4}, 0, Color::White());
    ASSERT_EQ(list.QuadCount(), 1);
    // Turned a quarter: the 20-pixel width now runs up the screen; screen quads lose their depth.
    float minY = 1e9f, maxY = -1e9f;
    for (const UiVertex& v : list.vertices) {
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.z, 0.0f);
    }
    // Width 10 times scale 2 is 20; without the rotation this extent would be 4 * 2 = 8.
    EXPECT_NEAR(maxY - minY, 20, 1e-3f);
    // Zero alpha here and zero width in the next call must each add no quad, so the count stays at
    // 1.
    AddRect(list, at, {10, 4}, 0, Color(1, 1, 1, 0));
    AddSprite(list, at, {0, 4}, UiMode::Star, Color::White());
    EXPECT_EQ(list.QuadCount(), 1);
    at.screen = false;
    AddRect(list, at, {10, 4}, 0, Color::White());
    EXPECT_EQ(list.vertices.back().z, 5.0f);
}

TEST(UiDrawTest, SpriteNamesMapToTheirShapes) {
    EXPECT_EQ(SpriteShapeMode("coin"), UiMode::Coin);
    EXPECT_EQ(SpriteShapeMode("hand"), UiMode::Hand);
    EXPECT_EQ(SpriteShapeMode("box"), UiMode::RoundedRect);
    EXPECT_EQ(SpriteShapeMode("ring"), UiMode::Ring);
    EXPECT_EQ(SpriteShapeMode("no such shape"), UiMode::Circle);
}

}  // namespace
