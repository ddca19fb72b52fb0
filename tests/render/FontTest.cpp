/*
 * Lays out short strings with one shared font and checks the glyph quads, the measured widths and
 * the atlas. Lay gathers the quads that Layout hands to its callback, and MinX and MaxX reduce
 * them to the line's extent around the anchor at 0. The two loading tests use a Font of their own,
 * so a failed load cannot disturb the shared one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestFont.h"
#include "render/Font.h"

namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestFont().Loaded()); }
    static std::vector<GlyphQuad> Lay(std::string_view text, TextAlign align, float size = 40) {
        std::vector<GlyphQuad> q;
        TestFont().Layout(text, size, align, [&](const GlyphQuad& g) { q.push_back(g); });
        return q;
    }
    static float MinX(const std::vector<GlyphQuad>& q) {
        // With no quads this stays at 1e9, so an empty line cannot pass for one that starts at the
        // anchor.
        float m = 1e9f;
        for (const auto& g : q) m = std::min(m, g.x0);
        return m;
    }
    static float MaxX(const std::vector<GlyphQuad>& q) {
        float m = -1e9f;
        for (const auto& g : q) m = std::max(m, g.x1);
        return m;
    }
};

TEST_F(FontTest, MissingFontSaysWhichPackageProvidesIt) {
    Font f;
    std::string error;
    EXPECT_FALSE(f.Load("/nonexistent/DejaVuSans-Bold.ttf", error));
    EXPECT_NE(error.find("/nonexistent/DejaVuSans-Bold.ttf"), std::string::npos);
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos);
    EXPECT_FALSE(f.Loaded());
}

TEST_F(FontTest, AFileThatIsNotAFontIsRefused) {
    Font f;
    std::string error;
    // Where this file exists, opening it succeeds and the refusal has to come from its contents.
    EXPECT_FALSE(f.Load("/etc/hostname", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FontTest, AlignmentPlacesTheLineAroundTheAnchor) {
    const auto left = Lay("LEVEL : 12", TextAlign::Left);
    const auto right = Lay("LEVEL : 12", TextAlign::Right);
    const auto centre = Lay("LEVEL : 12", TextAlign::Center);
    const float width = TestFont().MeasureWidth("LEVEL : 12", 40);
    EXPECT_GT(width, 150);
    EXPECT_NEAR(MinX(left), 0, 6);  // glyph boxes carry a few texels of padding
    EXPECT_NEAR(MaxX(right), 0, 6);
    EXPECT_NEAR(MinX(centre) + MaxX(centre), 0, 6);
    // Spaces take room but draw nothing.
    EXPECT_EQ(left.size(), 8u);
}

TEST_F(FontTest, SizeScalesTheLayout) {
    EXPECT_NEAR(TestFont().MeasureWidth("Swaystack", 80), 2 * TestFont().MeasureWidth("Swaystack", 40),
                0.01f);
    // A font that gave every letter the same advance would fail here.
    EXPECT_GT(TestFont().MeasureWidth("WWW", 40), TestFont().MeasureWidth("iii", 40) * 1.5f);
}

TEST_F(FontTest, LinesStackDownwardAndTheBlockIsCentred) {
    const auto two = Lay("AB\nCD", TextAlign::Center);
    ASSERT_EQ(two.size(), 4u);
    // y grows upward, so y0 is the lower edge and y1 the upper. Quads come in text order: 0 and 1
    // are A and B, 2 and 3 are C and D.
    EXPECT_GT(two[0].y0, two[2].y1 - 1);  // the first line is above the second
    // One line is centred on its capitals: the baseline sits half a cap height below the anchor.
    const auto one = Lay("H", TextAlign::Center);
    ASSERT_EQ(one.size(), 1u);
    const float mid = (one[0].y0 + one[0].y1) * 0.5f;
    EXPECT_NEAR(mid, 0, 3);
}

TEST_F(FontTest, Utf8SignsAreDrawnAndBrokenBytesShowAsQuestionMarks) {
    EXPECT_EQ(Lay("\xC3\x97", TextAlign::Left).size(), 1u);  // the multiplication sign
    // 0xC3 opens a two-byte sequence whose second byte is absent here.
    const auto broken = Lay("A\xC3", TextAlign::Left);       // a truncated sequence
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_NEAR(TestFont().MeasureWidth("A\xC3", 40), TestFont().MeasureWidth("A?", 40), 0.01f);
}

TEST_F(FontTest, AtlasHoldsADistanceFieldWithTheEdgeAtTheMiddle) {
    ASSERT_GT(TestFont().AtlasWidth(), 0);
    const auto& a = TestFont().Atlas();
    int inside = 0, outside = 0;
    for (uint8_t v : a) {
        if (v > 170) ++inside;  // two texels or more inside a stroke
        if (v == 0) ++outside;
    }
    // Requiring plenty of both values rules out a blank atlas and a completely filled one.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
}

}  // namespace
