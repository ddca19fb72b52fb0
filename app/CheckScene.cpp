/*
 * Hands the path to CheckSceneFile, reports its verdict, and returns 2 on faults, the same value
 * as kExitBadInput.
 */
#include "app/CheckScene.h"

#include <cstdio>
#include <vector>

#include "platform/SceneLoader.h"

int CheckSceneMain(const std::string& path) {
    std::vector<std::string> errors;
    if (CheckSceneFile(path, errors)) {
        std::printf("OK\n");
        return 0;
    }
    for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
    return 2;
}
