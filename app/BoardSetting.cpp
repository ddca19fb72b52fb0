/*
 * Keeps the server and player name in one JSON file, and picks out the player's switches that
 * differ from their defaults. Loading gives back both strings or an empty setting, so a broken
 * file ends like a missing one, apart from the message on stderr. Saving writes a side file first
 * and then renames it over the real one.
 */
#include "app/BoardSetting.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "level/OptionKeys.h"
#include "platform/Settings.h"

namespace {
std::string PathIn(const std::string& dir) { return (std::filesystem::path(dir) / "leaderboard.json").string(); }
}  // namespace

BoardSetting LoadBoardSetting(const std::string& dataDirectory) {
    BoardSetting s;
    const std::string path = PathIn(dataDirectory);
    std::ifstream in(path, std::ios::binary);
    if (!in) return s;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value, which the test below catches.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    // The object test comes before value(), which throws on anything else. A missing member turns
    // into null and so fails is_string().
    if (j.is_discarded() || !j.is_object() || !j.value("server", nlohmann::json()).is_string() ||
        !j.value("player", nlohmann::json()).is_string()) {
        std::fprintf(stderr,
                     "swaystack: %s: not a leaderboard setting (a JSON object with the strings \"server\" and "
                     "\"player\"); playing without a leaderboard\n",
                     path.c_str());
        return s;
    }
    s.server = j["server"].get<std::string>();
    s.player = j["player"].get<std::string>();
    return s;
}

bool SaveBoardSetting(const std::string& dataDirectory, const BoardSetting& s, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dataDirectory, ec);
    const std::string path = PathIn(dataDirectory);
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
        out << nlohmann::json{{"server", s.server}, {"player", s.player}}.dump(2, ' ', false,
                                                                              nlohmann::json::error_handler_t::replace)
            << "\n";
        if (!out) {
            error = "cannot write " + part;
            return false;
        }
    }
    // The block above has closed the stream, so its buffer is written out before the rename. A
    // successful rename also clears whatever create_directories left in ec.
    fs::rename(part, path, ec);
    if (ec) {
        error = "cannot keep the leaderboard setting in " + path + ": " + ec.message();
        return false;
    }
    return true;
}

std::map<std::string, int> BoardRunSwitches(const StoredSettings& store) {
    std::map<std::string, int> out;
    // A switch left out of the map stands at its default.
    for (const OptionKeys::Switch& sw : OptionKeys::kSwitches)
        if (store.Read(sw.key, sw.defaultValue) != sw.defaultValue) out[sw.key] = OptionKeys::IsOn(store, sw) ? 1 : 0;
    return out;
}
