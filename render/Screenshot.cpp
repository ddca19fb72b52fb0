/*
 * Writes bottom-up RGBA pixels as a PNG and picks unused, time-stamped names for screenshots.
 * Failures come back as false with a message in error.
 */
#include "render/Screenshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp,
              std::string& error) {
    // The size is worked out in size_t, so large images don't overflow int, and a short buffer is
    // refused before it is read.
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() < static_cast<size_t>(width) * height * 4) {
        error = "no image to write";
        return false;
    }
    std::vector<uint8_t> pixels = rgbaBottomUp;
    // Forces full opacity, so alpha left over from blending doesn't show in the picture.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    std::error_code ec;
    std::filesystem::path p(path);
    // An error here is not reported by itself; the write below then fails.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    stbi_flip_vertically_on_write(1);
    // Cleared so that an older error isn't quoted in the message.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

std::string NewScreenshotPath(const std::string& directory) {
    namespace fs = std::filesystem;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    fs::path candidate = dir / (std::string("screenshot-") + stamp + ".png");
    std::error_code ec;
    // A second shot within the same second gets "-2", the next "-3".
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = dir / (std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png");
    return candidate.string();
}
