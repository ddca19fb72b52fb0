// Screenshots of the real window under a virtual X display.
//
// The test re-runs this test binary under `xvfb-run -a` with SWAYSTACK_SHOT_JOB
// set; in that child a global test environment opens the window on the game
// (or on the code-built render scene), runs the frames, writes the PNG and a
// list of the on-screen labels with their pixel rectangles, and exits before
// any test runs. The parent then reads both. With SWAYSTACK_SHOT_ROOT set the
// child also has the X server's own picture of the screen taken (ImageMagick's
// `import -window root`) while the window shows the screenshot's frame, which
// is what proves the window shows the game and not just our buffer. Without
// xvfb-run (or the Xvfb and xauth it needs, or import for that test), or when
// even the virtual display cannot be opened, the tests skip and say why.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Font.h"
#include "XServerWait.h"
#include "render/Overlays.h"
#include "render/RenderTestScene.h"
#include "render/VirtualDisplay.h"
#include "render/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNoDisplay = 3;
constexpr int kNoScene = 7;
constexpr int kNoCapture = 8;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- the child: runs one screenshot job ----

// Something for the debug lines to show: the world axes at the runner's feet.
class AxisLines : public BehaviourOf<AxisLines> {
public:
    static constexpr const char* kClassName = "AxisLines";
    void OnFrame() override {
        for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
            Debug().Draw({0, 0.05f, 0}, axis * 3.0f, Color(axis.x, axis.y, axis.z, 1));
    }
};

// Writes one line per visible screen label: x0 y0 x1 y1 r g b text (pixels from the bottom left).
void WriteLabels(Engine& engine, const std::string& path) {
    Font font;
    std::string error;
    std::ofstream out(path);
    if (!font.Load(kDefaultFontPath, error)) return;
    const LocalAdsSdk* ads = dynamic_cast<LocalAdsSdk*>(engine.ads);
    ScreenRect banner;
    const bool bannerShown = ads && ads->BannerVisible();
    if (bannerShown) banner = overlays::BannerRect(*ads, engine.screenSize);
    engine.scene.ForEachObject([&](SceneObject& o) {
        const TextLabel* l = o.Get<TextLabel>();
        if (!l || !l->Enabled() || !o.ActiveInHierarchy() || !o.GetInParents<Canvas>()) return;
        if (l->color.a < 0.6f || l->text.find_first_not_of(" \n") == std::string::npos) return;
        const Pose p = o.WorldPose();
        const float sx = p.scale.x, sy = p.scale.y;
        if (l->fontSize * sy < 16.0f || std::fabs(sx - sy) > 0.05f * sy) return;  // too small, or mid-pulse
        const float w = font.MeasureWidth(l->text, l->fontSize) * sx;
        const float h = (font.LineHeight(l->fontSize) *
                             static_cast<float>(std::count(l->text.begin(), l->text.end(), '\n')) +
                         font.CapHeight(l->fontSize)) *
                        sy;
        float x0 = p.position.x - w * 0.5f;
        if (l->align == TextAlign::Left) x0 = p.position.x;
        if (l->align == TextAlign::Right) x0 = p.position.x - w;
        ScreenRect r{x0, p.position.y - h * 0.5f, x0 + w, p.position.y + h * 0.5f};
        if (r.x0 < 0 || r.y0 < 0 || r.x1 > engine.screenSize.x || r.y1 > engine.screenSize.y) return;
        if (bannerShown && r.Overlaps(banner)) return;
        std::string text = l->text;
        for (char& c : text)
            if (c == '\n') c = ' ';
        out << r.x0 << ' ' << r.y0 << ' ' << r.x1 << ' ' << r.y1 << ' ' << l->color.r << ' ' << l->color.g
            << ' ' << l->color.b << ' ' << text << '\n';
    });
}

// POSES=1: the runner in each of its seven states, 0 to 3 at the back, seen from the front.
void BuildPoseLineup(Engine& e) {
    SceneObject* cam = e.scene.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->SetLocalPosition({0, 3.2f, 12});
    cam->SetLocalEuler({10, 180, 0});
    cam->Add<Camera>()->fieldOfView = 34;
    SceneObject* ground = e.scene.Create("ground");
    ground->SetLocalPosition({0, -0.5f, 0});
    ground->SetLocalScale({30, 1, 30});
    ground->Add<MeshRenderer>()->GetMaterial()->color = Color(0.42f, 0.45f, 0.52f, 1);
    for (int state = 0; state <= 6; ++state) {
        SceneObject* o = e.scene.Create("figure");
        o->SetLocalPosition({1.3f * (1.5f - static_cast<float>(state % 4)), 0, state < 4 ? -3.0f : 1.5f});
        auto* a = o->Add<Animator>();
        a->SetInteger("CharAnimStat", state);
        a->SetFloat("RunFactor", 1.76f);
    }
}

