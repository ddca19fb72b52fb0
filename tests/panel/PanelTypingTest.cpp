// The tuning panel in the real window, driven by X input: a Ctrl+click on a value
// that the pointer never hovered first opens it for typing, and the typed value
// takes. The pointer rests over the game and goes straight to the speed slider
// in one move, the click and the typing follow at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoSystemLeakReport = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

// Where the panel puts its speed slider in a 1280x720 window (pixels from the
// window's top left): the middle of its row, and the two ends its grab moves
// between (1.00x at the right end, 0.10x at the left end).
constexpr int kSliderX = 140, kSliderY = 97;
constexpr int kLeftEndX = 18, kRightEndX = 266, kEndWidth = 12;
// The slider grab's colour (ImGui's dark style).
constexpr int kGrab[3] = {61, 133, 224};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const fs::path& p) {
        int n = 0;
        unsigned char* data = stbi_load(p.string().c_str(), &width, &height, &n, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    // The share of the pixels of a small box that have the grab's colour.
    float GrabShare(int x0, int y0, int w, int h) const {
        int hits = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - kGrab[c]) <= 12;
                hits += near;
            }
        return static_cast<float>(hits) / static_cast<float>(w * h);
    }
};

std::string Missing() {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            return std::string(tool) + " is not installed";
    return {};
}

TEST(PanelTyping, CtrlClickOnAValueNeverHoveredThenTypingTakes) {
    if (const std::string why = Missing(); !why.empty()) GTEST_SKIP() << why;
    const fs::path game = fs::read_symlink("/proc/self/exe").parent_path() / "swaystack";
    if (!fs::exists(game)) GTEST_SKIP() << "the game is not built beside the tests";
    std::string pattern = (fs::temp_directory_path() / "swaystack-paneltype-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const fs::path script = dir / "drive.sh";
    {
        std::ofstream s(script);
        s << "set -u\n"
             "game=\"$1\"; dir=\"$2\"\n"
             // A display of its own: Xvfb picks a free number and writes it down,
             // where xvfb-run -a can pick the same one as a test beside it; no key
             // repeat, so a key a loaded machine holds a while is typed once.
             "Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -r 3> \"$dir/display\" 2> \"$dir/xvfb.log\" &\n"
             "x=$!\n"
             "trap 'kill $x 2>/dev/null' EXIT\n"
             "for i in $(seq 300); do grep -q . \"$dir/display\" 2>/dev/null && break; "
             "kill -0 $x 2>/dev/null || break; sleep 0.1; done\n"
             "grep -q . \"$dir/display\" || { echo 'xvfb-run: error: Xvfb did not start'; cat \"$dir/xvfb.log\"; exit 1; }\n"
             "export DISPLAY=:$(cat \"$dir/display\")\n"
             "\"$game\" --window 1280x720 --panel --mute --seed 3 --level 1 --data-dir \"$dir/data\" "
             "> \"$dir/game.log\" 2>&1 &\n"
             "g=$!\n"
             "trap 'kill $g 2>/dev/null; wait $g 2>/dev/null; kill $x 2>/dev/null' EXIT\n"
             // The window, or give up when the game never opens one.
             "w=$(timeout 120 xdotool search --sync --name '^Swaystack$' | head -1)\n"
             "[ -n \"$w\" ] || { echo 'the game opened no window'; cat \"$dir/game.log\"; exit 1; }\n"
             // The game has drawn its first second of frames, the panel with them.
             "for i in $(seq 600); do grep -q 'render: the first' \"$dir/data/device.log\" 2>/dev/null && break; "
             "sleep 0.2; done\n"
             "import -window \"$w\" \"$dir/before.png\"\n"
             "xdotool mousemove --window \"$w\" "
          << kSliderX << ' ' << kSliderY
          << " keydown ctrl click 1 keyup ctrl\n"
             "xdotool type --delay 50 0.1\n"
             "xdotool key Return\n"
             // Until the grab shows at the slider's left end, for a minute at most.
             "for i in $(seq 300); do import -window \"$w\" \"$dir/after.png\"; "
             "[ \"$(convert \"$dir/after.png\" -crop "
          << kEndWidth << "x8+" << kLeftEndX << '+' << (kSliderY - 4)
          << " -fuzz 5% -fill white -opaque 'rgb(61,133,224)' -fill black +opaque white "
             "-format '%[fx:mean>0.5]' info:)\" = 1 ] && break; sleep 0.2; done\n";
    }
    const std::string cmd = std::string(kNoSystemLeakReport) + "bash '" +
                            script.string() + "' '" + game.string() + "' '" + dir.string() + "' > '" +
                            (dir / "drive.log").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    Picture before, after;
    const bool loaded = before.Load(dir / "before.png") && after.Load(dir / "after.png");
    std::error_code ec;
    if (!loaded) {
        std::ifstream log(dir / "drive.log");
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        fs::remove_all(dir, ec);
        if (text.find("xvfb-run: error") != std::string::npos) GTEST_SKIP() << "no virtual display: " << text;
        FAIL() << "no pictures of the window (status " << status << "): " << text;
    }
    fs::remove_all(dir, ec);
    ASSERT_EQ(before.width, 1280);
    ASSERT_EQ(before.height, 720);
    // The slider is where the click went, at 1.00x: its grab at the right end.
    ASSERT_GT(before.GrabShare(kRightEndX, kSliderY - 4, kEndWidth, 8), 0.5f)
        << "the speed slider is not where this test clicks; the panel's layout moved";
    ASSERT_LT(before.GrabShare(kLeftEndX, kSliderY - 4, kEndWidth, 8), 0.1f);
    // The typed 0.1 took: the grab went to the left end.
    EXPECT_GT(after.GrabShare(kLeftEndX, kSliderY - 4, kEndWidth, 8), 0.5f);
    EXPECT_LT(after.GrabShare(kRightEndX, kSliderY - 4, kEndWidth, 8), 0.1f);
}

}  // namespace
