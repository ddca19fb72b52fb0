// Builds a running game: the engine with its services (ads stand-in, analytics,
// haptics), the scene "SampleScene" registered from its file and loaded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Services.h"

class Engine;
class InstanceLock;
class LocalAdsSdk;
class FileAnalytics;

struct GameOptions {
    std::string dataDirectory;  // empty: the user's data directory
    std::string scenePath;      // empty: the installed SampleScene.json
    uint64_t seed = 0;          // 0: from the clock
    int level = 0;              // > 0: stored level set before the scene loads
    bool logToStderr = false;
    bool headlessAds = true;    // interstitials close themselves after a few seconds
    // Replays: every stored value is set to these before the scene loads.
    const std::map<std::string, int>* storedValues = nullptr;
    // Replays: the game's class-wide values are set to these (app/ClassValues.h);
    // without them a game starts from those of a fresh program.
    const std::map<std::string, std::string>* classValues = nullptr;
    // Called right before the first scene load (the daily track seeds its random stream there).
    std::function<void(Engine&)> beforeFirstScene;
};

// The game's engine and the services it owns. Destroy in this order: the
// engine first (its objects may still call the services while leaving).
struct Game {
    std::unique_ptr<IHaptics> haptics;
    std::unique_ptr<LocalAdsSdk> ads;
    std::unique_ptr<FileAnalytics> analytics;
    std::unique_ptr<Engine> engine;
    // Held for the whole run and dropped last: one game per data directory.
    std::unique_ptr<InstanceLock> instanceLock;
    // How this game started, for a replay's header.
    uint64_t seed = 0;
    std::string scenePath;
    std::map<std::string, int> startValues;  // the store just before the scene loaded
    std::map<std::string, std::string> startClassValues;  // likewise the class-wide values
    bool adsCloseThemselves = true;
    ~Game();
};

// The SampleScene.json that ships with the game.
std::string DefaultScenePath();

// Checks the scene file before anything else (a bad file touches no stored
// data), takes the data directory's instance lock, then creates the engine and
// loads the scene. Null with errors on failure, and *exitCode (if given) set to
// kExitDataDirectoryInUse when another game holds the directory, else to
// kExitBadInput.
std::unique_ptr<Game> CreateGame(const GameOptions& options, std::vector<std::string>& errors,
                                 std::unique_ptr<IHaptics> haptics = nullptr, int* exitCode = nullptr);
