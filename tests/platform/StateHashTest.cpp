// The engine's state digest: one number that tells two runs apart exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/StateHash.h"
#include "platform/Tween.h"

namespace {

// Checks the byte hasher alone, then the digest it produces for a whole engine. The engine tests
// build one small world, run ten frames and hash the result: equal runs must agree, and a single
// small change must show. Values go in by their exact bits, so there is no tolerance.
TEST(StateHasher, IsFnv1aOverTheBytes) {
    // The published FNV-1a 64-bit values for "" and "a".
    StateHasher empty;
    EXPECT_EQ(empty.Value(), 0xcbf29ce484222325ull);
    StateHasher a;
    a.Bytes("a", 1);
    EXPECT_EQ(a.Value(), 0xaf63dc4c8601ec8cull);
}

TEST(StateHasher, StringsCarryTheirLength) {
    StateHasher one, two;
    // Without the length both sequences would feed the same three bytes, "abc".
    one.Str("ab"), one.Str("c");
    two.Str("a"), two.Str("bc");
    EXPECT_NE(one.Value(), two.Value());
}

TEST(StateHasher, FloatsGoInByTheirBits) {
    StateHasher zero, minusZero;
    zero.F32(0.0f);
    // The two zeros compare equal, but their sign bits differ.
    minusZero.F32(-0.0f);
    EXPECT_NE(zero.Value(), minusZero.Value());
}

TEST(StateHasher, NotesANonFiniteNumber) {
    StateHasher fine, nan, inf;
    // Very large but still finite for their types, so size alone must not raise the flag.
    fine.F32(1e38f), fine.F64(-1e300);
    nan.F32(1.0f), nan.F32(std::nanf("")), nan.F32(2.0f);  // a later finite value does not clear it
    inf.F64(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(fine.AllFinite());
    EXPECT_FALSE(nan.AllFinite());
    EXPECT_FALSE(inf.AllFinite());
}

// A small world: one falling body and one plain object with a tween.
class EngineDigest : public ::testing::Test {
protected:
    void Build(Engine& e) {
        auto* box = e.scene.Create("box");
        box->SetLocalPosition({0, 5, 0});
        box->Add<BoxCollider>();
        body = box->Add<PhysicsBody>();
        auto* label = e.scene.Create("label");
        Tween::LocalMoveX(*label, 3.0f, 2.0f);
        e.RunFrames(10);
    }
    uint64_t Digest(const Engine& e) {
        StateHasher h;
        HashEngineState(e, h);
        return h.Value();
    }
    // Set by Build and owned by that engine's scene, so it is valid only while the engine lives.
    PhysicsBody* body = nullptr;
};

TEST_F(EngineDigest, TheSameRunGivesTheSameDigest) {
    uint64_t first = 0;
    {
        // This engine is gone before the second is built; only the number is carried over.
        Engine e;
        Build(e);
        first = Digest(e);
    }
    Engine e;
    Build(e);
    EXPECT_EQ(Digest(e), first);
}

struct Change {
    std::string name;
    std::function<void(Engine&, PhysicsBody&)> apply;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class EngineDigestChange : public EngineDigest, public ::testing::WithParamInterface<Change> {};

TEST_P(EngineDigestChange, ChangesTheDigest) {
    Engine e;
    Build(e);
    uint64_t before = Digest(e);
    // No frame runs between the two digests, so the difference comes from the change alone, except
    // in the case that itself runs a frame.
    GetParam().apply(e, *body);
    EXPECT_NE(Digest(e), before);
}

// The last argument turns the change's name into the test name, so names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Each, EngineDigestChange,
    ::testing::Values(
        Change{"BodyVelocity", [](Engine&, PhysicsBody& b) { b.SetVelocity(b.Velocity() + Vec3{0, 0, 0.001f}); }},
        Change{"BodySpin", [](Engine&, PhysicsBody& b) { b.SetAngularVelocity({0, 0.5f, 0}); }},
        Change{"ObjectPlace", [](Engine& e, PhysicsBody&) { e.scene.FindByName("label")->SetLocalPosition({0, 0, 1}); }},
        Change{"ObjectActive", [](Engine& e, PhysicsBody&) { e.scene.FindByName("label")->SetActive(false); }},
        Change{"RandomDraw", [](Engine& e, PhysicsBody&) { e.random.Next(); }},
        Change{"TweenProgress", [](Engine& e, PhysicsBody&) { e.tweens.Advance(0.1f); }},
        Change{"OneMoreFrame", [](Engine& e, PhysicsBody&) { e.Frame(1.0f / 60); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
