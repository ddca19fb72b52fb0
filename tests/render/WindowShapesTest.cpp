// The screen at every window shape, from a tall 9:24 phone to a 16:9 desktop.
//
// Headless suites lay every frame of a played level out with the renderer's
// own FrameBuilder and overlays and check that no glyph of any label, at any
// moment of its pulse, runs outside the window, and that the full-screen
// layers (dims, tap areas, the pause screen, ads) cover all of it. A windowed
// suite re-runs this binary under `xvfb-run -a` to take real screenshots of
// each screen at three shapes and looks for the text in the pictures; it skips
// without xvfb-run or a display. SWAYSTACK_SHAPES_KEEP=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "TestFont.h"
#include "app/Autopilot.h"
#include "app/RandomPilot.h"
#include "app/GameSetup.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/Overlays.h"
#include "render/PressRouter.h"
#include "render/VirtualDisplay.h"
#include "render/Window.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    int width, height;
    Vec2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }
const Shape kShapes[] = {
    {"Portrait720x1280", 720, 1280},   // the reference
    {"Default662x1177", 662, 1177},    // the window on a 1200-pixel-tall desktop
    {"Narrow480x1280", 480, 1280},     // 9:24, narrower than any phone
    {"Tall9by21_549x1280", 549, 1280}, // 9:21
    {"Landscape1280x720", 1280, 720},  // 16:9
};
std::string ShapeName(const ::testing::TestParamInfo<Shape>& info) {
    return info.param.name;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- reading the renderer's quads ----

struct Quad {
    UiRect box;
    UiMode mode;
    float alpha;
};

Quad ReadQuad(const UiList& list, int q) {
    const UiVertex* v = &list.vertices[static_cast<size_t>(q) * 4];
    Quad out{{v[0].x, v[0].y, v[0].x, v[0].y}, static_cast<UiMode>(static_cast<int>(v[0].mode + 0.5f)),
             v[0].color[3] / 255.0f};
    for (int i = 1; i < 4; ++i) {
        out.box.x0 = std::min(out.box.x0, v[i].x);
        out.box.x1 = std::max(out.box.x1, v[i].x);
        out.box.y0 = std::min(out.box.y0, v[i].y);
        out.box.y1 = std::max(out.box.y1, v[i].y);
    }
    return out;
}

// Where a glyph's letter and outline are drawn: its quad less the distance
// field's padding beyond the outline (and one texel of edge smoothing).
UiRect Ink(const UiList& list, int q, const Font& font) {
    const UiVertex* v = &list.vertices[static_cast<size_t>(q) * 4];
    Quad quad = ReadQuad(list, q);
    float u0 = v[0].u, u1 = v[0].u;
    for (int i = 1; i < 4; ++i) {
        u0 = std::min(u0, v[i].u);
        u1 = std::max(u1, v[i].u);
    }
    const float texels = (u1 - u0) * static_cast<float>(font.AtlasWidth());
    const float pixelsPerTexel = texels > 0 ? (quad.box.x1 - quad.box.x0) / texels : 0;
    const float inset = std::max(0.0f, font.GlyphPadding() - v[0].p2 - 1.0f) * pixelsPerTexel;
    return {quad.box.x0 + inset, quad.box.y0 + inset, quad.box.x1 - inset, quad.box.y1 - inset};
}

// Every glyph's ink in the lists.
std::vector<UiRect> TextInk(const Font& font, std::initializer_list<const UiList*> lists) {
    std::vector<UiRect> out;
    for (const UiList* list : lists)
        for (int q = 0; q < list->QuadCount(); ++q)
            if (ReadQuad(*list, q).mode == UiMode::Text) out.push_back(Ink(*list, q, font));
    return out;
}

bool Inside(const UiRect& r, Vec2 screen) {
    const float slack = 0.5f;
    return r.x0 >= -slack && r.y0 >= -slack && r.x1 <= screen.x + slack && r.y1 <= screen.y + slack;
}

// A quad that covers the whole window with at least this opacity.
bool CoversWindow(const UiList& list, Vec2 screen, float minAlpha) {
    for (int q = 0; q < list.QuadCount(); ++q) {
        const Quad quad = ReadQuad(list, q);
        if (quad.mode == UiMode::RoundedRect && quad.alpha >= minAlpha && quad.box.x0 <= 0.5f &&
            quad.box.y0 <= 0.5f && quad.box.x1 >= screen.x - 0.5f && quad.box.y1 >= screen.y - 0.5f)
            return true;
    }
    return false;
}

// The canvas labels cut by the window's edge: some of their glyphs, laid out
// as the renderer lays them, inside and some outside. Arrivals are not cuts:
// a label wholly outside is parked off the screen (a panel waiting to slide
// in), labels under `moving` (a panel sliding in now) are passing the edge,
// and a label stamped in (the reached height and its multiplier start at five
// times their size and shrink into place) is arriving while it is more than
// 1.5 times the canvas's scale and smaller than at the last look.
std::string LabelsCut(const Engine& e, const Font& font, Vec2 screen, const SceneObject* moving,
                      std::map<const SceneObject*, float>& lastScale) {
    std::string found;
    UiList one;
    e.scene.ForEachObject([&](SceneObject& o) {
        const TextLabel* l = o.Get<TextLabel>();
        const Canvas* canvas = o.GetInParents<Canvas>();
        if (!l || !l->Enabled() || !o.ActiveInHierarchy() || !canvas) return;
        for (const SceneObject* p = &o; p; p = p->Parent())
            if (p == moving) return;
        const float scale = std::fabs(o.LossyScale().x) / std::max(canvas->ScaleFactor(), 1e-6f);
        const auto last = lastScale.find(&o);
        const bool stampedIn = last != lastScale.end() && scale < last->second - 1e-4f && scale > 1.5f;
        lastScale[&o] = scale;
        if (stampedIn) return;
        one.Clear();
        AddText(one, font, UiPlacement{o.WorldPose(), true}, l->text, l->fontSize, l->align, l->color, l->outline,
                true);
        int in = 0, out = 0;
        const UiRect window{0, 0, screen.x, screen.y};
        for (const UiRect& r : TextInk(font, {&one})) {
            if (Inside(r, screen)) ++in;
            else if (r.Overlaps(window)) ++in, ++out;
            else ++out;
        }
        if (in > 0 && out > 0) {
            char scale[32];
            std::snprintf(scale, sizeof scale, " (scale %.2f)", o.LossyScale().x);
            found += " " + o.name + " \"" + l->text + "\"" + scale;
        }
    });
    return found;
}

// The world labels (the finish ladder's rungs) cut by the window's edge, as
// the frame draws them: a run of glyphs between two other quads (each rung's
// plate, or a glyph that does not stand beside the one before) with some glyphs
// inside the window and some not; a label wider than half the window is
// passing the camera. Counts the glyphs seen wholly inside.
std::string WorldLabelsCut(const FrameData& f, const Font& font, Vec2 screen, int& inside) {
    std::string found;
    const UiList& list = f.worldUi;
    int in = 0, out = 0;
    float x0 = 1e30f, x1 = -1e30f;
    auto endRun = [&](int q) {
        // A label wider than half the window is one the camera is passing (the finish banner overhead).
        if (in > 0 && out > 0 && x1 - x0 <= screen.x * 0.5f) {
            char where[96];
            std::snprintf(where, sizeof where, " a world label of %d glyphs ending at quad %d, x %.0f to %.0f", in + out,
                          q, x0, x1);
            found += where;
        }
        in = out = 0;
        x0 = 1e30f, x1 = -1e30f;
    };
    for (int q = 0; q < list.QuadCount(); ++q) {
        if (ReadQuad(list, q).mode != UiMode::Text) {
            endRun(q);
            continue;
        }
        const UiRect ink = Ink(list, q, font);
        const float z = list.vertices[static_cast<size_t>(q) * 4].z;
        // The next label begins where a glyph does not stand beside the last one.
        if (q > 0 && ReadQuad(list, q - 1).mode == UiMode::Text) {
            const UiRect last = ReadQuad(list, q - 1).box, now = ReadQuad(list, q).box;
            const float h = now.y1 - now.y0;
            if (std::fabs(list.vertices[static_cast<size_t>(q - 1) * 4].z - z) > h || now.y0 > last.y1 ||
                now.y1 < last.y0 || std::fabs(now.x0 - last.x1) > 2 * h)
                endRun(q);
        }
        UiRect px{1e30f, 1e30f, -1e30f, -1e30f};
        bool behind = false;
        for (Vec2 c : {Vec2{ink.x0, ink.y0}, Vec2{ink.x1, ink.y0}, Vec2{ink.x0, ink.y1}, Vec2{ink.x1, ink.y1}}) {
            float clip[4];
            f.camera.viewProj.TransformPoint({c.x, c.y, z}, clip);
            if (clip[3] <= 0) behind = true;
            const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * screen.x;
            const float y = (clip[1] / clip[3] * 0.5f + 0.5f) * screen.y;
            px = {std::min(px.x0, x), std::min(px.y0, y), std::max(px.x1, x), std::max(px.y1, y)};
        }
        if (behind) continue;
        x0 = std::min(x0, px.x0), x1 = std::max(x1, px.x1);
        if (px.x0 >= -0.5f && px.x1 <= screen.x + 0.5f) {
            ++in;
            if (px.y0 >= 0 && px.y1 <= screen.y) ++inside;
        } else {
            ++out;
        }
    }
    endRun(list.QuadCount());
    return found;
}

// What the window draws on a screen of the given shape: the scene's frame and the overlays.
struct WindowPicture {
    FrameBuilder builder{&TestFont()};
    FrameData frame;
    PressRouter router;
    void Build(const Engine& e, const LocalAdsSdk* ads, Vec2 screen) {
        builder.Build(e, static_cast<int>(screen.x), static_cast<int>(screen.y), 1.0f / 60, frame);
        overlays::OverlayState state;
        state.ads = ads;
        state.paused = router.Paused();
        state.pauseControl = router.PauseControl(e.scene, ads, screen, state.pauseRect);
        overlays::BuildAll(TestFont(), screen, state, frame.overlayUi);
    }
};

std::unique_ptr<Game> StartShippedGame(const std::string& dir, uint64_t seed) {
    GameOptions g;
    g.dataDirectory = dir;
    g.seed = seed;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    return game;
}

// The screen the game shows now, by its UI layers.
std::string ScreenOf() {
    Global* g = Global::Main();
    if (!g) return "none";
    if (g->GameOverCanvas && g->GameOverCanvas->ActiveInHierarchy()) return "game over";
    if (g->EndGameCanvas && g->EndGameCanvas->ActiveInHierarchy()) {
        SceneObject* result = g->EndLevelResult ? g->EndLevelResult.Get() : nullptr;
        return result && std::fabs(result->LocalPosition().x) < 1 ? "result" : "finish";
    }
    if (g->InGameCanvas && g->InGameCanvas->ActiveInHierarchy()) return "run";
    return "menu";
}

// Steers for the nearest wall ahead: the run ends in a game over.
float AimAtWall(Engine& en, std::vector<Collider*>& hits) {
    Vec3 p = Global::Main()->Player->Position();
    hits.clear();
    en.physics.OverlapBox({0, 1, p.z + 40}, {10, 1, 39}, Quat::Identity(), 0xFFFFFFFFu, hits);
    float best = 1e9f, x = p.x;
    for (Collider* c : hits)
        if (c->Object().tag == "Obstacle" && c->Object().Position().z - p.z < best) {
            best = c->Object().Position().z - p.z;
            x = c->Object().Position().x;
        }
    return x;
}

// ---- headless: the layout of every frame ----

class ScreenFits : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        game = StartShippedGame(dir.path, 7);
        ASSERT_TRUE(game);
        screen = GetParam().Size();
        game->engine->screenSize = screen;
        if (Global* g = Global::Main(); g && g->EndLevelResult)
            resultStartX = std::fabs(g->EndLevelResult->LocalPosition().x);
    }
    Engine& E() { return *game->engine; }
    // Lays the frame out as the window does and checks every label and overlay;
    // counts the frames seen per screen.
    void Check() {
        const std::string where = ScreenOf();
        ++seen[where];
        Global* g = Global::Main();
        const SceneObject* result = g && g->EndLevelResult ? g->EndLevelResult.Get() : nullptr;
        const float x = result ? std::fabs(result->LocalPosition().x) : 0;
        const SceneObject* moving = x > 1 && x < resultStartX - 1 ? result : nullptr;
        const std::string cut = LabelsCut(E(), TestFont(), screen, moving, lastScale);
        if (!cut.empty())
            ADD_FAILURE() << GetParam().name << ", " << where << " at frame " << E().time.frameCount
                          << ": the window's edge cuts" << cut;
        picture.Build(E(), game->ads.get(), screen);
        int inside = 0;
        const std::string worldCut = WorldLabelsCut(picture.frame, TestFont(), screen, inside);
        if (!worldCut.empty())
            ADD_FAILURE() << GetParam().name << ", " << where << " at frame " << E().time.frameCount
                          << ": the window's edge cuts" << worldCut;
        worldGlyphs[where] += inside;
        if (where == "run") FrameTower(picture.frame);
        // Pausing belongs to the run.
        UiRect pause;
        if (where != "run" && picture.router.PauseControl(E().scene, game->ads.get(), screen, pause))
            ADD_FAILURE() << GetParam().name << ": the pause control is offered on the " << where;
        if (where != "run" && picture.router.TogglePause(E().scene, game->ads.get())) {
            ADD_FAILURE() << GetParam().name << ": Esc paused the " << where;
            picture.router.TogglePause(E().scene, game->ads.get());
        }
        for (const UiRect& r : TextInk(TestFont(), {&picture.frame.overlayUi}))
            if (!Inside(r, screen)) {
                ADD_FAILURE() << GetParam().name << ", " << where << ": overlay text runs outside the window, glyph ["
                              << r.x0 << ", " << r.x1 << "] x [" << r.y0 << ", " << r.y1 << "]";
                break;
            }
    }
    // Where the drawn view puts a tall tower's top and the runner.
    void FrameTower(const FrameData& f) {
        Global* g = Global::Main();
        const TowerController* t = g && g->OurTower ? g->OurTower->Get<TowerController>() : nullptr;
        if (!t || t->NumberOfBox() < 12 || !g->Player) return;
        float top = -1e9f;
        E().scene.ForEachObject([&](SceneObject& o) {
            if (o.Layer() == 8 && o.ActiveInHierarchy()) top = std::max(top, o.Position().y);
        });
        auto screenY = [&](Vec3 p) {
            float clip[4];
            f.camera.viewProj.TransformPoint(p, clip);
            return clip[1] / clip[3];  // -1 bottom .. 1 top
        };
        const Vec3 base = g->Player->Position();
        const float topY = screenY({base.x, top, base.z}), feetY = screenY(base);
        ++towerFrames;
        if (topY <= 0.45f) ++towerUnderHud;  // under the score and fever rows (the top 27 % of the window)
        if (topY > 1.0f) ++towerOutOfView;
        if (feetY < -1.0f) ++runnerOutOfView;
    }
    int towerFrames = 0, towerUnderHud = 0, towerOutOfView = 0, runnerOutOfView = 0;

    TempDir dir;
    std::unique_ptr<Game> game;
    Vec2 screen;
    WindowPicture picture;
    std::map<std::string, int> seen;
    std::map<std::string, int> worldGlyphs;  // world label glyphs seen inside the window, per screen
    float resultStartX = 0;
    std::map<const SceneObject*, float> lastScale;
};

