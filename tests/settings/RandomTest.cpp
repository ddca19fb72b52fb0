/*
 * Pins down the random generator: its raw output against known values, its repeatability from a
 * seed, and the two forms of Range. The float form includes both ends and accepts them swapped,
 * while the int form leaves out the upper end. The seeds are fixed, so the statistical checks give
 * the same result on each run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/Random.h"

// The published first outputs of PCG32 for seed 42 on stream 54.
TEST(Random, MatchesTheReferenceGenerator) {
    Random r(42);
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t e : expected) EXPECT_EQ(r.Next(), e);
}

TEST(Random, SameSeedSameRunDifferentSeedDifferentRun) {
    Random a(7), b(7), c(8);
    std::vector<float> fa, fb, fc;
    for (int i = 0; i < 200; ++i) {
        fa.push_back(a.Range(-3.0f, 3.0f));
        fb.push_back(b.Range(-3.0f, 3.0f));
        fc.push_back(c.Range(-3.0f, 3.0f));
        EXPECT_EQ(a.Range(0, 100), b.Range(0, 100));
        // Keeps c at the same number of draws as a and b, so that only the seed differs.
        c.Range(0, 100);
    }
    EXPECT_EQ(fa, fb);
    EXPECT_NE(fa, fc);
    // Seeding again restarts the sequence.
    a.Seed(7);
    EXPECT_EQ(a.Range(-3.0f, 3.0f), fa[0]);
}

TEST(Random, FloatRangeIsClosedAndCoversIt) {
    Random r(1);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        float v = r.Range(-0.1f, 0.3f);
        ASSERT_GE(v, -0.1f);
        ASSERT_LE(v, 0.3f);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    // The last 0.001 at each end is 1/400 of the range, so about 50 of the 20000 draws should land
    // there.
    EXPECT_LT(lo, -0.099f);
    EXPECT_GT(hi, 0.299f);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    // Swapped ends still give a value between them.
    float s = r.Range(5.0f, 1.0f);
    EXPECT_GE(s, 1.0f);
    EXPECT_LE(s, 5.0f);
}

TEST(Random, IntRangeIsHalfOpenAndEven) {
    Random r(3);
    int counts[5] = {};
    for (int i = 0; i < 50000; ++i) {
        int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        ++counts[v + 2];
    }
    // 50000 draws over 5 values gives 10000 each. The standard deviation is about 89, so 500
    // leaves ample room for chance but not for a real bias.
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

TEST(Random, IntRangeEdges) {
    Random r(4);
    EXPECT_EQ(r.Range(5, 5), 5);
    // Swapped int ends give the first argument, unlike the float form, which draws between them.
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(9, 10), 9);
    // The widest range does not overflow.
    bool negative = false, positive = false;
    for (int i = 0; i < 64; ++i) {
        // The width is 4294967295, too large for a signed int, so a plain subtraction inside Range
        // would overflow.
        int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}
