/*
 * Holds a recorded run and turns it into a compact, checksummed file and back. EncodeGhost rounds
 * poses to integers, predicts each value from earlier ones and packs the differences as varints;
 * DecodeGhost repeats the same predictions in the same order to undo this, then fills in the tower
 * between key steps. The two must therefore change together, along with kFormatVersion. SaveGhost
 * and LoadGhost add the file handling, and GhostFits tells whether a ghost belongs to the running
 * simulation and track.
 */
#include "ghost/GhostTrack.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <array>
#include <algorithm>

namespace {
constexpr char kMagic[8] = {'S', 'W', 'A', 'Y', 'G', 'H', 'S', 'T'};
constexpr int kValuesPerPose = 8;  // position x y z, rotation x y z w, width
constexpr double kPositionScale = 64, kRotationScale = 1024, kWidthScale = 256;
constexpr int64_t kValueLimit = int64_t{1} << 30;
using Values = std::array<int64_t, kValuesPerPose>;

// Rounds to the nearest 1/scale: 3.3 at scale 64 becomes 211 and reads back as 3.296875. NaN and
// infinities become 0, and the clamp comes before the cast because casting a double outside
// int64_t's range is undefined.
int64_t Quantise(float v, double scale) {
    if (!std::isfinite(v)) return 0;
    double q = std::nearbyint(static_cast<double>(v) * scale);
    if (q > kValueLimit) q = static_cast<double>(kValueLimit);
    if (q < -kValueLimit) q = static_cast<double>(-kValueLimit);
    return static_cast<int64_t>(q);
}

void ToValues(const GhostPose& p, Values& v) {
    Quat q = p.rotation;
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as !(n > 0) so that a NaN length is caught as well as a zero one.
    if (!(n > 0) || !std::isfinite(n)) q = Quat::Identity(), n = 1;
    // q and -q are the same turn; one sign keeps neighbouring steps close.
    const float s = (q.w < 0 ? -1.0f : 1.0f) / n;
    v[0] = Quantise(p.position.x, kPositionScale);
    v[1] = Quantise(p.position.y, kPositionScale);
    v[2] = Quantise(p.position.z, kPositionScale);
    v[3] = Quantise(q.x * s, kRotationScale);
    v[4] = Quantise(q.y * s, kRotationScale);
    v[5] = Quantise(q.z * s, kRotationScale);
    v[6] = Quantise(q.w * s, kRotationScale);
    v[7] = Quantise(p.width, kWidthScale);
}

GhostPose FromValues(const Values& v) {
    GhostPose p;
    p.position = Vec3(static_cast<float>(v[0] / kPositionScale), static_cast<float>(v[1] / kPositionScale),
                      static_cast<float>(v[2] / kPositionScale));
    Quat q(static_cast<float>(v[3] / kRotationScale), static_cast<float>(v[4] / kRotationScale),
           static_cast<float>(v[5] / kRotationScale), static_cast<float>(v[6] / kRotationScale));
    // Rounding and blending leave the rotation slightly off unit length, so it is normalised
    // again; four zeros become the identity.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    p.rotation = n > 0 ? Quat(q.x / n, q.y / n, q.z / n, q.w / n) : Quat::Identity();
    p.width = static_cast<float>(v[7] / kWidthScale);
    return p;
}

// The tower's poses are kept relative to the runner and only every
// kBoxKeyEvery steps (and whenever the box count changes); the steps between
// are filled in by interpolation when the file is read. A box is predicted
// from the key before: its own values there, moved as the box under it moved
// since (a swaying tower moves as a chain), so a steady sway leaves residuals
// near zero. The runner is predicted from its two steps before.
constexpr uint32_t kBoxKeyEvery = 10;

struct BoxPredictor {
    std::vector<Values> prev, cur;  // the key before, the key being written or read
    void Begin() { cur.clear(); }
    // Boxes must be guessed bottom first, each pushed to cur before the next. If box 1 went from
    // 90 to 96 since the key before and box 2 stood at 100, box 2 is guessed at 100 + (96 - 90) =
    // 106. A box the key before lacked starts from the one below it, or from 0 at the bottom.
    int64_t Guess(size_t i, int k) const {
        if (i < prev.size() && i > 0 && i - 1 < cur.size()) return prev[i][k] + (cur[i - 1][k] - prev[i - 1][k]);
        if (i < prev.size()) return prev[i][k];
        if (i > 0 && i - 1 < cur.size()) return cur[i - 1][k];
        return 0;
    }
    void End() { prev.swap(cur); }
};

struct RunnerPredictor {
    Values prev{}, prev2{};
    int seen = 0;
    // Assumes steady motion: after 100 and 110 the guess is 2 * 110 - 100 = 120.
    int64_t Guess(int k) const { return seen >= 2 ? 2 * prev[k] - prev2[k] : seen == 1 ? prev[k] : 0; }
    void Took(const Values& v) {
        prev2 = prev;
        prev = v;
        seen = std::min(2, seen + 1);
    }
};

// With 25 steps and a steady box count the keys fall on 0, 10, 20 and 24; a box gained at step 13
// adds a key there. The last step is a key so that the steps before it have one on both sides.
bool IsKey(size_t step, size_t steps, uint32_t count, uint32_t lastKeyCount) {
    return step % kBoxKeyEvery == 0 || step + 1 == steps || count != lastKeyCount;
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so small differences of either sign stay short; a plain cast
// would make -1 a ten-byte varint.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

// Writes varints with every run of zero bytes folded into a zero and its length.
class PackWriter {
public:
    explicit PackWriter(std::string& out) : _out(out) {}
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
    // A zero byte comes only from the value 0.
    void Varint(uint64_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            Byte(b);
        } while (v);
    }
    // Zeros are held back until another byte arrives, so without this call a run at the very end
    // would be lost.
    void End() { FlushZeros(); }

private:
    void Byte(uint8_t b) {
        if (b == 0) {
            ++_zeros;
            return;
        }
        FlushZeros();
        _out.push_back(static_cast<char>(b));
    }
    void FlushZeros() {
        if (!_zeros) return;
        _out.push_back('\0');
        // The length counts the zeros after the first: five become 00 04, a lone one 00 00. It
        // goes straight to _out, since Byte would take a zero length for a new run.
        uint64_t n = _zeros - 1;
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            _out.push_back(static_cast<char>(b));
        } while (n);
        _zeros = 0;
    }
    std::string& _out;
    uint64_t _zeros = 0;
};

