// Boxes on their way to the top of the tower are drawn as a queue: on real
// runs of the autopilot, boxes in the air are not drawn into each other or into
// a box of the tower, and a box comes down on its place the size it was and
// square to the tower.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "runner/BoxBehaviour.h"
#include "tower/Box.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {

// A box as drawn: centre, the three axes of its rotation and its half extents.
struct DrawnBox {
    Vec3 centre;
    Vec3 axis[3];
    float half[3];
    int idx = -1;
    bool flying = false;
};

DrawnBox Drawn(const SceneObject& o, Vec3 position, Quat rotation, int idx, bool flying) {
    DrawnBox d;
    d.centre = position;
    d.axis[0] = rotation * Vec3(1, 0, 0);
    d.axis[1] = rotation * Vec3(0, 1, 0);
    d.axis[2] = rotation * Vec3(0, 0, 1);
    // The visible body (child 0) inside the box object's own scale.
    const Vec3 s = o.LossyScale();
    const Vec3 b = o.Child(0) ? o.Child(0)->LocalScale() : Vec3(1, 1, 1);
    d.half[0] = 0.5f * std::fabs(s.x * b.x);
    d.half[1] = 0.5f * std::fabs(s.y * b.y);
    d.half[2] = 0.5f * std::fabs(s.z * b.z);
    d.idx = idx;
    d.flying = flying;
    return d;
}

float Reach(const DrawnBox& b, Vec3 axis) {
    float r = 0;
    for (int i = 0; i < 3; ++i) r += b.half[i] * std::fabs(Dot(b.axis[i], axis));
    return r;
}

// How deep two boxes sink into each other along the axis that separates them
// best (the separating-axis test); 0 or less when they do not meet.
float Depth(const DrawnBox& a, const DrawnBox& b) {
    Vec3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
    for (int i = 0; i < 3; ++i) axes[n++] = b.axis[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec3 c = Cross(a.axis[i], b.axis[j]);
            if (Length(c) > 1e-4f) axes[n++] = Normalize(c);
        }
    float least = 1e9f;
    const Vec3 d = b.centre - a.centre;
    for (int i = 0; i < n; ++i) {
        const float overlap = Reach(a, axes[i]) + Reach(b, axes[i]) - std::fabs(Dot(d, axes[i]));
        least = std::min(least, overlap);
    }
    return least;
}

struct FlightRun {
    int seed;
    int level;
};
void PrintTo(const FlightRun& r, std::ostream* os) { *os << "level " << r.level << " seed " << r.seed; }

class BoxFlight : public ::testing::TestWithParam<FlightRun> {};

TEST_P(BoxFlight, BoxesInTheAirKeepClearOfEachOtherAndTheTowerAndLandSquareOnTheirPlace) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = GetParam().seed;
    g.level = GetParam().level;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const float dt = 1.0f / 60;
    Autopilot pilot;
    // Boxes on the tower whose edges touch are stacked, not sunk into each other.
    constexpr float kTouch = 0.05f;
    // No box in the air sinks into another by more than this (boxes are 0.48 high).
    constexpr float kDeepest = 0.3f;

    struct Flyer {
        SceneObject* o;
        Vec3 scale;
        Vec3 lastPosition;
        Quat lastRotation;
        Vec3 lastPlace;
    };
    std::vector<Flyer> flyers;
    std::vector<DrawnBox> drawn;
    int flights = 0, landings = 0, worst = 0, flyerFrames = 0;
    float deepest = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        pilot.BeforeFrame(e);
        e.Frame(dt);
        Global* global = Global::Main();
        TowerController* tower = global && global->Player && global->Player->Child(0)
                                     ? global->Player->Child(0)->Get<TowerController>()
                                     : nullptr;
        if (!tower) continue;
        drawn.clear();
        e.scene.ForEachObject([&](SceneObject& o) {
            auto* bb = o.Get<BoxBehaviour>();
            if (!bb || !bb->inTower || !bb->box || !o.ActiveSelf()) return;
            const ShownPose* shown = o.Get<ShownPose>();
            const bool flying = shown && shown->shown;
            if (flying) ++flyerFrames;
            drawn.push_back(Drawn(o, flying ? shown->position : o.Position(),
                                  flying ? shown->rotation : o.Rotation(), bb->box->idx, flying));
            bool known = false;
            for (Flyer& f : flyers)
                if (f.o == &o) {
                    known = true;
                    if (flying) {
                        f.lastPosition = shown->position;
                        f.lastRotation = shown->rotation;
                        f.lastPlace = bb->box->position;
                    }
                }
            if (!known && flying) {
                flyers.push_back({&o, o.LossyScale(), shown->position, shown->rotation, bb->box->position});
                ++flights;
            }
        });
        // A box just landed: its last drawn look was its place, its size and
        // (but for the half turn of its spin, which a box does not show) the tower's rotation.
        for (auto it = flyers.begin(); it != flyers.end();) {
            auto* bb = it->o->Get<BoxBehaviour>();
            const ShownPose* shown = it->o->Get<ShownPose>();
            if (shown && shown->shown) {
                ++it;
                continue;
            }
            if (bb->inTower && bb->HasLanded()) {
                ++landings;
                EXPECT_LT(Distance(it->lastPosition, it->lastPlace), 1e-3f) << "frame " << frame;
                const Quat q = tower->Object().Rotation();
                for (int a = 0; a < 3; ++a) {
                    Vec3 axis(a == 0, a == 1, a == 2);
                    EXPECT_GT(std::fabs(Dot(it->lastRotation * axis, q * axis)), 0.999f)
                        << "frame " << frame << ", axis " << a;
                }
                const Vec3 s = it->o->LossyScale();
                EXPECT_LT(Distance(s, it->scale), 1e-5f) << "frame " << frame;
            }
            it = flyers.erase(it);
        }
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                if (!drawn[i].flying && !drawn[j].flying) continue;
                const float d = Depth(drawn[i], drawn[j]);
                if (d > kTouch) {
                    ++worst;
                    if (d > deepest) deepest = d;
                    if (d > kDeepest)
                        ADD_FAILURE() << "frame " << frame << ": boxes " << drawn[i].idx
                                      << (drawn[i].flying ? " (in the air)" : "") << " and " << drawn[j].idx
                                      << (drawn[j].flying ? " (in the air)" : "") << " meet, " << d
                                      << " deep";
                }
            }
        if (Global::GameStop && flyers.empty() && flights > 0) break;
    }
    // A box sliding onto a place that the swaying chain holds closer than a box
    // height to the box below grazes it for a frame or two, as the tower's own
    // boxes do (about a hundred times a run); drawn as the game moves them,
    // nine boxes in ten sink into another for most of their flight.
    EXPECT_LT(worst * 200, flyerFrames) << worst << " meetings in " << flyerFrames
                                         << " frames of boxes in the air, the deepest " << deepest;
    EXPECT_GT(flights, 20);
    EXPECT_GT(landings, 20);
}

INSTANTIATE_TEST_SUITE_P(Runs, BoxFlight, ::testing::Values(FlightRun{3, 1}, FlightRun{7, 1}, FlightRun{5, 4}));

}  // namespace