TEST_P(ScreenFits, NoLabelLeavesTheWindowFromTheMenuToTheResult) {
    Autopilot pilot;
    int resultFrames = 0;
    for (int i = 0; i < 60 * 120 && resultFrames < 60 * 3; ++i) {
        pilot.BeforeFrame(E());
        E().Frame(1.0f / 60);
        if (i % 3 == 0) Check();
        if (ScreenOf() == "result") ++resultFrames;
    }
    ASSERT_GE(resultFrames, 60 * 3) << "the level never reached its result screen";
    for (const char* s : {"menu", "run", "finish", "result"}) EXPECT_GT(seen[s], 0) << "never saw the " << s;
    EXPECT_GT(worldGlyphs["finish"], 0) << "the finish ladder was never seen, so its labels were not checked";
    // A tall tower stays in view under the HUD, with the runner on the screen
    // (the view glides, so a box landing may poke above for a moment).
    ASSERT_GT(towerFrames, 30) << "the tower never grew tall enough to check its framing";
    EXPECT_EQ(towerOutOfView, 0) << "the tower's top left the window in " << towerOutOfView << " frames";
    EXPECT_EQ(runnerOutOfView, 0) << "the runner left the window in " << runnerOutOfView << " frames";
    EXPECT_GE(towerUnderHud, towerFrames * 9 / 10)
        << "the tower's top was under the HUD in only " << towerUnderHud << " of " << towerFrames << " frames";

    // The result shows the run's score once: one visible label holds the number.
    Global* g = Global::Main();
    ASSERT_TRUE(g && g->ScoreHandler);
    const std::string score = g->ScoreHandler->Get<TextLabel>()->text;
    ASSERT_NE(score, "0") << "the run scored nothing; the check below would prove little";
    int showing = 0;
    E().scene.ForEachObject([&](SceneObject& o) {
        const TextLabel* l = o.Get<TextLabel>();
        if (!l || !l->Enabled() || !o.ActiveInHierarchy() || !o.GetInParents<Canvas>() || l->color.a < 0.1f) return;
        const size_t at = l->text.rfind(score);
        if (at != std::string::npos && at + score.size() == l->text.size() &&
            (at == 0 || l->text.compare(0, at, "SCORE : ") == 0))
            ++showing;
    });
    EXPECT_EQ(showing, 1) << "the score " << score << " is shown " << showing << " times on the result screen";
}