class PackReader {
public:
    PackReader(const uint8_t* p, size_t n) : _p(p), _end(p + n) {}
    bool Varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b;
            if (!Byte(b)) return false;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;  // longer than any 64-bit number
    }
    // Zeros still pending count as unread, so a last run longer than the steps need is refused
    // too.
    bool AtEnd() const { return _zeros == 0 && _p == _end; }

private:
    bool Byte(uint8_t& b) {
        if (_zeros) {
            --_zeros;
            b = 0;
            return true;
        }
        if (_p == _end) return false;
        b = *_p++;
        if (b != 0) return true;
        // A folded run: this zero and `n` more.
        uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            // At most nine length bytes are accepted, which also ends the loop before a shift of
            // 64 or more, which is undefined.
            if (_p == _end || shift >= 63) return false;
            const uint8_t c = *_p++;
            n |= static_cast<uint64_t>(c & 0x7F) << shift;
            if (!(c & 0x80)) break;
        }
        _zeros = n;
        b = 0;
        return true;
    }
    const uint8_t* _p;
    const uint8_t* _end;
    uint64_t _zeros = 0;
};

uint64_t Fnv1a(const char* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 0x100000001b3ull;
    return h;
}

void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct ByteReader {
    const std::string& s;
    size_t at = 0;
    bool U32(uint32_t& v) {
        // Compares what is left, which cannot wrap while at stays within the text; a failed read
        // leaves at and v unchanged.
        if (s.size() - at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
        at += 4;
        return true;
    }
    bool U64(uint64_t& v) {
        if (s.size() - at < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
        at += 8;
        return true;
    }
};
}  // namespace

void GhostTrack::Reserve(size_t steps, size_t boxesPerStep) {
    frames.reserve(steps);
    boxes.reserve(steps * boxesPerStep);
}

// Empties the steps but keeps the room already made for them; name, score, height, version and key
// stay as they were.
void GhostTrack::Clear() {
    frames.clear();
    boxes.clear();
}

// A step past kMaxFrames is dropped. One whose boxes would pass kMaxBoxPoses is kept with its
// runner but no tower, so later steps keep their numbers.
void GhostTrack::AddStep(const GhostPose& runner, const GhostPose* towerBoxes, uint32_t count) {
    if (frames.size() >= kMaxFrames) return;
    count = std::min(count, kMaxBoxesPerFrame);
    if (boxes.size() + count > kMaxBoxPoses) count = 0;
    GhostFrame f;
    f.runner = runner;
    f.firstBox = static_cast<uint32_t>(boxes.size());
    f.boxCount = count;
    boxes.insert(boxes.end(), towerBoxes, towerBoxes + count);
    frames.push_back(f);
}

// Past the end it gives the last step: of 50 steps, asking for 80 returns step 49. The pointer
// goes into frames, so do not keep it across AddStep or Clear.
bool GhostTrack::Step(size_t i, const GhostFrame*& frame) const {
    if (frames.empty()) return false;
    frame = &frames[std::min(i, frames.size() - 1)];
    return true;
}

uint64_t GhostTrackKey(uint64_t sceneHash, uint64_t seed, int level) {
    // The values sit at offsets 0, 8 and 16 with no padding between. Changing their order or width
    // changes the keys, and GhostFits would then refuse ghosts already saved.
    char buf[8 + 8 + 4];
    std::memcpy(buf, &sceneHash, 8);
    std::memcpy(buf + 8, &seed, 8);
    std::memcpy(buf + 16, &level, 4);
    return Fnv1a(buf, sizeof buf);
}

std::string EncodeGhost(const GhostTrack& track) {
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, GhostTrack::kFormatVersion);
    PutU32(out, track.simulationVersion);
    PutU64(out, track.trackKey);
    PutU32(out, static_cast<uint32_t>(track.score));
    PutU32(out, static_cast<uint32_t>(track.height));
    const std::string name = track.name.substr(0, GhostTrack::kMaxNameBytes);
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    PutU32(out, static_cast<uint32_t>(track.frames.size()));

    std::string payload;
    PackWriter w(payload);
    RunnerPredictor runner;
    BoxPredictor boxes;
    Values v, r;
    uint32_t lastKeyCount = UINT32_MAX;
    for (size_t step = 0; step < track.frames.size(); ++step) {
        const GhostFrame& f = track.frames[step];
        ToValues(f.runner, r);
        for (int k = 0; k < kValuesPerPose; ++k) w.Varint(ZigZag(r[k] - runner.Guess(k)));
        // Predicts from the rounded values, the form the decoder will have; using the original
        // floats would let the two sides drift apart.
        runner.Took(r);
        // 0: the tower is not kept at this step; else its box count + 1, then its boxes.
        if (!IsKey(step, track.frames.size(), f.boxCount, lastKeyCount)) {
            w.Varint(0);
            continue;
        }
        lastKeyCount = f.boxCount;
        // Adding 1 keeps an empty tower (1) apart from a tower not kept (0); four boxes give 5.
        w.Varint(uint64_t{f.boxCount} + 1);
        boxes.Begin();
        for (uint32_t i = 0; i < f.boxCount; ++i) {
            ToValues(track.boxes[f.firstBox + i], v);
            for (int k = 0; k < 3; ++k) v[k] -= r[k];
            for (int k = 0; k < kValuesPerPose; ++k) w.Varint(ZigZag(v[k] - boxes.Guess(i, k)));
            boxes.cur.push_back(v);
        }
        boxes.End();
    }
    w.End();
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    // The checksum covers everything before it, magic included, and is worked out before its own
    // eight bytes are appended.
    PutU64(out, Fnv1a(out.data(), out.size()));
    return out;
}

