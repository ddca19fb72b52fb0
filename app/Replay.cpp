/*
 * Turns a recorded run into text and back. The header, frame, check and end lines are each made by
 * a function of their own; SaveReplay strings them together and LoadReplay walks the same text
 * line by line to rebuild the Replay. Frame lines are deltas: pointer and key states appear only
 * when they differ from the frame before, so writer and reader both start from a default
 * ReplayFrame and a line means nothing out of order. SceneContentHash supplies the hash that ties
 * a replay to its scene.
 */
#include "app/Replay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "app/ClassValues.h"
#include "platform/RegularFile.h"
#include "platform/SceneLoader.h"
#include "platform/StateHash.h"

namespace {
// Nine significant digits give back every float exactly.
std::string Num(float v) {
    // The longest result, such as -1.17549435e-38, takes 15 characters and a terminator, so
    // nothing is cut off.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
std::string Hex(uint64_t v) {
    // Sixteen digits and the terminator. Zero padding keeps the width fixed, as ParseHex demands:
    // 255 becomes 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A fixed set of characters, so the split does not depend on the locale, and bytes above 127 need
// no cast as std::isspace would.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// The whole word must be a number: end has to reach the terminator, so "1.5x" fails. errno is
// cleared first because strtof sets it only on an error. The isfinite test is needed because
// strtof takes "nan" and "inf" without complaint. out may be written even when the answer is
// false.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}
// Sixteen hex digits fill 64 bits exactly, so a word of this length cannot overflow and errno
// needs no look.
bool ParseHex(const std::string& s, uint64_t& out) {
    if (s.size() != 16) return false;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 16);
    return end && *end == '\0';
}
// Signs are refused up front because strtoull accepts "-1" and wraps it to 18446744073709551615
// without an error.
bool ParseUnsigned(const std::string& s, uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // long has 64 bits on some platforms and 32 on others; the explicit range gives the same
    // answer on both. Unlike ParseFloat, out stays untouched on failure.
    if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}
}  // namespace

// Raised once for every change that changes what a run computes.
// 1: every replay written before the version was (no `simulation` line).
// 2: the same bits on every build (the game's and Bullet's float functions
//    computed by the game itself, no fused multiply-adds, contact points summed
//    in Bullet's order), and the cheaper simulation made in the same release.
constexpr int kSimulationVersion = 2;

const char* GameVersion() { return SWAYSTACK_VERSION; }
int SimulationVersion() { return kSimulationVersion; }

// The file is read on every call, so a scene edited between two calls gets its new hash; only the
// hashing is saved. When the read fails, hash is left as it was.
bool SceneContentHash(const std::string& path, uint64_t& hash, std::string& error) {
    std::string text;
    if (!ReadRegularFile(path, kMaxSceneFileBytes, "scene file", text, error)) return false;
    // A run asks for its scene's hash more than once (the replay's check, the
    // game's set-up): the same bytes as last time have the same hash.
    static std::mutex lastLock;
    // Shared by every caller in the process. The lock covers the comparison and the update, so
    // text and hash belong together.
    static std::string lastText;
    static uint64_t lastHash = 0;
    std::lock_guard<std::mutex> hold(lastLock);
    // An empty lastText stands for nothing remembered yet. Without that test an empty scene file
    // would match on the first call and get the 0 lastHash starts with.
    if (lastText.empty() || text != lastText) {
        StateHasher h;
        h.Bytes(text.data(), text.size());
        lastHash = h.Value();
        lastText = std::move(text);
    }
    hash = lastHash;
    return true;
}

// The "frames" line must come last, since LoadReplay switches from header to frame lines on it.
// The maps iterate in key order, so equal replays give equal text.
std::string Replay::HeaderText() const {
    std::ostringstream s;
    s << "swaystack-replay " << formatVersion << "\n"
      << "game-version " << gameVersion << "\n"
      << "simulation " << simulationVersion << "\n"
      << "scene " << Hex(sceneHash) << "\n"
      << "seed " << seed << "\n"
      << "level " << level << "\n"
      << "ads " << (adsCloseThemselves ? "close-themselves" : "player-closes") << "\n"
      << "screen " << Num(screen.x) << " " << Num(screen.y) << "\n";
    // Names and values go out unquoted, and the reader wants exactly three words, so neither may
    // be empty or hold white space.
    for (const auto& [key, value] : stored) s << "stored " << key << " " << value << "\n";
    for (const auto& [name, value] : classValues) s << "class " << name << " " << value << "\n";
    s << "frames\n";
    return s.str();
}

// Say the last frame had the pointer up at 10 20 and this one has the same step with the pointer
// pressed there: the line is "= press down". With the pointer then moved to 30 20 and held, the
// next is "= at 30 20".
std::string Replay::FrameLine(size_t i) const {
    const ReplayFrame& f = frames[i];
    static const ReplayFrame kNone{};
    const ReplayFrame& p = i > 0 ? frames[i - 1] : kNone;
    // The first frame always spells out its step, even 0, because LoadReplay refuses "=" there.
    std::string line = i > 0 && f.dt == p.dt ? "=" : Num(f.dt);
    // Calls keep the order they happened in; LoadReplay appends them in word order, so a pause
    // followed by a resume stays that way.
    for (uint32_t c = f.firstCall; c < f.firstCall + f.callCount; ++c) {
        const ReplayCall& call = calls[c];
        switch (call.kind) {
            case ReplayCall::Kind::Pause: line += " pause"; break;
            case ReplayCall::Kind::Resume: line += " resume"; break;
            case ReplayCall::Kind::CloseAd: line += " close-ad"; break;
            case ReplayCall::Kind::Screen: line += " screen " + Num(call.screen.x) + " " + Num(call.screen.y); break;
        }
    }
    // Edges last one frame, so they are written whenever set and not compared with the frame
    // before. A press and release within one frame thus shows even though down never changed.
    if (f.pressEdge) line += " press";
    if (f.releaseEdge) line += " release";
    if (f.down != p.down) line += f.down ? " down" : " up";
    if (!(f.position == p.position)) line += " at " + Num(f.position.x) + " " + Num(f.position.y);
    if (f.space != p.space) line += f.space ? " space" : " nospace";
    line += "\n";
    return line;
}

// The frame number counts from 1, so it equals the number of frame lines above, which LoadReplay
// insists on.
std::string Replay::CheckLine(const ReplayCheck& c) const {
    return "check " + std::to_string(c.frame) + " " + Hex(c.hash) + "\n";
}

// The result may be several words, so it goes last, where the reader can take everything left on
// the line.
std::string Replay::EndLine(size_t frames, uint64_t hash, const std::string& result) {
    return "end " + std::to_string(frames) + " " + Hex(hash) + (result.empty() ? "" : " " + result) + "\n";
}

// A frames value beyond what r holds is cut to what it holds, and the end line carries the smaller
// count so that it matches the lines written. finalHash is stored as given: it must belong to the
// state after the last frame written.
bool SaveReplay(const Replay& r, size_t frames, uint64_t finalHash, const std::string& result,
                const std::string& path, std::string& error) {
    // Written beside the target and renamed over it, so a crash never leaves half a file.
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = path + ": cannot write the replay (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text = r.HeaderText();
    size_t check = 0;
    for (size_t i = 0; i < frames && i < r.frames.size(); ++i) {
        text += r.FrameLine(i);
        while (check < r.checks.size() && r.checks[check].frame < i + 1) ++check;
        // One cursor walks the checks, which therefore must be in ascending frame order. Numbers
        // count from 1, so the check for frame 60 follows frames[59]. A second check with the same
        // number is skipped on the next turn.
        if (check < r.checks.size() && r.checks[check].frame == i + 1) text += r.CheckLine(r.checks[check++]);
        // Handing text over past 65536 bytes keeps a long run from being held in memory a second
        // time as text.
        if (text.size() > (1 << 16)) {
            std::fwrite(text.data(), 1, text.size(), f);
            text.clear();
        }
    }
    text += Replay::EndLine(std::min(frames, r.frames.size()), finalHash, result);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a failed write. Closing flushes
    // what is still buffered, so its failure counts too.
    ok = std::fclose(f) == 0 && ok;
    // The rename is tried only after a good write and close, so an earlier replay at path survives
    // a failed write.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot write the replay (" + std::strerror(errno) + ")";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Reads in three stages: the format line, header lines up to "frames", then frame and check lines
// up to "end". A file without an end line still loads, with ended false, so a recording cut short
// between lines can be played. On failure out holds whatever was read so far and should not be
// used.
bool LoadReplay(const std::string& path, Replay& out, std::string& error) {
    out = Replay{};
    std::string all;
    if (!ReadRegularFile(path, Replay::kMaxFileBytes, "replay", all, error)) return false;
    std::string text;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    size_t at = 0;
    // The next line of the file (without its newline) into text; false at the end.
    auto nextLine = [&]() {
        if (at >= all.size()) return false;
        size_t end = all.find('\n', at);
        // The last line may lack its newline; at then lands past the end and the next call returns
        // false.
        if (end == std::string::npos) end = all.size();
        text.assign(all, at, end - at);
        at = end + 1;
        return true;
    };
    bool inFrames = false;
    // The state the next frame line is a delta against.
    ReplayFrame prev{};
    std::vector<std::string> w;
    while (nextLine()) {
        ++lineNo;
        if (text.size() > Replay::kMaxLineBytes)
            return fail("the line is longer than the " + std::to_string(Replay::kMaxLineBytes) +
                        " bytes a replay line may hold");
        // The splitter would drop the carriage return anyway; taking it off here keeps it out of
        // the error that quotes the whole line.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // The words, split at white space as a stream would split them.
        w.clear();
        for (size_t i = 0; i < text.size();) {
            while (i < text.size() && IsSpace(text[i])) ++i;
            const size_t start = i;
            while (i < text.size() && !IsSpace(text[i])) ++i;
            if (i > start) w.emplace_back(text, start, i - start);
        }
        // Blank lines are skipped but counted, so errors name the line an editor shows.
        if (w.empty()) continue;
        if (lineNo == 1) {
            if (w[0] != "swaystack-replay" || w.size() != 2) return fail("not a replay (no \"swaystack-replay\" line)");
            int v = 0;
            if (!ParseInt(w[1], v)) return fail("bad format version \"" + w[1] + "\"");
            // Another format is refused here with a plain reason instead of failing at some later
            // word.
            if (v != Replay::kFormatVersion)
                return fail("format version " + w[1] + "; this game reads version " +
                            std::to_string(Replay::kFormatVersion));
            out.formatVersion = v;
            continue;
        }
        if (out.ended) return fail("text after the end line");
        if (!inFrames) {
            const std::string& k = w[0];
            uint64_t u = 0;
            // Header keys may come in any order, and a repeated one overwrites. Parsing is part of
            // most conditions, so a bad value falls through to the final "unexpected header line".
            // The empty branches have nothing left to do: their condition already wrote into out.
            if (k == "game-version" && w.size() == 2) out.gameVersion = w[1];
            else if (k == "simulation" && w.size() == 2) {
                if (!ParseInt(w[1], out.simulationVersion) || out.simulationVersion < 1)
                    return fail("bad simulation version \"" + w[1] + "\"");
            } else if (k == "scene" && w.size() == 2 && ParseHex(w[1], u)) out.sceneHash = u;
            else if (k == "seed" && w.size() == 2 && ParseUnsigned(w[1], u)) out.seed = u;
            else if (k == "level" && w.size() == 2 && ParseInt(w[1], out.level)) {
            } else if (k == "ads" && w.size() == 2 && (w[1] == "close-themselves" || w[1] == "player-closes"))
                out.adsCloseThemselves = w[1] == "close-themselves";
            else if (k == "screen" && w.size() == 3 && ParseFloat(w[1], out.screen.x) &&
                     ParseFloat(w[2], out.screen.y) && out.screen.x >= 1 && out.screen.y >= 1) {
            } else if (k == "stored" && w.size() == 3) {
                int v = 0;
                if (!ParseInt(w[2], v)) return fail("stored value of " + w[1] + " is not a whole number");
                out.stored[w[1]] = v;
            } else if (k == "class" && w.size() == 3) {
                std::string why;
                if (!CheckClassValue(w[1], w[2], why)) return fail(why);
                out.classValues[w[1]] = w[2];
            } else if (k == "frames" && w.size() == 1) {
                // Words are never empty, so an empty version means the line was not there. The
                // other keys may be missing and leave their defaults.
                if (out.gameVersion.empty()) return fail("the header has no game-version line");
                inFrames = true;
            } else
                return fail("unexpected header line \"" + text + "\"");
            continue;
        }
        if (w[0] == "check") {
            uint64_t n = 0, h = 0;
            if (w.size() != 3 || !ParseUnsigned(w[1], n) || !ParseHex(w[2], h)) return fail("bad check line");
            // Tying n to the frames read so far keeps checks from going backwards, as the cursors
            // in SaveReplay and ReplayPlayer need. It also makes the cast below lossless, since a
            // frame line takes at least two bytes of a capped file.
            if (n != out.frames.size()) return fail("check for frame " + w[1] + " is not after that frame");
            out.checks.push_back({static_cast<uint32_t>(n), h});
            continue;
        }
        if (w[0] == "end") {
            uint64_t n = 0, h = 0;
            if (w.size() < 3 || !ParseUnsigned(w[1], n) || !ParseHex(w[2], h)) return fail("bad end line");
            // Catches a file that lost or gained frame lines.
            if (n != out.frames.size())
                return fail("end line counts " + w[1] + " frames but there are " + std::to_string(out.frames.size()));
            out.ended = true;
            out.finalHash = h;
            // Words from the fourth on are joined by single spaces, so "game over" comes back
            // whole.
            for (size_t i = 3; i < w.size(); ++i) out.result += (i > 3 ? " " : "") + w[i];
            continue;
        }
        // Starts as a copy of the last frame because the line names only changes. Edges are
        // cleared, or one press would repeat on every later frame, and the call range starts empty
        // at the current end of calls.
        ReplayFrame f = prev;
        f.pressEdge = f.releaseEdge = false;
        f.firstCall = static_cast<uint32_t>(out.calls.size());
        f.callCount = 0;
        // "=" needs no work beyond this test: the step came along with the copy of prev.
        if (w[0] == "=") {
            if (out.frames.empty()) return fail("the first frame has no frame time");
        } else if (!ParseFloat(w[0], f.dt) || f.dt < 0 || f.dt > 1.0f) {
            return fail("bad frame time \"" + w[0] + "\" (seconds, 0 to 1)");
        }
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string& t = w[i];
            // The two numbers after word i.
            auto two = [&](Vec2& v) {
                // For "= at 10 20", i is 1 and there are 4 words, so index 3 exists; for "= at 10"
                // the test fails before a missing word is touched.
                return i + 2 < w.size() && ParseFloat(w[i + 1], v.x) && ParseFloat(w[i + 2], v.y);
            };
            if (t == "pause" || t == "resume" || t == "close-ad") {
                out.calls.push_back({t == "pause"    ? ReplayCall::Kind::Pause
                                     : t == "resume" ? ReplayCall::Kind::Resume
                                                     : ReplayCall::Kind::CloseAd,
                                     {}});
                ++f.callCount;
            } else if (t == "screen") {
                ReplayCall c{ReplayCall::Kind::Screen, {}};
                if (!two(c.screen) || c.screen.x < 1 || c.screen.y < 1)
                    return fail("\"screen\" needs a width and a height of at least 1");
                // Steps over the two numbers; the loop's own increment then reaches the next word.
                i += 2;
                out.calls.push_back(c);
                ++f.callCount;
            } else if (t == "press") f.pressEdge = true;
            else if (t == "release") f.releaseEdge = true;
            else if (t == "down") f.down = true;
            else if (t == "up") f.down = false;
            else if (t == "space") f.space = true;
            else if (t == "nospace") f.space = false;
            else if (t == "at") {
                if (!two(f.position)) return fail("\"at\" needs two numbers");
                i += 2;
            } else
                return fail("unknown word \"" + t + "\" in a frame line");
        }
        out.frames.push_back(f);
        prev = f;
    }
    // No line was counted, so the number is set to 1 to give the message a line to name.
    if (lineNo == 0) {
        lineNo = 1;
        return fail("the file is empty");
    }
    if (!inFrames) return fail("the header never ends (no \"frames\" line)");
    return true;
}
