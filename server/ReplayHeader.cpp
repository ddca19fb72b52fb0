/*
 * Reads the header of a replay line by line, as a key and a value split at the first space, and
 * stops at the "frames" line. The first line must name the format, and a game version must come
 * before "frames". Other keys are skipped, absent ones keep the caller's values, and a repeated
 * one takes its last value.
 */
#include "server/ReplayHeader.h"

#include <charconv>
#include <string_view>

namespace {
template <typename T>
bool Number(std::string_view s, T& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text: an empty value, "12x", " 12" and an out-of-range number
    // all fail.
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

bool ReadReplayHeader(const std::string& text, ReplayHeaderFields& out, std::string& reason) {
    std::string_view rest(text);
    int lineNo = 0;
    bool sawGame = false;
    // A header is a few dozen lines; anything this long without "frames" is not one.
    while (!rest.empty() && lineNo < 10000) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        // A last line without a newline leaves rest empty, which ends the loop after that line.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        ++lineNo;
        // Accepts files with CRLF line ends; the "\r" would otherwise make each number fail.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t sp = line.find(' ');
        const std::string_view key = line.substr(0, sp);
        // Only the first space separates, so "seed  5" has the value " 5" and is refused.
        const std::string_view value = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        if (lineNo == 1) {
            if (key != "swaystack-replay" || !Number(value, out.formatVersion)) {
                reason = "the replay does not parse: line 1 is not \"swaystack-replay N\"";
                return false;
            }
            continue;
        }
        if (key == "frames") {
            if (!sawGame) {
                reason = "the replay does not parse: it has no game-version line";
                return false;
            }
            // Nothing after this line is looked at.
            return true;
        }
        if (key == "game-version") {
            out.gameVersion = std::string(value);
            sawGame = true;
        } else if (key == "simulation") {
            // Values go straight into out, so a false return can leave it partly filled.
            if (!Number(value, out.simulation) || out.simulation < 1) {
                reason = "the replay does not parse: " + at + "bad simulation version";
                return false;
            }
        } else if (key == "seed") {
            // The seed is unsigned, so "-1" does not parse.
            if (!Number(value, out.seed)) {
                reason = "the replay does not parse: " + at + "bad seed";
                return false;
            }
        } else if (key == "level") {
            if (!Number(value, out.level)) {
                reason = "the replay does not parse: " + at + "bad level";
                return false;
            }
        }
    }
    // Reached when the text or the line limit ran out before "frames".
    reason = text.empty() ? "the replay is empty" : "the replay does not parse: its header has no \"frames\" line";
    return false;
}