// Reads into a local track and moves it to out at the end, so a refused file leaves out as it was.
// In the one-line refusals the comma sets the message first, then returns false.
bool DecodeGhost(const std::string& bytes, GhostTrack& out, std::string& error) {
    if (bytes.size() > GhostTrack::kMaxFileBytes) {
        error = "larger than a ghost can be (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    // Needs room for the magic and the checksum, so size() - 8 below cannot wrap.
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a ghost file";
        return false;
    }
    uint64_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[bytes.size() - 8 + i])) << (8 * i);
    if (sum != Fnv1a(bytes.data(), bytes.size() - 8)) {
        error = "damaged (its checksum does not match its content)";
        return false;
    }
    const std::string body = bytes.substr(0, bytes.size() - 8);
    ByteReader r{body, sizeof kMagic};
    GhostTrack t;
    uint32_t version = 0, score = 0, height = 0, nameLength = 0, frameCount = 0, payloadLength = 0;
    if (!r.U32(version)) return error = "cut short in its header", false;
    if (version != GhostTrack::kFormatVersion) {
        error = "ghost format version " + std::to_string(version) + " (this game reads version " +
                std::to_string(GhostTrack::kFormatVersion) + ")";
        return false;
    }
    if (!r.U32(t.simulationVersion) || !r.U64(t.trackKey) || !r.U32(score) || !r.U32(height) || !r.U32(nameLength))
        return error = "cut short in its header", false;
    if (nameLength > GhostTrack::kMaxNameBytes || nameLength > body.size() - r.at)
        return error = "its name is longer than a ghost's name can be", false;
    t.name = body.substr(r.at, nameLength);
    r.at += nameLength;
    for (char c : t.name)
        if (static_cast<unsigned char>(c) < 0x20) return error = "its name holds control characters", false;
    t.score = static_cast<int32_t>(score);
    t.height = static_cast<int32_t>(height);
    if (!r.U32(frameCount) || !r.U32(payloadLength)) return error = "cut short in its header", false;
    if (frameCount > GhostTrack::kMaxFrames)
        return error = "more steps (" + std::to_string(frameCount) + ") than a ghost may have", false;
    if (payloadLength != body.size() - r.at) return error = "its poses are cut short or run on past their end", false;

    PackReader pr(reinterpret_cast<const uint8_t*>(body.data()) + r.at, payloadLength);
    RunnerPredictor runner;
    BoxPredictor boxes;
    // Per step its runner's values; per key step its boxes' values (relative to the runner).
    std::vector<Values> runners;
    std::vector<uint32_t> keySteps;
    std::vector<std::vector<Values>> keys;
    // The file's own claim is not trusted for room: it grows as the steps are read.
    runners.reserve(std::min<uint32_t>(frameCount, 4096));
    uint64_t posesSoFar = 0;
    // A runner value stays within kValueLimit, so its guess reaches at most 3 times that and its
    // residual 4 times. A box position is the difference of two such values, hence twice the limit
    // for a value. Checking the residual first keeps the sum from overflowing.
    auto read = [&](int64_t guess, int64_t& value, uint32_t step) {
        uint64_t u = 0;
        if (!pr.Varint(u)) return error = "its poses end at step " + std::to_string(step), false;
        const int64_t residual = UnZigZag(u);
        if (residual > 4 * kValueLimit || residual < -4 * kValueLimit)
            return error = "a pose out of range at step " + std::to_string(step), false;
        value = guess + residual;
        if (value > 2 * kValueLimit || value < -2 * kValueLimit)
            return error = "a pose out of range at step " + std::to_string(step), false;
        return true;
    };
    for (uint32_t step = 0; step < frameCount; ++step) {
        Values rv;
        for (int k = 0; k < kValuesPerPose; ++k)
            if (!read(runner.Guess(k), rv[k], step)) return false;
        runner.Took(rv);
        runners.push_back(rv);
        uint64_t mark = 0;
        if (!pr.Varint(mark)) return error = "its poses end at step " + std::to_string(step), false;
        if (mark == 0) {
            // The filling loop below starts from keys[0] and subtracts its step number, so there
            // must be a key at step 0.
            if (step == 0) return error = "its first step has no tower", false;
            continue;
        }
        const uint64_t count = mark - 1;
        if (count > GhostTrack::kMaxBoxesPerFrame)
            return error = "step " + std::to_string(step) + " has more boxes than a tower can carry", false;
        posesSoFar += count * kBoxKeyEvery;
        if (posesSoFar > GhostTrack::kMaxBoxPoses) return error = "more box poses than a ghost may have", false;
        boxes.Begin();
        for (uint32_t i = 0; i < count; ++i) {
            Values v;
            for (int k = 0; k < kValuesPerPose; ++k)
                if (!read(boxes.Guess(i, k), v[k], step)) return false;
            boxes.cur.push_back(v);
        }
        keySteps.push_back(step);
        // Copied before End swaps the buffers; afterwards cur holds the key before.
        keys.push_back(boxes.cur);
        boxes.End();
    }
    if (!pr.AtEnd()) return error = "bytes after its last step", false;

    // Every step gets its tower: a key's own, or between two keys the two
    // blended (the boxes both keys have; one the next key lacks is held).
    t.frames.reserve(frameCount);
    size_t key = 0;
    Values v;
    for (uint32_t step = 0; step < frameCount; ++step) {
        while (key + 1 < keySteps.size() && keySteps[key + 1] <= step) ++key;
        GhostFrame f;
        f.runner = FromValues(runners[step]);
        f.firstBox = static_cast<uint32_t>(t.boxes.size());
        const std::vector<Values>& a = keys[key];
        const bool between = keySteps[key] != step && key + 1 < keySteps.size();
        const size_t blended = between ? std::min(a.size(), keys[key + 1].size()) : 0;
        // Between keys at 10 and 20, step 13 gives s = 0.3, so a value going from 40 to 60 becomes
        // 46.
        const double s = between ? static_cast<double>(step - keySteps[key]) / (keySteps[key + 1] - keySteps[key]) : 0;
        f.boxCount = static_cast<uint32_t>(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            for (int k = 0; k < kValuesPerPose; ++k) {
                const double x = i < blended ? a[i][k] + (keys[key + 1][i][k] - a[i][k]) * s : static_cast<double>(a[i][k]);
                // Adds the runner's position at this step, not at the key, so the tower travels
                // with the runner between keys.
                v[k] = static_cast<int64_t>(std::llround(x)) + (k < 3 ? runners[step][k] : 0);
            }
            t.boxes.push_back(FromValues(v));
        }
        t.frames.push_back(f);
    }
    out = std::move(t);
    return true;
}

