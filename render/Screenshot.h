// PNG screenshots of the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA pixels read from GL (bottom row first) as a PNG, upright and
// opaque. False with the reason in error when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp,
              std::string& error);

// A new file name for a screenshot in a directory: screenshot-YYYYMMDD-HHMMSS.png,
// with a number added when that name is taken. An empty directory means the
// current one.
std::string NewScreenshotPath(const std::string& directory);
