// The ghost file: what is written reads back (as quantised), a ghost of
// another simulation version, track or file format is refused, and a damaged
// or hostile file is refused with a reason, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "TempDir.h"
#include "ghost/GhostTrack.h"

namespace {
// A run of `steps` fixed steps: the runner goes down the track steering in a
// slow wave, its tower sways as a chain, and the tower grows by a box now and then.
GhostTrack SwayingRun(uint32_t steps, uint32_t maxBoxes = 30) {
    // The tests lean on these fixed values: they pass 2 to GhostFits as the matching simulation
    // version and work out byte offsets from the nine-letter name, so a change here must be
    // followed there.
    GhostTrack t;
    t.simulationVersion = 2;
    t.trackKey = 0x1234ABCD5678EF01ull;
    t.name = "YOUR BEST";
    t.score = 12345;
    t.height = 85;
    // One buffer serves the whole run; each step overwrites its first `count` poses and hands
    // AddStep only those.
    std::vector<GhostPose> boxes(maxBoxes);
    for (uint32_t s = 0; s < steps; ++s) {
        const float time = s * 0.02f;
        GhostPose runner;
        runner.position = Vec3(2.0f * std::sin(time * 0.7f), 0, 10.0f * time);
        runner.rotation = FromEuler({0, 5.0f * std::sin(time), 0});
        // The tower starts at 3 boxes and gains one every 40 steps until maxBoxes: step 332 has 3
        // + 8 = 11, and the default cap of 30 is reached at step 1080.
        const uint32_t count = std::min(maxBoxes, 3 + s / 40);
        for (uint32_t i = 0; i < count; ++i) {
            const float lean = 0.003f * i * std::sin(time * 2.0f + i * 0.1f);  // the top box sways about a unit
            boxes[i].position = runner.position + Vec3(lean * i, 1.3f + 0.5f * i, 0.6f + 0.3f * lean);
            boxes[i].rotation = FromEuler({0, 0, 20.0f * lean});
            boxes[i].width = 1.0f + 0.25f * (i % 3);
        }
        t.AddStep(runner, boxes.data(), count);
    }
    return t;
}

// Rewrites the checksum at the end, so a test reaches the checks behind it.
void Reseal(std::string& bytes) {
    // This is 64-bit FNV-1a over everything but the last 8 bytes, which hold the checksum itself.
    // The cast to uint8_t matters: a negative char would be sign-extended and spoil the upper bits
    // of the hash.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        h = (h ^ static_cast<uint8_t>(bytes[i])) * 0x100000001b3ull;
    // The checksum is stored lowest byte first. The string must hold at least 8 bytes, or size() -
    // 8 wraps round.
    for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>((h >> (8 * i)) & 0xFF);
}

// Overwrites four bytes in place, lowest byte first: 0xFFFFFFF0 becomes F0 FF FF FF. The caller
// keeps at + 4 within the string and calls Reseal afterwards, or decoding stops at the checksum
// instead of the field under test.
void PutU32At(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Header offsets: magic 8, format 4, simulation 4, track key 8, score 4, height 4, name length 4.
constexpr size_t kFormatAt = 8, kSimulationAt = 12, kNameLengthAt = 32, kNameAt = 36;
}  // namespace

TEST(GhostTrack, ReadsBackEveryStepWithinItsQuantisation) {
    // 1500 steps cover both the growing tower and, from step 1080 on, the full one of 30 boxes.
    const GhostTrack original = SwayingRun(1500);
    GhostTrack read;
    std::string error;
    ASSERT_TRUE(DecodeGhost(EncodeGhost(original), read, error)) << error;
    EXPECT_EQ(read.simulationVersion, original.simulationVersion);
    EXPECT_EQ(read.trackKey, original.trackKey);
    EXPECT_EQ(read.name, original.name);
    EXPECT_EQ(read.score, original.score);
    EXPECT_EQ(read.height, original.height);
    // This has to be an ASSERT, since the loop below indexes both frame lists with the same s.
    ASSERT_EQ(read.frames.size(), original.frames.size());
    float worstRunner = 0, worstBox = 0, worstTurn = 0;
    for (size_t s = 0; s < original.frames.size(); ++s) {
        const GhostFrame& a = original.frames[s];
        const GhostFrame& b = read.frames[s];
        worstRunner = std::max(worstRunner, Length(a.runner.position - b.runner.position));
        worstTurn = std::max(worstTurn, AngleBetween(a.runner.rotation, b.runner.rotation));
        // Between two keys the tower is blended; it may lag a count change by a step.
        ASSERT_LE(std::abs(static_cast<int>(a.boxCount) - static_cast<int>(b.boxCount)), 1) << "step " << s;
        // Where the counts differ by one, only the boxes both towers have can be compared.
        for (uint32_t i = 0; i < std::min(a.boxCount, b.boxCount); ++i) {
            const GhostPose& pa = original.BoxesOf(a)[i];
            const GhostPose& pb = read.BoxesOf(b)[i];
            worstBox = std::max(worstBox, Length(pa.position - pb.position));
            worstTurn = std::max(worstTurn, AngleBetween(pa.rotation, pb.rotation));
            ASSERT_NEAR(pa.width, pb.width, 1.0f / 256) << "step " << s << " box " << i;
        }
    }
    EXPECT_LT(worstRunner, 0.02f);
    // Between keys a fifth of a second apart a box is blended along a line: a tenth
    // of a unit off its curve at most for this sway.
    EXPECT_LT(worstBox, 0.1f);
    EXPECT_LT(worstTurn, 1.0f);
}

TEST(GhostTrack, KeepsTheTowerOfTheLastStep) {
    // Keys a fifth of a second apart are ten steps of 0.02 s. Neither 333 nor the last index, 332,
    // is a multiple of ten, so the end of the run does not fall on that rhythm and its tower must
    // still be kept.
    const GhostTrack original = SwayingRun(333);
    GhostTrack read;
    std::string error;
    ASSERT_TRUE(DecodeGhost(EncodeGhost(original), read, error)) << error;
    EXPECT_EQ(read.frames.back().boxCount, original.frames.back().boxCount);
    const GhostFrame* f = nullptr;
    ASSERT_TRUE(read.Step(100000, f));  // past the end: the last step, standing at the finish
    // Compares addresses, not values: Step points into the track's own frames, so the pointer is
    // good only as long as the track is.
    EXPECT_EQ(f, &read.frames.back());
}

TEST(GhostTrack, AnEmptyTrackReadsBackAndIsNotShown) {
    GhostTrack empty;
    empty.simulationVersion = 2;
    GhostTrack read;
    std::string error;
    ASSERT_TRUE(DecodeGhost(EncodeGhost(empty), read, error)) << error;
    EXPECT_TRUE(read.frames.empty());
    // A track without steps is a valid file; it is turned down only here. The simulation version
    // matches, so the reason given has to be the missing steps.
    EXPECT_FALSE(GhostFits(read, 2, 0, error));
    EXPECT_NE(error.find("no steps"), std::string::npos) << error;
}

TEST(GhostTrack, SavedFileLoadsBackAndReplacesTheOldOne) {
    TempDir dir;
    const std::string path = dir.File("ghosts/daily.swayghost");
    std::string error;
    ASSERT_TRUE(SaveGhost(SwayingRun(200), path, error)) << error;
    // The second ghost differs in both score and length, so anything left over from the first
    // would show.
    GhostTrack better = SwayingRun(300);
    better.score = 99999;
    ASSERT_TRUE(SaveGhost(better, path, error)) << error;
    GhostTrack read;
    ASSERT_TRUE(LoadGhost(path, read, error)) << error;
    EXPECT_EQ(read.score, 99999);
    EXPECT_EQ(read.frames.size(), 300u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(GhostTrack, AGhostOfAnotherSimulationVersionIsNotShown) {
    const GhostTrack t = SwayingRun(50);
    std::string why;
    // The same call with the matching version succeeds first, so the refusal below can only come
    // from the version.
    EXPECT_TRUE(GhostFits(t, 2, t.trackKey, why)) << why;
    EXPECT_FALSE(GhostFits(t, 3, t.trackKey, why));
    EXPECT_NE(why.find("simulation version 2"), std::string::npos) << why;
    EXPECT_NE(why.find("version 3"), std::string::npos) << why;
}

TEST(GhostTrack, AGhostOfAnotherTrackIsNotShown) {
    const GhostTrack t = SwayingRun(50);
    std::string why;
    // Flipping the lowest bit gives the closest possible wrong key; the whole 64-bit value has to
    // match.
    EXPECT_FALSE(GhostFits(t, 2, t.trackKey ^ 1, why));
    EXPECT_NE(why.find("another track"), std::string::npos) << why;
}

TEST(GhostTrack, TrackKeysTellScenesSeedsAndLevelsApart) {
    const uint64_t k = GhostTrackKey(1, 2, 3);
    EXPECT_EQ(k, GhostTrackKey(1, 2, 3));
    // One argument changes at a time, so a key that ignored any of the three would fail its own
    // line.
    EXPECT_NE(k, GhostTrackKey(9, 2, 3));
    EXPECT_NE(k, GhostTrackKey(1, 9, 3));
    EXPECT_NE(k, GhostTrackKey(1, 2, 9));
}

TEST(GhostTrack, AnotherFileFormatVersionIsRefused) {
    std::string bytes = EncodeGhost(SwayingRun(50));
    PutU32At(bytes, kFormatAt, GhostTrack::kFormatVersion + 1);
    Reseal(bytes);
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(DecodeGhost(bytes, read, error));
    EXPECT_NE(error.find("format version " + std::to_string(GhostTrack::kFormatVersion + 1)), std::string::npos)
        << error;
}

TEST(GhostTrack, AStoredSimulationVersionReadsBackAsWritten) {
    std::string bytes = EncodeGhost(SwayingRun(50));
    PutU32At(bytes, kSimulationAt, 7);
    Reseal(bytes);
    GhostTrack read;
    std::string error;
    // Decoding accepts a simulation version it does not know; comparing it with the game's is left
    // to GhostFits.
    ASSERT_TRUE(DecodeGhost(bytes, read, error)) << error;
    EXPECT_EQ(read.simulationVersion, 7u);
    EXPECT_FALSE(GhostFits(read, 2, read.trackKey, error));
}

TEST(GhostTrack, EveryCutOfTheFileIsRefused) {
    const std::string bytes = EncodeGhost(SwayingRun(120));
    GhostTrack read;
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        // Set afresh for every cut, from the empty file to one byte short, so that each refusal is
        // shown to leave the output alone.
        read.name = "untouched";
        EXPECT_FALSE(DecodeGhost(bytes.substr(0, n), read, error)) << "cut at " << n;
        EXPECT_FALSE(error.empty()) << "cut at " << n;
        EXPECT_EQ(read.name, "untouched") << "a refused file must leave the track as it was";
    }
}

TEST(GhostTrack, AFlippedByteIsCaughtByTheChecksum) {
    const std::string bytes = EncodeGhost(SwayingRun(120));
    // Byte 9 lies in the format field, 40 in the name, and size - 9 is the last byte before the
    // checksum. The damage is not resealed, and even byte 9 must be reported as a checksum error,
    // so the checksum has to be tested before the format version.
    for (size_t at : {size_t{9}, size_t{40}, bytes.size() / 2, bytes.size() - 9}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        GhostTrack read;
        std::string error;
        EXPECT_FALSE(DecodeGhost(damaged, read, error)) << "byte " << at;
        EXPECT_NE(error.find("checksum"), std::string::npos) << error;
    }
}

TEST(GhostTrack, ANameLongerThanItsFileIsRefused) {
    std::string bytes = EncodeGhost(SwayingRun(20));
    // Chosen close to the 32-bit limit: 36 + 0xFFFFFFF0 wraps to 20 in 32 bits, so a bounds check
    // that adds offset and length in that width would let it through.
    PutU32At(bytes, kNameLengthAt, 0xFFFFFFF0u);
    Reseal(bytes);
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(DecodeGhost(bytes, read, error));
    EXPECT_NE(error.find("name"), std::string::npos) << error;
}

TEST(GhostTrack, ANameWithControlCharactersIsRefused) {
    std::string bytes = EncodeGhost(SwayingRun(20));
    bytes[kNameAt] = '\x1b';  // an escape sequence for the terminal that logs it
    Reseal(bytes);
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(DecodeGhost(bytes, read, error));
    EXPECT_NE(error.find("control characters"), std::string::npos) << error;
}

TEST(GhostTrack, AClaimOfMoreStepsThanAGhostMayHaveIsRefusedBeforeReading) {
    std::string bytes = EncodeGhost(SwayingRun(20));
    // The step count follows the name directly: 36 + 9 = 45.
    const size_t framesAt = kNameAt + std::string("YOUR BEST").size();
    PutU32At(bytes, framesAt, 0xFFFFFFFFu);
    Reseal(bytes);
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(DecodeGhost(bytes, read, error));
    EXPECT_NE(error.find("more steps"), std::string::npos) << error;
}

TEST(GhostTrack, RandomBytesBehindAGoodHeaderAreRefusedOrReadWithinLimits) {
    const std::string good = EncodeGhost(SwayingRun(60));
    // Starts at byte 53, past the step count and the four bytes after it, so the damage lands in
    // the data behind them.
    const size_t payloadAt = kNameAt + std::string("YOUR BEST").size() + 8;
    // The fixed seed gives the same 300 damaged files on every run, so a failure can be repeated.
    std::mt19937 random(7);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Picks from payloadAt up to, but not including, the 8 checksum bytes, which Reseal
            // rewrites anyway.
            const size_t at = payloadAt + random() % (bytes.size() - 8 - payloadAt);
            // The new byte may equal the old one, so a round can leave the file intact; that is
            // why a successful read is allowed too.
            bytes[at] = static_cast<char>(random());
        }
        Reseal(bytes);
        GhostTrack read;
        std::string error;
        if (!DecodeGhost(bytes, read, error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            continue;
        }
        // What reads must hold together: every step's tower inside the track's boxes.
        for (const GhostFrame& f : read.frames) ASSERT_LE(uint64_t{f.firstBox} + f.boxCount, read.boxes.size());
    }
    // Guards against a decoder that accepts everything, which would otherwise pass the loop above.
    EXPECT_GT(refused, 0);
}

TEST(GhostTrack, AFileLargerThanAGhostCanBeIsNotRead) {
    TempDir dir;
    const std::string path = dir.File("huge.swayghost");
    {
        // The inner block closes the stream, so the file has its full size on disk before
        // LoadGhost looks at it.
        std::ofstream f(path, std::ios::binary);
        // Seeking past the end and writing one byte makes a file of kMaxFileBytes + 2 bytes
        // without writing out the rest.
        f.seekp(GhostTrack::kMaxFileBytes + 1);
        f.put('x');
    }
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(LoadGhost(path, read, error));
    EXPECT_NE(error.find("larger than a ghost can be"), std::string::npos) << error;
}

TEST(GhostTrack, AMissingOrForeignFileIsRefusedWithItsPath) {
    TempDir dir;
    GhostTrack read;
    std::string error;
    EXPECT_FALSE(LoadGhost(dir.File("none.swayghost"), read, error));
    EXPECT_NE(error.find("none.swayghost"), std::string::npos) << error;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load. At 26 bytes it is shorter than the 36-byte fixed header, yet the error must say it is
    // not a ghost file rather than that it is cut short.
    std::ofstream(dir.File("replay.swayghost")) << "swaystack-replay 1\nseed 1\n";
    EXPECT_FALSE(LoadGhost(dir.File("replay.swayghost"), read, error));
    EXPECT_NE(error.find("not a ghost file"), std::string::npos) << error;
}
