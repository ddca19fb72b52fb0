#include "ghost/GhostTrack.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {
constexpr char kMagic[8] = {'S', 'W', 'A', 'Y', 'G', 'H', 'S', 'T'};
constexpr int kValuesPerPose = 8;  // position x y z, rotation x y z w, width
constexpr double kPositionScale = 64, kRotationScale = 16384, kWidthScale = 256;
constexpr int64_t kValueLimit = int64_t{1} << 30;

int64_t Quantise(float v, double scale) {
    if (!std::isfinite(v)) return 0;
    double q = std::nearbyint(static_cast<double>(v) * scale);
    if (q > kValueLimit) q = static_cast<double>(kValueLimit);
    if (q < -kValueLimit) q = static_cast<double>(-kValueLimit);
    return static_cast<int64_t>(q);
}

void ToValues(const GhostPose& p, int64_t (&v)[kValuesPerPose]) {
    Quat q = p.rotation;
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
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

GhostPose FromValues(const int64_t (&v)[kValuesPerPose]) {
    GhostPose p;
    p.position = Vec3(static_cast<float>(v[0] / kPositionScale), static_cast<float>(v[1] / kPositionScale),
                      static_cast<float>(v[2] / kPositionScale));
    Quat q(static_cast<float>(v[3] / kRotationScale), static_cast<float>(v[4] / kRotationScale),
           static_cast<float>(v[5] / kRotationScale), static_cast<float>(v[6] / kRotationScale));
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    p.rotation = n > 0 ? Quat(q.x / n, q.y / n, q.z / n, q.w / n) : Quat::Identity();
    p.width = static_cast<float>(v[7] / kWidthScale);
    return p;
}

// Each pose slot (the runner, then box 0, 1, ...) is predicted from its two
// steps before: steady motion leaves residuals of zero.
struct Predictor {
    struct Slot {
        int64_t prev[kValuesPerPose]{}, prev2[kValuesPerPose]{};
        int seen = 0;  // how many of the two steps before had this slot (0..2)
    };
    std::vector<Slot> slots;
    int64_t Guess(size_t slot, int k) const {
        if (slot >= slots.size()) return 0;
        const Slot& s = slots[slot];
        if (s.seen >= 2) return 2 * s.prev[k] - s.prev2[k];
        if (s.seen == 1) return s.prev[k];
        return 0;
    }
    // After a step with `count` slots in use.
    void Took(size_t slot, const int64_t (&v)[kValuesPerPose]) {
        if (slot >= slots.size()) slots.resize(slot + 1);
        Slot& s = slots[slot];
        std::memcpy(s.prev2, s.prev, sizeof s.prev);
        std::memcpy(s.prev, v, sizeof s.prev);
        s.seen = std::min(2, s.seen + 1);
    }
    void Drop(size_t fromSlot) {
        for (size_t i = fromSlot; i < slots.size(); ++i) slots[i].seen = 0;
    }
};

uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t u) { return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1); }

// Writes varints with every run of zero bytes folded into a zero and its length.
class PackWriter {
public:
    explicit PackWriter(std::string& out) : _out(out) {}
    void Varint(uint64_t v) {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            Byte(b);
        } while (v);
    }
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

void GhostTrack::Clear() {
    frames.clear();
    boxes.clear();
}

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

bool GhostTrack::Step(size_t i, const GhostFrame*& frame) const {
    if (frames.empty()) return false;
    frame = &frames[std::min(i, frames.size() - 1)];
    return true;
}

uint64_t GhostTrackKey(uint64_t sceneHash, uint64_t seed, int level) {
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
    Predictor pred;
    int64_t v[kValuesPerPose];
    for (const GhostFrame& f : track.frames) {
        w.Varint(f.boxCount);
        for (uint32_t slot = 0; slot <= f.boxCount; ++slot) {
            ToValues(slot == 0 ? f.runner : track.boxes[f.firstBox + slot - 1], v);
            for (int k = 0; k < kValuesPerPose; ++k) w.Varint(ZigZag(v[k] - pred.Guess(slot, k)));
            pred.Took(slot, v);
        }
        pred.Drop(f.boxCount + 1);
    }
    w.End();
    PutU32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    PutU64(out, Fnv1a(out.data(), out.size()));
    return out;
}

bool DecodeGhost(const std::string& bytes, GhostTrack& out, std::string& error) {
    if (bytes.size() > GhostTrack::kMaxFileBytes) {
        error = "larger than a ghost can be (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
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
    Predictor pred;
    t.frames.reserve(frameCount);
    int64_t v[kValuesPerPose];
    for (uint32_t i = 0; i < frameCount; ++i) {
        uint64_t count = 0;
        if (!pr.Varint(count)) return error = "its poses end at step " + std::to_string(i), false;
        if (count > GhostTrack::kMaxBoxesPerFrame)
            return error = "step " + std::to_string(i) + " has more boxes than a tower can carry", false;
        if (t.boxes.size() + count > GhostTrack::kMaxBoxPoses)
            return error = "more box poses than a ghost may have", false;
        GhostFrame f;
        f.firstBox = static_cast<uint32_t>(t.boxes.size());
        f.boxCount = static_cast<uint32_t>(count);
        for (uint32_t slot = 0; slot <= count; ++slot) {
            for (int k = 0; k < kValuesPerPose; ++k) {
                uint64_t u = 0;
                if (!pr.Varint(u)) return error = "its poses end at step " + std::to_string(i), false;
                const int64_t residual = UnZigZag(u);
                const int64_t guess = pred.Guess(slot, k);
                if (residual > 4 * kValueLimit || residual < -4 * kValueLimit) return error = "a pose out of range", false;
                v[k] = guess + residual;
                if (v[k] > kValueLimit || v[k] < -kValueLimit)
                    return error = "a pose out of range at step " + std::to_string(i), false;
            }
            pred.Took(slot, v);
            if (slot == 0) f.runner = FromValues(v);
            else t.boxes.push_back(FromValues(v));
        }
        pred.Drop(count + 1);
        t.frames.push_back(f);
    }
    if (!pr.AtEnd()) return error = "bytes after its last step", false;
    out = std::move(t);
    return true;
}

bool SaveGhost(const GhostTrack& track, const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string bytes = EncodeGhost(track);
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
    if (track.frames.empty()) {
        why = "holds no steps";
        return false;
    }
    return true;
}
