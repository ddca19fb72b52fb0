// A run recorded in the real window, at the real and uneven frame times of a
// virtual display, plays back headless to the same final state, and plays
// back in the window too.
//
// Like the screenshot tests, the test re-runs this binary under `xvfb-run -a`
// with SWAYSTACK_WINDOW_REPLAY_JOB set; the child runs the windowed game and
// exits before any test runs. Without xvfb-run, or when even the virtual
// display cannot be opened, the tests skip.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <SDL2/SDL.h>

#include <atomic>
#include <thread>

#include "app/Headless.h"
#include "app/Replay.h"
#include "app/WindowedGame.h"
#include "platform/Engine.h"
#include "render/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNoDisplay = 3;
// The poke job's exit code when this window's pointer reached the game.
constexpr int kPointerReachedTheGame = 9;

// A finger on this window all the while: presses, drags and lifts pushed into
// SDL's queue from another thread, until stopped.
class Poker {
public:
    Poker()
        : _thread([this] {
              for (int i = 0; !_stop; ++i) {
                  SDL_Event ev{};
                  ev.type = i % 3 == 0 ? SDL_MOUSEBUTTONDOWN : i % 3 == 1 ? SDL_MOUSEMOTION : SDL_MOUSEBUTTONUP;
                  if (ev.type == SDL_MOUSEMOTION) {
                      ev.motion.x = 40 + i % 200, ev.motion.y = 300, ev.motion.state = SDL_BUTTON_LMASK;
                  } else {
                      ev.button.button = SDL_BUTTON_LEFT, ev.button.x = 40 + i % 200, ev.button.y = 300;
                      ev.button.state = ev.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                  }
                  SDL_PushEvent(&ev);  // refused until SDL has started: pushed again soon
                  SDL_Delay(1);
              }
          }) {}
    ~Poker() {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class WindowReplayJob : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string job = Env("SWAYSTACK_WINDOW_REPLAY_JOB");
        if (job.empty()) return;
        WindowedOptions o;
        o.screenshotPath = Env("SWAYSTACK_WINDOW_REPLAY_PNG");
        o.frames = std::atoi(Env("SWAYSTACK_WINDOW_REPLAY_FRAMES").c_str());
        if (job == "poke") {
            // Replay playback in the window with a finger on it: only the
            // recorded input may reach the game. This playback steps the
            // engine itself and looks at its pointer before every step.
            Engine engine;
            WindowOptions w;
            w.screenshotPath = o.screenshotPath;
            w.frames = o.frames;
            bool reached = false;
            w.playback = [&](Engine& e, float) {
                reached = reached || e.feed.down || e.feed.pressEdge || e.feed.position.x != 0;
                e.Frame(1.0f / 60);
            };
            int rc = 0;
            {
                Poker poker;
                rc = RunWindowed(engine, w, nullptr);
            }
            std::fflush(nullptr);
            std::_Exit(rc == 0 && reached ? kPointerReachedTheGame : rc);
        }
        if (job == "record") {
            o.autopilot = true;
            o.seed = 3;
            o.recordPath = Env("SWAYSTACK_WINDOW_REPLAY_FILE");
        } else {
            o.replayPath = Env("SWAYSTACK_WINDOW_REPLAY_FILE");
        }
        const int rc = WindowedMain(o);
        std::fflush(nullptr);
        std::_Exit(rc);
    }
};
const auto* g_job = ::testing::AddGlobalTestEnvironment(new WindowReplayJob);

class WindowReplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
        dir = fs::temp_directory_path() / ("swaystack-window-replay-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs a job in the window; its exit status.
    int Job(const std::string& job, int frames, const fs::path& replay) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const fs::path log = dir / (job + ".log");
        const std::string cmd = "SWAYSTACK_WINDOW_REPLAY_JOB=" + job + " SWAYSTACK_WINDOW_REPLAY_FRAMES=" +
                                std::to_string(frames) + " SWAYSTACK_WINDOW_REPLAY_FILE='" + replay.string() +
                                "' SWAYSTACK_WINDOW_REPLAY_PNG='" + (dir / (job + ".png")).string() +
                                "' xvfb-run -a -s '-screen 0 1024x1400x24' '" + self + "' > '" + log.string() +
                                "' 2>&1";
        const int status = std::system(cmd.c_str());
        const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (rc != 0) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            std::fprintf(stderr, "window job %s exited with %d:\n%s\n", job.c_str(), rc, s.str().c_str());
        }
        return rc;
    }
    fs::path dir;
};

TEST_F(WindowReplay, ARunRecordedInTheWindowVerifiesHeadlessAndPlaysInTheWindow) {
    const fs::path replay = dir / "window.swayreplay";
    const int rc = Job("record", 240, replay);
    if (rc == kNoDisplay) GTEST_SKIP() << "no display even under xvfb-run";
    ASSERT_EQ(rc, 0);

    Replay r;
    std::string error;
    ASSERT_TRUE(LoadReplay(replay.string(), r, error)) << error;
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.frames.size(), 240u);
    EXPECT_TRUE(r.adsCloseThemselves);  // a screenshot run's ads close themselves
    // The window's own clock, not the fixed 1/60 s of a screenshot: the steps
    // differ. How much they differ is the machine's business (on a loaded one
    // most steps are the longest the engine takes, all alike), so what is
    // asked is only that they are not the screenshot's one fixed step.
    std::set<float> steps;
    for (const auto& f : r.frames) steps.insert(f.dt);
    steps.erase(1.0f / 60);
    EXPECT_FALSE(steps.empty()) << "every step was the fixed 1/60 s";
    bool pressed = false;
    for (const auto& f : r.frames) pressed = pressed || f.pressEdge;
    EXPECT_TRUE(pressed);  // the autopilot's finger went down on the start button

    HeadlessOptions o;
    o.replayPath = replay.string();
    o.progress = false;
    HeadlessResult played;
    ASSERT_TRUE(PlayHeadless(o, played));
    EXPECT_TRUE(played.verified) << played.mismatch;
    EXPECT_EQ(played.stateHash, r.finalHash);

    // The same file in the window, at its own pace.
    EXPECT_EQ(Job("play", 60, replay), 0);
    EXPECT_TRUE(fs::exists(dir / "play.png"));
}

// A mouse pressing, dragging and letting go over the window all through a
// replay's playback: the recorded finger plays, this one reaches nothing.
TEST_F(WindowReplay, ThePointerOfTheWindowNeverReachesTheGameDuringPlayback) {
    const int rc = Job("poke", 90, dir / "none.swayreplay");
    if (rc == kNoDisplay) GTEST_SKIP() << "no display even under xvfb-run";
    EXPECT_NE(rc, kPointerReachedTheGame) << "the window's pointer reached the game during playback";
    EXPECT_EQ(rc, 0);
}

}  // namespace