TEST_P(ScreenFits, GameOverLabelsStayInsideAndTheDimAndTheTapAreaCoverTheWholeWindow) {
    Autopilot pilot;
    std::vector<Collider*> hits;
    pilot.aim = [&](Engine& en) { return AimAtWall(en, hits); };
    int overFrames = 0;
    // The try-again pulse peaks a second after the game over; two seconds see it whole.
    for (int i = 0; i < 60 * 90 && overFrames < 120; ++i) {
        pilot.BeforeFrame(E());
        E().Frame(1.0f / 60);
        if (ScreenOf() == "game over") {
            ++overFrames;
            Check();
        }
    }
    ASSERT_EQ(overFrames, 120) << "the run never ended on a wall";
    EXPECT_TRUE(CoversWindow(picture.frame.screenUi, screen, 0.4f)) << "the dim leaves part of the window bright";

    // A tap in the far top corner is a tap on the game-over screen.
    E().feed.Release();
    E().Frame(1.0f / 60);
    const int loads = E().SceneLoads();
    E().feed.Press({3, screen.y - 3});
    E().RunFrames(3);
    EXPECT_EQ(E().SceneLoads(), loads + 1) << "a tap at the window's corner did not continue";
}

TEST_P(ScreenFits, AFirstTapOnTheHowToPlayHandStartsTheRun) {
    E().RunFrames(30);
    SceneObject* hand = E().scene.FindByName("Hand");
    ASSERT_TRUE(hand);
    const Vec3 at = hand->Position();
    UiRect r;
    ASSERT_TRUE(UiScreenRect(*hand, screen, r));
    ASSERT_TRUE(r.Contains({at.x, at.y}));
    E().feed.Press({at.x, at.y});
    E().RunFrames(2);
    EXPECT_FALSE(Global::GameStop) << "the press on the hand was swallowed";
    EXPECT_EQ(ScreenOf(), "run");
}

