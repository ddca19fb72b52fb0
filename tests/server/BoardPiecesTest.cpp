// The leaderboard's pieces that need no database: player names, the replay
// header read at submission, and the per-client rate limit.
#include <gtest/gtest.h>

#include "server/PlayerName.h"
#include "server/RateLimiter.h"
#include "server/ReplayHeader.h"

namespace {
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct NameCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char* label;
    std::string raw;
    bool ok;
    std::string want;  // the name, or words of the reason
};

class PlayerNames : public testing::TestWithParam<NameCase> {};

// The ASSERT ends the test when the verdict itself is wrong, so neither the name nor the reason is
// checked against the wrong kind of expectation. An accepted name must match exactly; a refusal
// only has to contain the expected words.
TEST_P(PlayerNames, AreNormalisedOrRefusedWithAReason) {
    const NameCase& c = GetParam();
    std::string name, reason;
    ASSERT_EQ(NormalisePlayerName(c.raw, name, reason), c.ok) << reason;
    if (c.ok) EXPECT_EQ(name, c.want);
    else EXPECT_NE(reason.find(c.want), std::string::npos) << reason;
}

// The limit is 20 characters, not bytes: twenty three-byte characters (60 bytes) pass and
// twenty-one fail, just as 21 plain letters do. In the direction_override and zero_width cases the
// literal is split before "b" because b is a hex digit and would otherwise be taken into the \x
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerNames,
    testing::Values(NameCase{"plain", "Ann", true, "Ann"},
                    NameCase{"spaces_collapse_and_trim", "  Ann \t  Lee  ", true, "Ann Lee"},
                    NameCase{"sql_is_just_text", "x'); DROP TABLE r;--", true, "x'); DROP TABLE r;--"},
                    NameCase{"twenty_three_byte_characters", Repeat("\xE5\x90\x8D", 20), true,
                             Repeat("\xE5\x90\x8D", 20)},
                    NameCase{"twenty_one_three_byte_characters", Repeat("\xE5\x90\x8D", 21), false, "longer"},
                    NameCase{"too_long", std::string(21, 'a'), false, "longer"},
                    NameCase{"empty", "", false, "empty"}, NameCase{"only_spaces", " \t ", false, "empty"},
                    NameCase{"control", "a\x07", false, "control"},
                    NameCase{"direction_override", "a\xE2\x80\xAE" "b", false, "control"},
                    NameCase{"zero_width", "a\xE2\x80\x8B" "b", false, "control"},
                    NameCase{"bad_utf8", "a\xC3", false, "UTF-8"},
                    NameCase{"overlong_utf8", "\xC0\xAF", false, "UTF-8"},
                    NameCase{"surrogate", "\xED\xA0\x80", false, "UTF-8"}),
    [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.label); });

// The three numbers are compared only when ok is true, so refused cases fill them with zeros. The
// reason is looked at only when ok is false.
struct HeaderCase {
    const char* label;
    std::string text;
    bool ok;
    int simulation;
    uint64_t seed;
    int level;
    std::string reason;
};

class ReplayHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReplayHeaders, GiveVersionSeedAndLevelOrWhyNot) {
    const HeaderCase& c = GetParam();
    ReplayHeaderFields h;
    std::string reason;
    ASSERT_EQ(ReadReplayHeader(c.text, h, reason), c.ok) << reason;
    if (c.ok) {
        EXPECT_EQ(h.simulation, c.simulation);
        EXPECT_EQ(h.seed, c.seed);
        EXPECT_EQ(h.level, c.level);
    } else {
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

const std::string kHead = "swaystack-replay 1\ngame-version 0.1.0\nscene 00\n";

// The accepted cases also fix the defaults: without a simulation line the version is 1, and
// crlf_lines, which has no level line, expects level 1. The largest seed is 2^64 - 1, which a
// signed 64-bit parse could not hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayHeaders,
    testing::Values(
        HeaderCase{"no_simulation_line_is_version_1", kHead + "seed 42\nlevel 7\nframes\n", true, 1, 42, 7, ""},
        HeaderCase{"simulation_line", kHead + "simulation 2\nseed 18446744073709551615\nlevel 3\nframes\n", true, 2,
                   18446744073709551615ull, 3, ""},
        HeaderCase{"crlf_lines", "swaystack-replay 1\r\ngame-version x\r\nseed 5\r\nframes\r\n", true, 1, 5, 1, ""},
        HeaderCase{"empty", "", false, 0, 0, 0, "empty"},
        HeaderCase{"not_a_replay", "hello\nframes\n", false, 0, 0, 0, "line 1"},
        HeaderCase{"no_frames", kHead + "seed 1\n", false, 0, 0, 0, "frames"},
        HeaderCase{"no_game_version", "swaystack-replay 1\nseed 1\nframes\n", false, 0, 0, 0, "game-version"},
        HeaderCase{"bad_seed", kHead + "seed -1\nframes\n", false, 0, 0, 0, "line 4: bad seed"},
        HeaderCase{"bad_simulation", kHead + "simulation 0\nframes\n", false, 0, 0, 0, "bad simulation"},
        HeaderCase{"seed_with_trailing_text", kHead + "seed 12abc\nframes\n", false, 0, 0, 0, "bad seed"}),
    [](const testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.label); });

// The limiter gets a rate of 2 tokens a second and a burst of 3. Times are passed in, so the test
// moves the clock by arithmetic and never sleeps.
TEST(RateLimit, AllowsTheBurstThenTheRatePerClient) {
    RateLimiter limiter(2, 3);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", t0)) << i;
    EXPECT_FALSE(limiter.Allow("a", t0));
    // The bucket is empty and one token takes 1 / 2 = 0.5 seconds. The refused call just before
    // must not have cost anything, or the wait would be longer.
    EXPECT_NEAR(limiter.WaitSeconds("a", t0), 0.5, 1e-9);
    // Another client has a bucket of its own.
    EXPECT_TRUE(limiter.Allow("b", t0));
    // Half a second later one more token has come in, and only one.
    const auto t1 = t0 + std::chrono::milliseconds(500);
    // 0.5 s at 2 tokens a second brings exactly 1 token, so the first call passes and the second
    // is refused.
    EXPECT_TRUE(limiter.Allow("a", t1));
    EXPECT_FALSE(limiter.Allow("a", t1));
    // A long quiet spell refills up to the burst, no further.
    const auto t2 = t1 + std::chrono::hours(1);
    // An hour would bring 3600 * 2 = 7200 tokens, but the bucket holds 3, so the fourth call is
    // refused.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", t2)) << i;
    EXPECT_FALSE(limiter.Allow("a", t2));
}
}  // namespace
