// Where the tuning panel sits at every window shape, and which presses are its own.
#include <gtest/gtest.h>

#include <ostream>

#include "panel/PanelLayout.h"

namespace {

struct Shape {
    const char* name;
    float width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class PanelFits : public ::testing::TestWithParam<Shape> {};

TEST_P(PanelFits, ItLiesInsideTheWindowWideEnoughForItsLabelsAndLeavesTheRunInView) {
    const Shape s = GetParam();
    const PanelRect r = PanelPlace(s.width, s.height);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.width, s.width);
    EXPECT_LE(r.y + r.height, s.height);
    EXPECT_GE(r.width, std::min(300.0f, s.width - 2 * r.x)) << "too narrow for a label beside its field";
    EXPECT_GE(r.height, 0.5f * s.height) << "too short to hold its sections";
    // At most about half the window: the runner and its tower stay in sight.
    EXPECT_LE(r.width * r.height, 0.6f * s.width * s.height);
    if (s.width < s.height)
        EXPECT_LE(r.y + r.height, 0.6f * s.height) << "in portrait it leaves the lower part, where the runner is";
    else
        EXPECT_LE(r.x + r.width, 0.4f * s.width) << "in landscape it leaves the middle, where the tower is";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PanelFits,
                         ::testing::Values(Shape{"Portrait720x1280", 720, 1280}, Shape{"Narrow480x1280", 480, 1280},
                                           Shape{"Phone390x844", 390, 844}, Shape{"Landscape1280x720", 1280, 720},
                                           Shape{"Tablet768x1024", 768, 1024}, Shape{"Wide1920x1080", 1920, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

TEST(PanelPresses, APressOnThePanelIsItsOwnUntilLiftedWhereverItMoves) {
    PanelPresses p;
    p.SetRect({10, 10, 300, 400});
    // A press on the panel with no hover before it.
    EXPECT_TRUE(p.Down(100, 100));
    EXPECT_TRUE(p.Move()) << "the drag of a press on the panel reached the game";
    EXPECT_TRUE(p.Up());
    // Off the panel, the press and its drag are the game's.
    EXPECT_FALSE(p.Down(500, 600));
    EXPECT_FALSE(p.Move());
    EXPECT_FALSE(p.Up());
    // Just inside and just outside its edge.
    EXPECT_TRUE(p.Down(10, 10));
    p.Up();
    EXPECT_FALSE(p.Down(310, 100));
    // The panel moved: the press follows the rect it was last drawn at.
    p.SetRect({400, 500, 200, 200});
    EXPECT_TRUE(p.Down(500, 600));
    EXPECT_TRUE(p.Up());
}

}  // namespace
