/*
 * Converts between calendar dates, their text and a signed count of days, with 1970-01-01 as day
 * 0. Parse checks the text before handing it to DaysFromCivil, and Text goes back through
 * CivilFromDays.
 */
#include "daily/DailyDate.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace DailyDate {
namespace {
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}
}  // namespace

// The proleptic Gregorian day count in eras of 400 years (146097 days), so no
// loop and no table depends on the year.
int64_t DaysFromCivil(const CivilDate& d) {
    // Years are counted from March, so a leap day falls at the year's end and January and February
    // belong to the year before.
    const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (d.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 to 1970-01-01: that date gives era 4 and doe 135080, and 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out leap days before dividing: the era's last day, 146096, becomes
    // 145999 and gives year 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

int Weekday(int64_t days) {
    // 1970-01-01 was a Thursday (3 counting from Monday as 0).
    const int64_t w = (days + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool Parse(const std::string& text, int64_t& days, std::string& error) {
    // Set up front for the format failures below; success clears it, and days is written only
    // then.
    error = "expects a date as YYYY-MM-DD, got \"" + text + "\"";
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    CivilDate d;
    d.year = std::stoi(text.substr(0, 4));
    d.month = std::stoi(text.substr(5, 2));
    d.day = std::stoi(text.substr(8, 2));
    // The month is tested first because DaysInMonth indexes its table with it.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) {
        error = "\"" + text + "\" is not a day of the calendar";
        return false;
    }
    if (d.year < kFirstYear || d.year > kLastYear) {
        error = "the date must lie between " + std::to_string(kFirstYear) + "-01-01 and " +
                std::to_string(kLastYear) + "-12-31, got " + text;
        return false;
    }
    days = DaysFromCivil(d);
    error.clear();
    return true;
}

std::string Text(int64_t days) {
    const CivilDate d = CivilFromDays(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

int64_t TodayUtc() {
    const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    // Rounds down before 1970 too: second -1 is day -1, where plain division would give 0.
    return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}
}  // namespace DailyDate