// What the X server shows: the whole screen as a PNG (OUT.root.png), and
// where the game window sits on it (OUT.where: x y).
bool CaptureScreen(const std::string& png) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window) return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    std::ofstream(png + ".where") << x << ' ' << y << '\n';
    // The frame went to the server at the swap. Every GL command finished, a
    // round trip to the server answers only once it has handled every request
    // sent before (the picture among them): then the screen shows the frame,
    // however long a busy machine took, with no guess at a delay.
    WaitForTheXServer(window);
    SDL_PumpEvents();
    const std::string cmd = "import -window root '" + png + ".root.png'";
    return std::system(cmd.c_str()) == 0;
}

// Where the game saves the shot it takes on the way at a frame (see WindowOptions::alsoAtFrames).
std::string NumberedShot(const std::string& png, int frame) {
    return png.substr(0, png.size() - 4) + "-" + std::to_string(frame) + ".png";
}

int RunJob() {
    const std::string job = Env("SWAYSTACK_SHOT_JOB");
    const std::string png = Env("SWAYSTACK_SHOT_OUT");
    WindowOptions w;
    w.screenshotPath = png;
    // FRAMES may list several frame counts ("300,900,1500"): numbered shots on the way, the last one named
    // OUT.
    std::stringstream frames(Env("SWAYSTACK_SHOT_FRAMES"));
    for (std::string n; std::getline(frames, n, ',');) w.alsoAtFrames.push_back(std::atoi(n.c_str()));
    w.frames = w.alsoAtFrames.empty() ? 1 : w.alsoAtFrames.back();
    w.autopilot = Env("SWAYSTACK_SHOT_AUTOPILOT") == "1";
    if (job == "fixture") {
        // ADS=1 puts the ads stand-in's banner and an interstitial over the scene.
        LocalAdsSdk ads;
        Engine engine;
        if (Env("SWAYSTACK_SHOT_POSES") == "1") BuildPoseLineup(engine);
        else BuildRenderScene(engine);
        engine.debug.enabled = Env("SWAYSTACK_SHOT_DEBUG") == "1";
        if (Env("SWAYSTACK_SHOT_ADS") == "1") {
            ads.Init("key", {"banner", "interstitial"});
            ads.LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
            ads.LoadInterstitial();
            ads.Pump(0);
            ads.Pump(10);
            ads.ShowInterstitial();
            engine.ads = &ads;
        }
        engine.scene.Create("axes")->Add<AxisLines>();
        int rc = RunWindowed(engine, w, nullptr);
        engine.ads = nullptr;
        if (rc == 0) WriteLabels(engine, png + ".labels");
        return rc;
    }
    GameOptions g;
    g.dataDirectory = fs::path(png).parent_path() / "data";
    g.seed = 7;
    g.headlessAds = true;
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors);
    if (!game) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return kNoScene;
    }
    Autopilot pilot;
    // AUTOPILOT=reckless presses start and then drags wildly from side to side, which soon ends the run at a
    // wall.
    const bool straight = Env("SWAYSTACK_SHOT_AUTOPILOT") == "reckless";
    // ROOT=1: the screenshot is taken at the asked frame, which is then shown; at the start of the next frame,
    // before anything else is drawn, the X server's picture of the screen is taken.
    const bool root = Env("SWAYSTACK_SHOT_ROOT") == "1";
    if (root) {
        w.alsoAtFrames = {w.frames};
        ++w.frames;
    }
    bool captured = false;
    int frame = 0;
    int rc = RunWindowed(*game->engine, w, [&](Engine& e, float) {
        ++frame;
        if (root && frame == w.frames) captured = CaptureScreen(png);
        if (w.autopilot) pilot.BeforeFrame(e);
        SceneObject* start = e.scene.FindByName("StartButton");
        if (straight && frame == 20 && start && e.MainCamera()) {
            Vec3 p = e.MainCamera()->WorldToScreenPoint(start->Position());
            e.feed.Press({p.x, p.y});
        } else if (straight && frame > 20) {
            e.feed.MoveTo(
                {e.screenSize.x * (0.5f + 0.2f * std::sin(static_cast<float>(frame) / 15.0f)), 300});
        }
    });
    if (rc == 0 && root) {
        if (!captured) return kNoCapture;
        // The picture to compare is the asked frame's, the one the window showed when the screen was taken.
        std::error_code ec;
        fs::rename(NumberedShot(png, w.frames - 1), png, ec);
        if (ec) return kNoCapture;
    }
    if (rc == 0) WriteLabels(*game->engine, png + ".labels");
    return rc;
}

class ShotJobEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (Env("SWAYSTACK_SHOT_JOB").empty()) return;
        const int rc = RunJob();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
};
const auto* g_shotJob = ::testing::AddGlobalTestEnvironment(new ShotJobEnvironment);

// ---- the parent: runs jobs under xvfb-run and reads what they wrote ----

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
    struct Label {
        float x0, y0, x1, y1, r, g, b;
        std::string text;
    };
    std::vector<Label> labels;
    float Luma(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

bool LoadPng(const std::string& path, Shot& out) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &n, 3);
    if (!data) return false;
    out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
    stbi_image_free(data);
    return true;
}

bool Have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a job on a virtual screen (WIDTHxHEIGHTxDEPTH); returns its exit
// status, kNoDisplay when the virtual display could not be started, the shot
// in out (and the X server's picture of the screen in root, when the job took one).
int Capture(const std::string& job, int frames, bool autopilot, Shot& out, const std::string& extraEnv = "",
            const std::string& screen = "1024x1400x24", Shot* root = nullptr, std::pair<int, int>* where = nullptr) {
    const fs::path dir = fs::temp_directory_path() / ("swaystack-shot-" + std::to_string(getpid()) + "-" +
                                                      job + "-" + std::to_string(frames));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path png = dir / "shot.png";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string cmd = extraEnv + " SWAYSTACK_SHOT_JOB=" + job + " SWAYSTACK_SHOT_OUT=" + Quote(png.string()) +
                      " SWAYSTACK_SHOT_FRAMES=" + std::to_string(frames) +
                      " SWAYSTACK_SHOT_AUTOPILOT=" + (autopilot ? "1" : "0") +
                      " xvfb-run -a -s '-screen 0 " + screen + "' " + Quote(self) + " > " +
                      Quote((dir / "log.txt").string()) + " 2>&1";
    int status = std::system(cmd.c_str());
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc != 0) {
        const std::string log = ReadFile(dir / "log.txt");
        std::fprintf(stderr, "screenshot job %s exited with %d:\n%s\n", job.c_str(), rc, log.c_str());
        if (OutputSaysNoDisplay(log)) return kNoDisplay;
        return rc;
    }
    if (!LoadPng(png.string(), out)) return -2;
    std::ifstream labels(png.string() + ".labels");
    Shot::Label l;
    while (labels >> l.x0 >> l.y0 >> l.x1 >> l.y1 >> l.r >> l.g >> l.b) {
        std::getline(labels, l.text);
        out.labels.push_back(l);
    }
    if (root && !LoadPng(png.string() + ".root.png", *root)) return -3;
    if (where) std::ifstream(png.string() + ".where") >> where->first >> where->second;
    fs::remove_all(dir);
    return 0;
}

// The part of a picture at (x, y) from the top left, of the given size.
Shot Crop(const Shot& s, int x, int y, int width, int height) {
    Shot c;
    c.width = width;
    c.height = height;
    c.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const int sx = x + col, sy = y + row;
            if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
            std::copy_n(&s.rgb[(static_cast<size_t>(sy) * s.width + sx) * 3], 3,
                        &c.rgb[(static_cast<size_t>(row) * width + col) * 3]);
        }
    return c;
}

// Contrast of a picture: the spread of its brightness.
float LumaSpread(const Shot& s) {
    double sum = 0, sq = 0;
    const int n = s.width * s.height;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            float v = s.Luma(x, y);
            sum += v;
            sq += v * v;
        }
    const double mean = sum / n;
    return static_cast<float>(std::sqrt(std::max(0.0, sq / n - mean * mean)));
}

float MeanDifference(const Shot& a, const Shot& b) {
    double d = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        d += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return static_cast<float>(d / static_cast<double>(a.rgb.size()));
}

