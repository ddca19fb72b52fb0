// swaystack --check-scene FILE: checks a scene file without running anything or
// touching stored data.
#pragma once

#include <string>

// Prints "OK" (stdout) or every fault, one per line (stderr); returns 0 or 2.
int CheckSceneMain(const std::string& path);