TEST_P(ScreenFits, ThePauseControlIsOfferedDuringTheRunOnlyAndFitsTheWindow) {
    UiRect r;
    E().RunFrames(30);
    EXPECT_FALSE(picture.router.PauseControl(E().scene, game->ads.get(), screen, r)) << "offered on the menu";
    Autopilot pilot;
    for (int i = 0; i < 120; ++i) {
        pilot.BeforeFrame(E());
        E().Frame(1.0f / 60);
    }
    ASSERT_EQ(ScreenOf(), "run");
    ASSERT_TRUE(picture.router.PauseControl(E().scene, game->ads.get(), screen, r));
    EXPECT_TRUE(Inside(r, screen));
    // Big enough for a thumb: at least 40 pixels on the smallest of these windows.
    EXPECT_GE(r.x1 - r.x0, 40.0f);
    // It covers no HUD text.
    picture.Build(E(), game->ads.get(), screen);
    for (const UiRect& ink : TextInk(TestFont(), {&picture.frame.screenUi}))
        EXPECT_FALSE(ink.Overlaps(r)) << "the pause control covers text at [" << ink.x0 << ", " << ink.x1 << "] x ["
                                      << ink.y0 << ", " << ink.y1 << "]";
}

// Erratic drags across the whole window never take the runner past the road's
// barriers, however wide the window makes a drag.
TEST_P(ScreenFits, TheRoadsEdgesHoldTheRunnerUnderErraticDrags) {
    game.reset();  // one game per data directory: the fixture's goes first
    game = StartShippedGame(dir.path, 3);
    ASSERT_TRUE(game);
    E().screenSize = screen;
    RandomPilot pilot(3);
    float widest = 0;
    int runFrames = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        pilot.BeforeFrame(E());
        E().Frame(1.0f / 60);
        Global* g = Global::Main();
        if (!g || !g->Player) continue;
        if (ScreenOf() == "run") ++runFrames;
        const float x = std::fabs(g->Player->Position().x);
        widest = std::max(widest, x);
        // The barriers' inner faces stand at 5.5 either side; the runner (0.45
        // wide each way) may lean into one a little while the contact pushes it back.
        if (x > 5.5f) {
            ADD_FAILURE() << GetParam().name << ": the runner is at x " << g->Player->Position().x << " at frame "
                          << E().time.frameCount << ", beyond the barrier";
            break;
        }
    }
    EXPECT_GT(runFrames, 60) << "the pilot never ran";
    EXPECT_GT(widest, 3.0f) << "the drags never reached toward an edge; the check proved little";
}