// Text is there when the label's box holds pixels of the label's colour and
// many sharp steps of brightness along its rows, as glyph strokes make.
struct TextEvidence {
    float colourShare = 0;  // share of pixels close to the label colour
    float strokeSteps = 0;  // brightness steps above 40 per row, on average
};
TextEvidence InspectLabel(const Shot& s, const Shot::Label& l) {
    TextEvidence e;
    const int x0 = std::max(0, static_cast<int>(l.x0)), x1 = std::min(s.width - 1, static_cast<int>(l.x1));
    // The label rectangle is from the bottom left; the image rows run from the top.
    const int y0 = std::max(0, s.height - 1 - static_cast<int>(l.y1));
    const int y1 = std::min(s.height - 1, s.height - 1 - static_cast<int>(l.y0));
    int close = 0, total = 0, steps = 0, rows = 0;
    for (int y = y0; y <= y1; ++y, ++rows) {
        for (int x = x0; x <= x1; ++x, ++total) {
            const uint8_t* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
            float dr = p[0] / 255.0f - l.r, dg = p[1] / 255.0f - l.g, db = p[2] / 255.0f - l.b;
            if (dr * dr + dg * dg + db * db < 0.03f) ++close;
            if (x > x0 && std::fabs(s.Luma(x, y) - s.Luma(x - 1, y)) > 40.0f) ++steps;
        }
    }
    if (total > 0) e.colourShare = static_cast<float>(close) / static_cast<float>(total);
    if (rows > 0) e.strokeSteps = static_cast<float>(steps) / static_cast<float>(rows);
    return e;
}

void ExpectTextAtLabels(const Shot& s, const char* which) {
    ASSERT_FALSE(s.labels.empty()) << which << ": no label on screen to look at";
    for (const Shot::Label& l : s.labels) {
        TextEvidence e = InspectLabel(s, l);
        EXPECT_GT(e.colourShare, 0.03f) << which << ": label \"" << l.text << "\" colour missing";
        EXPECT_GT(e.strokeSteps, 1.5f) << which << ": label \"" << l.text << "\" shows no strokes";
    }
}

constexpr const char* kNoDisplaySkip = "no display, even a virtual one";

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = MissingVirtualDisplay();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
};

TEST_F(ScreenshotTest, MenuAndMidRunFramesShowTheSceneAndTheirLabels) {
    Shot menu, run;
    int rc = Capture("game", 30, false, menu);
    if (rc == kNoDisplay) GTEST_SKIP() << kNoDisplaySkip;
    ASSERT_EQ(rc, 0);
    rc = Capture("game", 420, true, run);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(menu.width, run.width);
    ASSERT_EQ(menu.height, run.height);
    EXPECT_GT(LumaSpread(menu), 12.0f) << "the menu frame is blank";
    EXPECT_GT(LumaSpread(run), 12.0f) << "the mid-run frame is blank";
    EXPECT_GT(MeanDifference(menu, run), 6.0f) << "the menu and the run look the same";
    ExpectTextAtLabels(menu, "menu");
    ExpectTextAtLabels(run, "run");
}

TEST_F(ScreenshotTest, RenderSceneShowsTheTowerAndCanvasText) {
    Shot shot;
    int rc = Capture("fixture", 3, false, shot);
    if (rc == kNoDisplay) GTEST_SKIP() << kNoDisplaySkip;
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(shot.width, 720);
    EXPECT_EQ(shot.height, 1280);
    EXPECT_GT(LumaSpread(shot), 12.0f);
    ExpectTextAtLabels(shot, "render scene");
    // The tower stands in the middle of the screen: crate-coloured pixels above the runner.
    int crate = 0;
    for (int y = 200; y < 700; ++y)
        for (int x = 300; x < 420; ++x) {
            const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
            if (p[0] > 150 && p[1] > 80 && p[1] < 200 && p[2] < 120 && p[0] > p[2] + 60) ++crate;
        }
    EXPECT_GT(crate, 2000);
}

