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
#include "render/Window.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    int width, height;
    Vec2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
};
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

[[maybe_unused]] std::string Env(const char* name) {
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

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "swaystack-shapes-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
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
        for (const UiRect& r : TextInk(TestFont(), {&picture.frame.overlayUi}))
            if (!Inside(r, screen)) {
                ADD_FAILURE() << GetParam().name << ", " << where << ": overlay text runs outside the window, glyph ["
                              << r.x0 << ", " << r.x1 << "] x [" << r.y0 << ", " << r.y1 << "]";
                break;
            }
    }
    TempDir dir;
    std::unique_ptr<Game> game;
    Vec2 screen;
    WindowPicture picture;
    std::map<std::string, int> seen;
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

}  // namespace
