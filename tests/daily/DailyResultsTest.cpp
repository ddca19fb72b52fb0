// The day's standing: attempts, the best of the day and the streak of days played.
#include <gtest/gtest.h>

#include "daily/DailyResults.h"
#include "platform/Settings.h"

namespace {
constexpr int kDay = 20822;
}

TEST(DailyResults, NothingPlayedReadsAsZero) {
    StoredSettings s("");
    const DailyStanding d = DailyResults::Read(s, kDay);
    EXPECT_EQ(d.attempts, 0);
    EXPECT_EQ(d.streak, 0);
    EXPECT_FALSE(d.finished);
}

TEST(DailyResults, EveryAttemptCountsAndTheBestOfTheDayIsKept) {
    StoredSettings s("");
    DailyResults::RecordAttempt(s, kDay);
    EXPECT_TRUE(DailyResults::RecordFinish(s, kDay, 500, 40));
    DailyResults::RecordAttempt(s, kDay);
    EXPECT_FALSE(DailyResults::RecordFinish(s, kDay, 300, 60));  // lower score: not a new best ...
    DailyResults::RecordAttempt(s, kDay);                        // ... and a game over: no finish
    const DailyStanding d = DailyResults::Read(s, kDay);
    EXPECT_EQ(d.attempts, 3);
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(d.bestScore, 500);
    EXPECT_EQ(d.bestHeight, 60);  // the best height of the day, whichever run reached it
    DailyResults::RecordAttempt(s, kDay);
    EXPECT_TRUE(DailyResults::RecordFinish(s, kDay, 501, 10));
    EXPECT_EQ(DailyResults::Read(s, kDay).bestScore, 501);
}

TEST(DailyResults, AFirstFinishOfZeroIsStillTheDaysBest) {
    StoredSettings s("");
    DailyResults::RecordAttempt(s, kDay);
    EXPECT_TRUE(DailyResults::RecordFinish(s, kDay, 0, 0));
    EXPECT_TRUE(DailyResults::Read(s, kDay).finished);
}

TEST(DailyResults, ANewDayStartsAfreshAndConsecutiveDaysMakeAStreak) {
    StoredSettings s("");
    for (int day = kDay; day < kDay + 3; ++day) {
        DailyResults::RecordAttempt(s, day);
        DailyResults::RecordFinish(s, day, 100 * (day - kDay + 1), 5);
    }
    DailyStanding d = DailyResults::Read(s, kDay + 2);
    EXPECT_EQ(d.streak, 3);
    EXPECT_EQ(d.attempts, 1);
    EXPECT_EQ(d.bestScore, 300);
    // The next day, not yet played: the streak still stands, the day is empty.
    d = DailyResults::Read(s, kDay + 3);
    EXPECT_EQ(d.streak, 3);
    EXPECT_EQ(d.attempts, 0);
    EXPECT_FALSE(d.finished);
    // A day missed: the streak is gone, and starts again at the next day played.
    EXPECT_EQ(DailyResults::Read(s, kDay + 4).streak, 0);
    DailyResults::RecordAttempt(s, kDay + 4);
    EXPECT_EQ(DailyResults::Read(s, kDay + 4).streak, 1);
}

TEST(DailyResults, AnOldDaysTrackCountsNowhere) {
    StoredSettings s("");
    DailyResults::RecordAttempt(s, kDay);
    DailyResults::RecordFinish(s, kDay, 700, 30);
    DailyResults::RecordAttempt(s, kDay - 5);
    EXPECT_FALSE(DailyResults::RecordFinish(s, kDay - 5, 9999, 150));
    const DailyStanding d = DailyResults::Read(s, kDay);
    EXPECT_EQ(d.attempts, 1);
    EXPECT_EQ(d.bestScore, 700);
    EXPECT_EQ(d.bestHeight, 30);
}