TEST_P(ScreenFits, OverlaysStayInsideTheWindowAndTheirDimsCoverIt) {
    LocalAdsSdk ads;
    ads.Init("key", {"banner", "interstitial"});
    ads.LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    ads.LoadInterstitial();
    ads.Pump(0);
    ads.Pump(10);
    ASSERT_TRUE(ads.BannerVisible());
    const Font& font = TestFont();
    UiList list;
    overlays::BuildPause(font, screen, list);
    EXPECT_TRUE(CoversWindow(list, screen, 0.5f)) << "the pause screen";
    overlays::BuildAds(&ads, font, screen, list);
    ads.ShowInterstitial();
    ads.Pump(10.1);
    ASSERT_TRUE(ads.InterstitialShowing());
    UiList ad;
    overlays::BuildAds(&ads, font, screen, ad);
    EXPECT_TRUE(CoversWindow(ad, screen, 0.9f)) << "the interstitial";
    for (const UiList* l : {&list, &ad})
        for (const UiRect& r : TextInk(font, {l}))
            EXPECT_TRUE(Inside(r, screen)) << "overlay text at [" << r.x0 << ", " << r.x1 << "] x [" << r.y0 << ", "
                                           << r.y1 << "]";
    EXPECT_TRUE(Inside(overlays::CloseButtonRect(screen), screen));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenFits, ::testing::ValuesIn(kShapes), ShapeName);

// ---- the level number in the run's top bar ----

