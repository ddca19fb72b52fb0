// The daily track is the same for every player on a UTC day: the date, the
// day number, the seed and the level of a day are fixed values, worked out
// here by a table made outside the game (an independent implementation of
// the same integer mix), so a change of compiler, machine or time zone that
// moved any of them fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "daily/DailyDate.h"
#include "daily/DailySeed.h"

namespace {
struct Day {
    const char* date;
    int64_t days;  // since 1970-01-01
    uint64_t seed;
    int level;
};

const Day kDays[] = {
    {"2000-01-01", 10957, 0x903b2996c3e58ef9ull, 16},  // a Saturday
    {"2024-02-29", 19782, 0xace2a0d9a0ecd32cull, 10},  // a leap day, a Thursday
    {"2026-12-31", 20818, 0xfce235f137c5669aull, 10},
    {"2027-01-01", 20819, 0xca48f8c74013897aull, 13},
    {"2027-01-04", 20822, 0x029675ff09866a2eull, 3},   // a Monday: the week's easiest
    {"2027-01-10", 20828, 0x875a78cb52693524ull, 20},  // a Sunday: the hardest
    {"2099-12-31", 47481, 0x43c00c733f22dc86ull, 10},
    {"2999-12-31", 376199, 0xa2212a8f5faaafedull, 5},
};

class DailySeedTable : public ::testing::TestWithParam<Day> {};

std::string DayName(const ::testing::TestParamInfo<Day>& info) {
    std::string s = info.param.date;
    for (char& c : s)
        if (c == '-') c = '_';
    return "d" + s;
}
}  // namespace

TEST_P(DailySeedTable, TheDateGivesItsDayNumberSeedAndLevel) {
    const Day& d = GetParam();
    int64_t days = 0;
    std::string error;
    ASSERT_TRUE(DailyDate::Parse(d.date, days, error)) << error;
    EXPECT_EQ(days, d.days);
    EXPECT_EQ(DailyDate::Text(days), d.date);
    EXPECT_EQ(DailySeed::Seed(days), d.seed);
    EXPECT_EQ(DailySeed::Level(days), d.level);
}

TEST_P(DailySeedTable, TheSeedDoesNotDependOnTheTimeZone) {
    const Day& d = GetParam();
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    for (const char* zone : {"UTC0", "America/Los_Angeles", "Asia/Kolkata", "Pacific/Kiritimati"}) {
        setenv("TZ", zone, 1);
        tzset();
        int64_t days = 0;
        std::string error;
        ASSERT_TRUE(DailyDate::Parse(d.date, days, error)) << error;
        EXPECT_EQ(DailySeed::Seed(days), d.seed) << zone;
    }
    if (before) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Days, DailySeedTable, ::testing::ValuesIn(kDays), DayName);

TEST(DailySeed, NeighbouringDaysGetDifferentSeedsAndEveryLevelOfTheWeek) {
    std::set<uint64_t> seeds;
    std::set<int> levels;
    for (int64_t day = 20819; day < 20819 + 366; ++day) {
        EXPECT_NE(DailySeed::Seed(day), 0u) << "0 would mean a seed from the clock";
        seeds.insert(DailySeed::Seed(day));
        levels.insert(DailySeed::Level(day));
    }
    EXPECT_EQ(seeds.size(), 366u);
    EXPECT_EQ(levels.size(), 7u);
}

TEST(DailyDate, CalendarDaysRoundTripAcrossCenturies) {
    // Every day from 2000 to 2400 (leap centuries and the common 2100, 2200, 2300).
    const int64_t first = DailyDate::DaysFromCivil({2000, 1, 1});
    const int64_t last = DailyDate::DaysFromCivil({2400, 12, 31});
    EXPECT_EQ(last - first + 1, 401 * 365 + 98);  // leap years 2000..2400: 101 by fours, less 2100/2200/2300
    for (int64_t day = first; day <= last; ++day) {
        const CivilDate c = DailyDate::CivilFromDays(day);
        ASSERT_EQ(DailyDate::DaysFromCivil(c), day);
        int64_t parsed = 0;
        std::string error;
        ASSERT_TRUE(DailyDate::Parse(DailyDate::Text(day), parsed, error)) << DailyDate::Text(day) << ": " << error;
        ASSERT_EQ(parsed, day);
    }
    EXPECT_EQ(DailyDate::Weekday(DailyDate::DaysFromCivil({2027, 1, 4})), 0);  // Monday
    EXPECT_EQ(DailyDate::Weekday(DailyDate::DaysFromCivil({1969, 12, 31})), 2);  // Wednesday, before the epoch
}

struct BadDate {
    const char* text;
    const char* says;
};

class DailyDateRefuses : public ::testing::TestWithParam<BadDate> {};

TEST_P(DailyDateRefuses, WithAReason) {
    int64_t days = 123;
    std::string error;
    EXPECT_FALSE(DailyDate::Parse(GetParam().text, days, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Texts, DailyDateRefuses,
                         ::testing::Values(BadDate{"", "YYYY-MM-DD"}, BadDate{"2027-1-4", "YYYY-MM-DD"},
                                           BadDate{"2027/01/04", "YYYY-MM-DD"}, BadDate{"+027-01-04", "YYYY-MM-DD"},
                                           BadDate{"2027-01-04x", "YYYY-MM-DD"}, BadDate{"2027-02-29", "calendar"},
                                           BadDate{"2027-13-01", "calendar"}, BadDate{"2027-00-10", "calendar"},
                                           BadDate{"2027-04-31", "calendar"}, BadDate{"1999-12-31", "between"},
                                           BadDate{"3000-01-01", "between"}),
                         [](const ::testing::TestParamInfo<BadDate>& i) { return "case" + std::to_string(i.index); });
