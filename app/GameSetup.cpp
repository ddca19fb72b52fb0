/*
 * Assembles a playable game in a fixed order: scene check, directory lock, services, engine,
 * stored values, class-wide values, first scene load. Each step relies on the ones before it, and
 * the refusals for a bad scene or a held directory come before the engine exists. The engine is
 * handed plain pointers to services that Game owns, so Game also controls the order in which they
 * go. The starting state is captured just before the scene loads, so that a replay can begin from
 * the same point.
 */
#include "app/GameSetup.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/ClassValues.h"
#include "app/SwitchedHaptics.h"
#include "app/ExitCode.h"
#include "app/Replay.h"
#include "ghost/GhostContext.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/InstanceLock.h"
#include "platform/SceneLoader.h"
#include "platform/services/FileAnalytics.h"
#include "platform/services/LocalAdsSdk.h"

namespace {
// Stands in when the caller passes no haptics, so SwitchedHaptics has something to wrap.
class SilentHaptics : public IHaptics {
public:
    void Play(HapticKind) override {}
};
}  // namespace

// Spelled out because the members' own order would not do: instanceLock is declared last and would
// be dropped first, while the engine still had the directory open.
Game::~Game() {
    engine.reset();
    ads.reset();
    analytics.reset();
    haptics.reset();
    instanceLock.reset();
}

// SWAYSTACK_SCENE wins, unchecked. Otherwise the search climbs from the executable's directory and
// stops short of the root: for /opt/game/bin/swaystack it tries bin, then /opt/game, then /opt,
// looking in each for scenes/ and then share/swaystack/scenes/. The source tree is the last
// resort, also where /proc/self/exe cannot be read.
std::string DefaultScenePath() {
    if (const char* env = std::getenv("SWAYSTACK_SCENE")) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            fs::path candidate = dir / "scenes" / "SampleScene.json";
            if (fs::exists(candidate, ec)) return candidate.string();
            fs::path shared = dir / "share" / "swaystack" / "scenes" / "SampleScene.json";
            if (fs::exists(shared, ec)) return shared.string();
        }
    }
    return std::string(SWAYSTACK_SOURCE_DIR) + "/scenes/SampleScene.json";
}

std::unique_ptr<Game> CreateGame(const GameOptions& options, std::vector<std::string>& errors,
                                 std::unique_ptr<IHaptics> haptics, int* exitCode) {
    // Set up front, so a refusal other than the lock's needs no code of its own. It stays set on
    // success too: read it only when the result is null.
    if (exitCode) *exitCode = kExitBadInput;
    std::string scenePath = options.scenePath.empty() ? DefaultScenePath() : options.scenePath;
    // Refuse a bad scene before anything runs or touches stored data; the file is read once.
    std::shared_ptr<const SceneData> scene = CheckedSceneFile(scenePath, errors);
    if (!scene) return nullptr;

    EngineConfig config;
    config.dataDirectory = options.dataDirectory.empty() ? DefaultDataDirectory() : options.dataDirectory;
    // Two games on one store would each save over the other's progress. A
    // directory where no lock file can be made (read-only) has no writable
    // store either, so play goes on there without the lock.
    std::unique_ptr<InstanceLock> lock;
    if (!config.dataDirectory.empty() && EnsureDirectory(config.dataDirectory)) {
        lock = std::make_unique<InstanceLock>(config.dataDirectory);
        if (lock->HeldByAnother()) {
            errors.push_back("swaystack: another game is using the data directory " + config.dataDirectory + " (" +
                             lock->Problem() + " through " + lock->Path() +
                             "); only one game may run on a data directory at a time");
            if (exitCode) *exitCode = kExitDataDirectoryInUse;
            return nullptr;
        }
    }
    config.seed = options.seed ? options.seed
                               : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    config.logToStderr = options.logToStderr;

    auto game = std::make_unique<Game>();
    game->instanceLock = std::move(lock);
    game->haptics = std::make_unique<SwitchedHaptics>(haptics ? std::move(haptics) : std::make_unique<SilentHaptics>());
    LocalAdsSdk::Config adsConfig;
    // Derived from the game's seed, so the same seed gives the ads the same seed again, yet not
    // the engine's own: seed 1 gives 0xAD4.
    adsConfig.seed = config.seed ^ 0xAD5ull;
    if (options.headlessAds) adsConfig.interstitialAutoClose = 3.0f;
    game->ads = std::make_unique<LocalAdsSdk>(adsConfig);
    game->engine = std::make_unique<Engine>(config);
    Engine& e = *game->engine;
    game->analytics = std::make_unique<FileAnalytics>(e.dataDirectory, &e.log);
    // The engine holds these without owning them, so they have to outlive it; ~Game sees to that.
    e.haptics = game->haptics.get();
    e.ads = game->ads.get();
    e.analytics = game->analytics.get();
    game->ads->AttachTo(e);

    // Written before storedValues, so a replay's stored level replaces this one when both are
    // given.
    if (options.level > 0) e.settings->Write(StoredKeys::CurrentLevel, options.level);
    if (options.storedValues)
        for (const auto& [key, value] : *options.storedValues) e.settings->Write(key, value);
    {
        // A new game starts from the class-wide values a fresh program has,
        // unless told otherwise (a replay's), so that a game plays the same
        // whatever games ran before it in this process.
        std::string error;
        if (!RestoreClassValues(options.classValues ? *options.classValues : ProgramStartClassValues(), error)) {
            errors.push_back(error);
            return nullptr;
        }
    }
    // Runs after the class-wide values are restored, which would otherwise undo what it sets, and
    // before they are captured, so the capture includes it.
    if (options.beforeFirstScene) options.beforeFirstScene(e);
    game->startClassValues = CaptureClassValues();
    std::string ignored;
    game->seed = config.seed;
    game->scenePath = scenePath;
    // Taken before LoadSceneNow, since objects may change the store once the scene is in.
    game->startValues = e.settings->All();
    game->adsCloseThemselves = options.headlessAds;
    // The ghost context is filled in before the scene loads, so the scene's objects find it ready
    // from their first step.
    GhostContext::SimulationVersion = static_cast<uint32_t>(SimulationVersion());
    SceneContentHash(scenePath, GhostContext::SceneHash, ignored);
    RegisterSceneData(e, "SampleScene", std::move(scene));
    e.LoadSceneNow("SampleScene");
    return game;
}