// The ink of one label as the renderer lays it out.
UiRect LabelInk(const SceneObject& o, const Font& font) {
    const TextLabel* l = o.Get<TextLabel>();
    UiList one;
    AddText(one, font, UiPlacement{o.WorldPose(), true}, l->text, l->fontSize, l->align, l->color, l->outline, true);
    UiRect box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const UiRect& r : TextInk(font, {&one}))
        box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
    return box;
}

struct LevelCase {
    Shape shape;
    int level;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.shape.name << " level " << c.level; }
std::vector<LevelCase> LevelCases() {
    std::vector<LevelCase> out;
    for (const Shape& s : kShapes)
        for (int level : {1, 10, 20, 100, 999}) out.push_back({s, level});
    return out;
}
std::string LevelCaseName(const ::testing::TestParamInfo<LevelCase>& info) {
    return std::string(info.param.shape.name) + "_Level" + std::to_string(info.param.level);
}

class LevelNumberFits : public ::testing::TestWithParam<LevelCase> {};

// "LV", the level's number and the progress bar stand apart, with a gap a
// reader sees, at every shape and for numbers of up to three digits.
TEST_P(LevelNumberFits, TheNumberStandsClearOfTheCaptionAndTheProgressBar) {
    const LevelCase& c = GetParam();
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 3;
    g.level = c.level;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const Vec2 screen = c.shape.Size();
    e.screenSize = screen;
    e.RunFrames(30);
    e.feed.Press({screen.x * 0.5f, screen.y * 0.3f});
    e.RunFrames(2);
    e.feed.Release();
    e.RunFrames(30);
    ASSERT_EQ(ScreenOf(), "run");
    Global* gl = Global::Main();
    ASSERT_TRUE(gl && gl->CurrentLvl && gl->CurrentLvl->Parent());
    const SceneObject* number = gl->CurrentLvl.Get();
    const SceneObject *caption = nullptr, *bar = nullptr;
    for (int i = 0; i < number->Parent()->ChildCount(); ++i) {
        const SceneObject* o = number->Parent()->Child(i);
        if (o->name == "LevelCaption") caption = o;
        if (o->Get<Slider>()) bar = o;
    }
    ASSERT_TRUE(caption && number && bar);
    ASSERT_EQ(number->Get<TextLabel>()->text, std::to_string(c.level));
    const UiRect lv = LabelInk(*caption, TestFont()), digits = LabelInk(*number, TestFont());
    const Slider* slider = bar->Get<Slider>();
    ASSERT_TRUE(slider);
    const Pose p = bar->WorldPose();
    const float barLeft = p.position.x - slider->size.x * std::fabs(p.scale.x) * 0.5f;
    // At least a tenth of the digits' height between the pieces.
    const float gap = (digits.y1 - digits.y0) * 0.1f;
    EXPECT_LE(lv.x1 + gap, digits.x0) << "\"LV\" ends at x " << lv.x1 << ", the number begins at " << digits.x0;
    EXPECT_LE(digits.x1 + gap, barLeft) << "the number ends at x " << digits.x1 << ", the bar begins at " << barLeft;
    EXPECT_TRUE(Inside(lv, screen) && Inside(digits, screen));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelNumberFits, ::testing::ValuesIn(LevelCases()), LevelCaseName);

// ---- windowed: screenshots of each screen under a virtual display ----

constexpr int kNoDisplay = 3;
const char* const kScreens[] = {"menu", "run", "pause", "game over", "ad", "result"};

// Plays headless frames (with the autopilot, or aiming at a wall) until the
// screen is reached and has settled.
bool FastForward(Engine& e, Game& game, const std::string& screen, Autopilot& pilot) {
    std::vector<Collider*> hits;
    if (screen == "game over" || screen == "ad") pilot.aim = [&](Engine& en) { return AimAtWall(en, hits); };
    const std::string target = screen == "ad" ? "game over" : screen == "pause" ? "run" : screen;
    // Settled: the menu's hint and the run under way a while; the try-again
    // pulse near its peak; the result panel in with its coins counted.
    const int settle = screen == "menu" ? 40 : screen == "run" || screen == "pause" ? 300 : screen == "result" ? 150 : 60;
    int there = 0;
    for (int i = 0; i < 60 * 120 && there < settle; ++i) {
        if (screen != "menu") pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        if (ScreenOf() == target) ++there;
    }
    pilot.aim = nullptr;
    if (there < settle) return false;
    if (screen == "ad") {
        game.ads->LoadInterstitial();
        for (int i = 0; i < 600 && !game.ads->IsInterstitialReady(); ++i) e.Frame(1.0f / 60);
        game.ads->ShowInterstitial();
        for (int i = 0; i < 60 && !game.ads->InterstitialShowing(); ++i) e.Frame(1.0f / 60);
        return game.ads->InterstitialShowing();
    }
    return true;
}

void PushClick(Vec2 at, int windowHeight) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.x = static_cast<int>(at.x);
        ev.button.y = windowHeight - 1 - static_cast<int>(at.y);
        SDL_PushEvent(&ev);
    }
}

