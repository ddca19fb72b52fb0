// Ghosts fetched from a leaderboard (RemoteGhosts) on the daily track: shown
// beside the player's own best once they are offered, only those made on this
// track by this simulation, never more than three at once, and never on
// another day's track.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "TempDir.h"
#include "app/Autopilot.h"
#include "app/ClassValues.h"
#include "app/DailyLaunch.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "daily/DailyTrack.h"
#include "ghost/GhostContext.h"
#include "ghost/GhostTrack.h"
#include "ghost/RemoteGhosts.h"
#include "platform/Engine.h"
#include "platform/GhostFigures.h"

namespace {
constexpr int kMonday = 20822;  // 2027-01-04

// The player's own best of the day, kept in `dir` by a finished run.
GhostTrack OwnBest(const std::string& dir) {
    HeadlessOptions o;
    o.autopilot = true;
    o.dailyDay = kMonday;
    o.dataDirectory = dir;
    o.progress = false;
    HeadlessResult r;
    EXPECT_TRUE(PlayHeadless(o, r));
    EXPECT_EQ(r.result, "finish");
    GhostTrack t;
    std::string error;
    EXPECT_TRUE(LoadGhost(GhostContext::DailyBestPath(dir, kMonday), t, error)) << error;
    return t;
}

GhostTrack Named(GhostTrack t, const std::string& name) {
    t.name = name;
    return t;
}

// Plays the day's track from `dir` with `set` offered after `offerAtFrame`
// frames; returns every label shown and the most shown at once.
std::pair<std::set<std::string>, int> Race(const std::string& dir, std::shared_ptr<RemoteGhostSet> set,
                                           int offerAtFrame) {
    RemoteGhosts::Clear();
    GameOptions g;
    g.dataDirectory = dir;
    const auto fresh = ProgramStartClassValues();
    g.classValues = &fresh;
    SetUpDailyLaunch(g, kMonday, false);
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors);
    EXPECT_TRUE(game) << (errors.empty() ? "" : errors[0]);
    std::set<std::string> labels;
    int most = 0;
    if (game) {
        Autopilot pilot;
        for (int frame = 0; frame < 60 * 6; ++frame) {
            if (frame == offerAtFrame) RemoteGhosts::Offer(set);
            pilot.BeforeFrame(*game->engine);
            game->engine->Frame(1.0f / 60);
            const GhostFigures& shown = ShownGhosts();
            most = std::max(most, shown.count);
            for (int i = 0; i < shown.count; ++i) labels.insert(shown.figures[i].label);
        }
    }
    game.reset();
    DailyTrack::End();
    RemoteGhosts::Clear();
    return {labels, most};
}
}  // namespace

TEST(RemoteGhosts, FetchedGhostsShowBesideYourBestOnlyWhenTheyFitTheTrack) {
    TempDir dir;
    const GhostTrack own = OwnBest(dir.path);
    auto set = std::make_shared<RemoteGhostSet>();
    set->day = kMonday;
    set->tracks.push_back(Named(own, RemoteGhosts::kDaysBest));
    GhostTrack otherTrack = Named(own, "Other Track");
    otherTrack.trackKey = GhostContext::DailyTrackKey(kMonday + 1);
    set->tracks.push_back(otherTrack);
    GhostTrack otherSimulation = Named(own, "Other Sim");
    otherSimulation.simulationVersion += 1;
    set->tracks.push_back(otherSimulation);
    set->tracks.push_back(Named(own, "Cy"));
    // Offered a second into the run, as a slow board's answer would come.
    const auto [labels, most] = Race(dir.path, set, 60);
    EXPECT_EQ(labels, (std::set<std::string>{"YOUR BEST", "THE DAY'S BEST", "Cy"}));
    EXPECT_EQ(most, 3);
}

TEST(RemoteGhosts, NeverMoreThanThreeAndNoneOfAnotherDay) {
    TempDir dir;
    const GhostTrack own = OwnBest(dir.path);
    auto crowd = std::make_shared<RemoteGhostSet>();
    crowd->day = kMonday;
    for (const char* name : {"A", "B", "C", "D"}) crowd->tracks.push_back(Named(own, name));
    EXPECT_EQ(Race(dir.path, crowd, 0).second, GhostFigures::kMax);
    auto tuesday = std::make_shared<RemoteGhostSet>(*crowd);
    tuesday->day = kMonday + 1;
    EXPECT_EQ(Race(dir.path, tuesday, 0).first, (std::set<std::string>{"YOUR BEST"}));
}