TEST_F(ScreenshotTest, AnInterstitialCoversTheGameWithItsCloseControl) {
    Shot plain, ad;
    int rc = Capture("fixture", 2, false, plain);
    if (rc == kNoDisplay) GTEST_SKIP() << kNoDisplaySkip;
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(Capture("fixture", 2, false, ad, "SWAYSTACK_SHOT_ADS=1"), 0);
    const ScreenRect close =
        overlays::CloseButtonRect({static_cast<float>(ad.width), static_cast<float>(ad.height)});
    const int cx = static_cast<int>((close.x0 + close.x1) * 0.5f),
              cy = static_cast<int>((close.y0 + close.y1) * 0.5f);
    // Off the cross's stroke but inside the white disc.
    EXPECT_GT(ad.Luma(cx + 25, ad.height - 1 - cy), 220.0f) << "no close control";
    // Around the card the game does not show.
    double plainSum = 0, adSum = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < ad.width; ++x) {
            plainSum += plain.Luma(x, ad.height - 100 - y);
            adSum += ad.Luma(x, ad.height - 100 - y);
        }
    EXPECT_LT(adSum, plainSum * 0.35);
    // Not at all: left of the close control, above the card, every pixel is the
    // ad's backdrop (0.03, 0.04, 0.09), whatever the scene under it would be.
    int other = 0;
    for (int y = 100; y < 160; ++y)
        for (int x = 0; x < ad.width * 2 / 3; ++x) {
            const uint8_t* p = &ad.rgb[(static_cast<size_t>(y) * ad.width + x) * 3];
            if (std::abs(p[0] - 8) > 2 || std::abs(p[1] - 10) > 2 || std::abs(p[2] - 23) > 2) ++other;
        }
    EXPECT_EQ(other, 0) << "pixels of the game showing through the ad";
    // The banner runs along the bottom, dark, under the dim.
    EXPECT_LT(ad.Luma(ad.width / 2, ad.height - 5), 40.0f);
}

// ---- what the X server shows of the real window ----

struct ScreenCase {
    const char* name;
    int depth;
    // Mean difference per channel allowed between the two pictures. At depth 24 both hold the very same bytes
    // (measured 0; a frame shown one frame early or late differs by about 2). At depth 16 the capture tool
    // widens the 5- and 6-bit channels to 8 bits with another rounding than GL's read does (measured 1.75).
    float tolerance;
    // The render quality level, or -1 for the top one (4x multisampling at the window's size); level 0 draws
    // half-size without multisampling and is scaled up into the window.
    int quality = -1;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class WindowCaptureTest : public ScreenshotTest, public ::testing::WithParamInterface<ScreenCase> {};

// The frame the game saved as its screenshot is the frame the X server shows
// in the window: the same picture, pixel for pixel up to the display's own
// colour depth, and a real picture (not one flat colour).
TEST_P(WindowCaptureTest, TheWindowShowsTheScreenshotsFrame) {
    if (!Have("import")) GTEST_SKIP() << "ImageMagick's import is not installed (package imagemagick)";
    const ScreenCase& c = GetParam();
    Shot shot;
    Shot root;
    std::pair<int, int> where{0, 0};
    const std::string screen = "720x1280x" + std::to_string(c.depth);
    const std::string quality = c.quality < 0 ? "" : " SWAYSTACK_QUALITY=" + std::to_string(c.quality);
    int rc = Capture("game", 150, true, shot, "SWAYSTACK_SHOT_ROOT=1" + quality, screen, &root, &where);
    if (rc == kNoDisplay) GTEST_SKIP() << kNoDisplaySkip;
    ASSERT_EQ(rc, 0) << "the screenshot job failed";
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(shot.height, 1280);
    const Shot shown = Crop(root, where.first, where.second, shot.width, shot.height);
    EXPECT_GT(LumaSpread(shot), 12.0f) << "the game's own screenshot is blank";
    EXPECT_GT(LumaSpread(shown), 12.0f) << "the window shows one flat colour";
    EXPECT_LT(MeanDifference(shot, shown), c.tolerance) << "the window does not show the screenshot's frame";
    // Region by region too, so a missing strip (the UI, the bottom of the 3D image) cannot hide in the mean.
    for (int band = 0; band < 8; ++band) {
        const int h = shot.height / 8;
        EXPECT_LT(MeanDifference(Crop(shot, 0, band * h, shot.width, h), Crop(shown, 0, band * h, shot.width, h)),
                  c.tolerance * 2)
            << "rows " << band * h << " to " << (band + 1) * h;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, WindowCaptureTest,
                         ::testing::Values(ScreenCase{"Depth24", 24, 1.0f}, ScreenCase{"Depth16", 16, 3.0f},
                                           ScreenCase{"Depth30", 30, 1.0f},
                                           ScreenCase{"Depth24WithoutMultisampling", 24, 1.0f, 0}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