void PushEsc() {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&ev);
}

// Writes one line per visible canvas label: its ink box (pixels from the
// bottom left) and text; then a line "frames BEFORE AFTER" with the engine's
// frame count when the job's input was pushed and at the end.
void WriteLabels(const Engine& e, Vec2 screen, long long framesBefore, const std::string& path) {
    std::ofstream out(path);
    UiList one;
    const Font& font = TestFont();
    e.scene.ForEachObject([&](SceneObject& o) {
        const TextLabel* l = o.Get<TextLabel>();
        const Canvas* canvas = o.GetInParents<Canvas>();
        if (!l || !l->Enabled() || !o.ActiveInHierarchy() || !canvas || l->color.a < 0.6f) return;
        if (l->text.find_first_not_of(" \n") == std::string::npos) return;
        one.Clear();
        AddText(one, font, UiPlacement{o.WorldPose(), true}, l->text, l->fontSize, l->align, l->color, l->outline,
                true);
        UiRect box{1e9f, 1e9f, -1e9f, -1e9f};
        for (const UiRect& r : TextInk(font, {&one}))
            box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
        if (box.x1 - box.x0 < 12 || box.y1 - box.y0 < 12 || !box.Overlaps({0, 0, screen.x, screen.y})) return;
        std::string text = l->text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        out << box.x0 << ' ' << box.y0 << ' ' << box.x1 << ' ' << box.y1 << ' ' << text << '\n';
    });
    out << "frames " << framesBefore << ' ' << e.time.frameCount << '\n';
}

int RunShapeJob() {
    const std::string screen = Env("SWAYSTACK_SHAPES_JOB");
    const std::string png = Env("SWAYSTACK_SHAPES_OUT");
    WindowOptions w;
    w.screenshotPath = png;
    w.frames = 6;
    if (std::sscanf(Env("SWAYSTACK_SHAPES_SIZE").c_str(), "%dx%d", &w.width, &w.height) != 2) return 2;
    GameOptions g;
    g.dataDirectory = fs::path(png).parent_path() / "data";
    g.seed = 7;
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors);
    if (!game) return 7;
    Autopilot pilot;
    PressRouter offer;  // only to find where the window offers its pause control
    int frame = 0;
    long long framesBefore = 0;
    bool reached = true;
    const int rc = RunWindowed(*game->engine, w, [&](Engine& e, float) {
        ++frame;
        if (frame == 1) reached = FastForward(e, *game, screen, pilot);
        if (screen == "run") pilot.BeforeFrame(e);
        if (frame == 2) {
            framesBefore = e.time.frameCount;
            UiRect r;
            if (screen == "pause" && offer.PauseControl(e.scene, game->ads.get(), e.screenSize, r))
                PushClick({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f}, w.height);
            if (screen == "ad") PushEsc();  // refused: the ad stays on top, unpaused
        }
    });
    if (rc == 0) WriteLabels(*game->engine, {static_cast<float>(w.width), static_cast<float>(w.height)}, framesBefore,
                             png + ".labels");
    return rc != 0 ? rc : reached ? 0 : 8;
}

class ShapeJobEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (Env("SWAYSTACK_SHAPES_JOB").empty()) return;
        const int rc = RunShapeJob();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
};
const auto* g_shapeJob = ::testing::AddGlobalTestEnvironment(new ShapeJobEnvironment);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
    std::vector<std::pair<UiRect, std::string>> labels;
    long long framesBefore = 0, framesAfter = 0;
    // Brightness at (x, y) in pixels from the bottom left.
    float Luma(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    float MeanLuma(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += Luma(x, y);
        return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
    }
};

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Takes the screenshot of one screen at one shape; the exit status of the job.
int Take(const Shape& shape, const std::string& screen, Picture& out) {
    const fs::path dir = fs::temp_directory_path() / ("swaystack-shapes-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string file = std::string(shape.name) + "-" + screen + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    const fs::path png = dir / file;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cmd = "SWAYSTACK_SHAPES_JOB=" + Quote(screen) + " SWAYSTACK_SHAPES_OUT=" + Quote(png.string()) +
                            " SWAYSTACK_SHAPES_SIZE=" + std::to_string(shape.width) + "x" +
                            std::to_string(shape.height) + " xvfb-run -a -s '-screen 0 1400x1400x24' " + Quote(self) +
                            " > " + Quote(png.string() + ".log") + " 2>&1";
    const int status = std::system(cmd.c_str());
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc != 0) {
        std::ifstream log(png.string() + ".log");
        std::stringstream output;
        output << log.rdbuf();
        if (OutputSaysNoDisplay(output.str())) rc = kNoDisplay;
    }
    if (rc == 0) {
        int n = 0;
        unsigned char* data = stbi_load(png.string().c_str(), &out.width, &out.height, &n, 3);
        if (!data) return -2;
        out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
        stbi_image_free(data);
        std::ifstream labels(png.string() + ".labels");
        for (std::string line; std::getline(labels, line);) {
            std::istringstream in(line);
            if (line.rfind("frames ", 0) == 0) {
                std::string word;
                in >> word >> out.framesBefore >> out.framesAfter;
                continue;
            }
            UiRect r;
            std::string text;
            in >> r.x0 >> r.y0 >> r.x1 >> r.y1;
            std::getline(in, text);
            out.labels.push_back({r, text});
        }
    }
    const std::string keep = Env("SWAYSTACK_SHAPES_KEEP");
    std::error_code ec;
    if (!keep.empty()) {
        fs::create_directories(keep, ec);
        fs::copy_file(png, fs::path(keep) / file, fs::copy_options::overwrite_existing, ec);
    }
    fs::remove(png, ec);
    fs::remove(png.string() + ".labels", ec);
    if (rc == 0) fs::remove(png.string() + ".log", ec);
    return rc;
}