bool SaveGhost(const GhostTrack& track, const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string bytes = EncodeGhost(track);
    // Written beside the target and renamed over it once whole, so a write that fails midway
    // leaves the earlier ghost in place.
    const std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.flush();
        if (!f) {
            error = "cannot write the ghost " + temp;
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is built first because the remove below overwrites ec.
        error = "cannot put the ghost in place at " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool LoadGhost(const std::string& path, GhostTrack& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return error = path + ": cannot be read", false;
    if (size > GhostTrack::kMaxFileBytes)
        return error = path + ": larger than a ghost can be (" + std::to_string(size) + " bytes)", false;
    std::ifstream f(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read sets the fail state, so a file that shrank after it was measured is refused
    // here.
    if (!f) return error = path + ": cannot be read", false;
    if (!DecodeGhost(bytes, out, error)) return error = path + ": " + error, false;
    return true;
}

bool GhostFits(const GhostTrack& track, uint32_t simulationVersion, uint64_t trackKey, std::string& why) {
    if (track.simulationVersion != simulationVersion) {
        why = "made by simulation version " + std::to_string(track.simulationVersion) + ", this game runs version " +
              std::to_string(simulationVersion);
        return false;
    }
    if (track.trackKey != trackKey) {
        why = "made on another track";
        return false;
    }
    // A file with zero steps decodes without error, so it is refused here; Step would have no
    // frame to give.
    if (track.frames.empty()) {
        why = "holds no steps";
        return false;
    }
    return true;
}
