// The calendar the daily track is keyed by: UTC days, counted from
// 1970-01-01, so every machine and every time zone agrees which day's track
// is on. Pure integer arithmetic (no time-zone database, no locale).
#pragma once

#include <cstdint>
#include <string>

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    bool operator==(const CivilDate&) const = default;
};

namespace DailyDate {
// The oldest and newest days a player may ask for: a daily track before the
// game's first one or far in the future is a typo, not a wish.
inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2999;

// Days since 1970-01-01 of a valid date (negative before).
int64_t DaysFromCivil(const CivilDate& d);
CivilDate CivilFromDays(int64_t days);
// 0 Monday .. 6 Sunday.
int Weekday(int64_t days);
// "YYYY-MM-DD" exactly (four-digit year, two-digit month and day, a real
// calendar day between kFirstYear and kLastYear); false with a message.
bool Parse(const std::string& text, int64_t& days, std::string& error);
std::string Text(int64_t days);
// The current UTC day from the system clock.
int64_t TodayUtc();
}  // namespace DailyDate