// Glyph strokes: sharp steps of brightness along the rows of a box.
float StrokeSteps(const Picture& p, const UiRect& r) {
    const int x0 = std::max(0, static_cast<int>(r.x0)), x1 = std::min(p.width - 1, static_cast<int>(r.x1));
    const int y0 = std::max(0, static_cast<int>(r.y0)), y1 = std::min(p.height - 1, static_cast<int>(r.y1));
    int steps = 0, rows = 0;
    for (int y = y0; y <= y1; ++y, ++rows)
        for (int x = x0 + 1; x <= x1; ++x)
            if (std::fabs(p.Luma(x, y) - p.Luma(x - 1, y)) > 40.0f) ++steps;
    return rows > 0 ? static_cast<float>(steps) / static_cast<float>(rows) : 0;
}

const Shape kShotShapes[] = {
    {"Portrait720x1280", 720, 1280},
    {"Narrow480x1280", 480, 1280},
    {"Landscape1280x720", 1280, 720},
};

class WindowShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        const std::string missing = MissingVirtualDisplay();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
};

TEST_P(WindowShapes, EveryScreenShowsItsTextInsideTheWindow) {
    const Shape& shape = GetParam();
    std::map<std::string, Picture> shots;
    for (const char* screen : kScreens) {
        Picture& p = shots[screen];
        const int rc = Take(shape, screen, p);
        if (rc == kNoDisplay) GTEST_SKIP() << "no display, even a virtual one";
        ASSERT_EQ(rc, 0) << screen << ": the screenshot job failed (8: the screen was never reached)";
        ASSERT_EQ(p.width, shape.width);
        ASSERT_EQ(p.height, shape.height);
        if (std::string(screen) != "ad") {
            EXPECT_FALSE(p.labels.empty()) << screen << ": no label on screen";
        }
        for (const auto& [box, text] : p.labels) {
            EXPECT_TRUE(Inside(box, shape.Size())) << screen << ":" << text << " runs outside the window";
            if (std::string(screen) == "ad" || std::string(screen) == "pause") continue;  // under a dim or an ad
            EXPECT_GT(StrokeSteps(p, box), 1.5f) << screen << ":" << text << " shows no strokes";
        }
    }
    // The game-over dim reaches the window's top corners (sky in the running frame).
    const Picture& run = shots["run"];
    const Picture& over = shots["game over"];
    const int w = shape.width, h = shape.height, k = 24;
    for (int x0 : {4, w - 4 - k}) {
        EXPECT_LT(over.MeanLuma(x0, h - 4 - k, x0 + k, h - 4), run.MeanLuma(x0, h - 4 - k, x0 + k, h - 4) * 0.8f)
            << "the game-over dim does not reach the corner at x " << x0;
    }
    // Paused: the play disc in the middle, and the game stood still.
    const Picture& pause = shots["pause"];
    const float s = std::min(w / 720.0f, h / 1280.0f);
    EXPECT_GT(pause.Luma(w / 2, h / 2 - static_cast<int>(65 * s)), 200.0f) << "no pause screen";
    // The click goes in during window frame 2 and is read at the start of frame 3:
    // frame 2 is the last one the game plays, of the five after the click.
    EXPECT_EQ(pause.framesAfter - pause.framesBefore, 1) << "the game ran on while paused";
    EXPECT_EQ(run.framesAfter - run.framesBefore, 5) << "the game did not run in the running shot";
    // The interstitial was not paused by Esc: its card is on top, with no "PAUSED" dim over it.
    const Picture& ad = shots["ad"];
    EXPECT_GT(ad.Luma(w / 2, h / 2 - static_cast<int>(200 * s)), 220.0f) << "the ad card is not on top";
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes, ::testing::ValuesIn(kShotShapes), ShapeName);

}  // namespace
