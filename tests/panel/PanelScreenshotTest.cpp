// The tuning panel in the real window: `--screenshot FILE --frames N --panel`
// shows it over the game, and the game under it plays as without it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

// In the sanitizer builds the windowed game's exit would fail on what SDL's
// D-Bus link and the unloaded GL driver keep (leaks in system libraries, not
// the game's); the game's own memory is checked by every headless test.
constexpr const char* kNoSystemLeakReport = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

constexpr int kNoDisplay = 3;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // top row first
    float Luma(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    float MeanLuma(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += Luma(x, y);
        return static_cast<float>(sum / ((x1 - x0) * (y1 - y0)));
    }
    // Sharp steps of brightness along the rows: text and plot lines.
    int Steps(int x0, int y0, int x1, int y1) const {
        int steps = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0 + 1; x < x1; ++x) steps += std::abs(Luma(x, y) - Luma(x - 1, y)) > 60.0f;
        return steps;
    }
};

class PanelScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        game = fs::read_symlink("/proc/self/exe").parent_path() / "swaystack";
        if (!fs::exists(game)) GTEST_SKIP() << "the game is not built beside the tests";
        std::string pattern = (fs::temp_directory_path() / "swaystack-panelshot-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The exit status of the game's screenshot run; the picture in out.
    int Take(const std::string& name, const std::string& extra, Picture& out) {
        const fs::path png = dir / (name + ".png");
        const std::string cmd = std::string(kNoSystemLeakReport) + "xvfb-run -a -s '-screen 0 720x1280x24' '" + game.string() + "' --screenshot '" +
                                png.string() + "' --frames 40 --seed 4 --data-dir '" + (dir / name).string() +
                                "' " + extra + " > '" + (dir / (name + ".log")).string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (rc != 0) return rc;
        int n = 0;
        unsigned char* data = stbi_load(png.string().c_str(), &out.width, &out.height, &n, 3);
        if (!data) return -2;
        out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
        stbi_image_free(data);
        return 0;
    }

    fs::path game, dir;
};

TEST_F(PanelScreenshot, ThePanelShowsOverTheGameAndLeavesTheGameAsItWas) {
    Picture plain, panel;
    const int rc = Take("plain", "", plain);
    if (rc == kNoDisplay) GTEST_SKIP() << "no display, even a virtual one";
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(Take("panel", "--panel", panel), 0);
    ASSERT_EQ(panel.width, plain.width);
    ASSERT_EQ(panel.height, plain.height);
    const int w = plain.width, h = plain.height;

    // The panel's dark window across the top of the portrait window, over the
    // bright sky and road of the menu, with its text and plots drawn in it.
    const int x0 = 24, y0 = 40, x1 = w / 3, y1 = h / 4;
    EXPECT_GT(plain.MeanLuma(x0, y0, x1, y1), 120.0f);
    EXPECT_LT(panel.MeanLuma(x0, y0, x1, y1), 0.55f * plain.MeanLuma(x0, y0, x1, y1));
    EXPECT_GT(panel.Steps(x0, y0, x1, y1), 400) << "no text or plots in the panel";
    // Its whole width: the right end of its rows is not cut off.
    EXPECT_LT(panel.MeanLuma(w * 3 / 4, y0, w - 24, y1), 0.55f * plain.MeanLuma(w * 3 / 4, y0, w - 24, y1));
    // Below it the same frame of the same game.
    const int below = h * 7 / 8;
    EXPECT_NEAR(panel.MeanLuma(0, below, w, h - 70), plain.MeanLuma(0, below, w, h - 70), 2.0f);
}

}  // namespace
