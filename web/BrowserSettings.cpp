// StoredSettings in the browser: the same promises as the SQLite store on the
// desktop, kept in the page's localStorage. Its writes are synchronous, so a
// value is kept once Write returns and survives a reload. Storage that is
// switched off or full (private windows, quotas) never stops the game: one log
// line says so and the values last for this visit.
//
// Each setting is one entry named "swaystack:<key>" holding the decimal value.
// Only the page's own store (the game's data directory /swaystack) lives
// there: a store anywhere else (a leaderboard run's fresh one, see
// web/WebBoard.h) holds its values in memory for the visit.
#include <emscripten/emscripten.h>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Settings.h"

namespace {

constexpr const char* kPrefix = "swaystack:";
constexpr const char* kPageStore = "/swaystack/settings.db";

// Each call answers -1 when the storage cannot be reached (it throws in some
// private windows and when a page's storage is switched off).
EM_JS(int, web_storage_count, (), {
    try { return window.localStorage.length; } catch (e) { return -1; }
});
// Copies the name (or value) into buf; answers its full UTF-8 length, so a
// caller with too small a buffer can ask again.
EM_JS(int, web_storage_key, (int index, char* buf, int size), {
    try {
        var k = window.localStorage.key(index);
        if (k === null) return -1;
        stringToUTF8(k, buf, size);
        return lengthBytesUTF8(k);
    } catch (e) { return -1; }
});
EM_JS(int, web_storage_get, (const char* key, char* buf, int size), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return -1;
        stringToUTF8(v, buf, size);
        return lengthBytesUTF8(v);
    } catch (e) { return -1; }
});
// 1 when stored; 0 with the browser's reason written to buf.
EM_JS(int, web_storage_set, (const char* key, const char* value, char* why, int size), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.name ? e.name : e), why, size);
        return 0;
    }
});

template <class Get>
bool ReadString(Get get, std::string& out) {
    std::vector<char> buf(64);
    int n = get(buf.data(), static_cast<int>(buf.size()));
    if (n < 0) return false;
    if (n + 1 > static_cast<int>(buf.size())) {
        buf.resize(static_cast<size_t>(n) + 1);
        n = get(buf.data(), static_cast<int>(buf.size()));
        if (n < 0) return false;
    }
    out.assign(buf.data(), static_cast<size_t>(n));
    return true;
}

// The whole text must be a 32-bit integer; anything else was not written by us.
bool ParseInt(const std::string& text, int& value) {
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

void Note(DeviceLog* log, const std::string& line) {
    if (log != nullptr) {
        log->Write(line);
    } else {
        StderrLogSink().Write(line);
    }
}

}  // namespace

StoredSettings::StoredSettings(const std::string& path, DeviceLog* log) : _path(path), _log(log) {
    if (_path.empty() || _path != kPageStore) return;
    Open();
}

StoredSettings::~StoredSettings() = default;

bool StoredSettings::Open() {
    const int count = web_storage_count();
    if (count < 0) {
        Note(_log, "settings: the browser's storage cannot be used here; settings last only for this visit");
        return false;
    }
    const std::string prefix = kPrefix;
    std::string bad;
    for (int i = 0; i < count; ++i) {
        std::string name, text;
        if (!ReadString([i](char* b, int n) { return web_storage_key(i, b, n); }, name)) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!ReadString([&name](char* b, int n) { return web_storage_get(name.c_str(), b, n); }, text)) continue;
        int value = 0;
        if (ParseInt(text, value)) {
            _memory.insert_or_assign(name.substr(prefix.size()), value);
        } else {
            bad += (bad.empty() ? "" : ", ") + name.substr(prefix.size());
        }
    }
    if (!bad.empty()) Note(_log, "settings: ignoring stored values that are not 32-bit integers: " + bad);
    _persistent = true;
    return true;
}

void StoredSettings::MoveAside(const std::string& why) {
    // Nothing to move in the browser: storage that fails goes on in memory.
    _persistent = false;
    Note(_log, "settings: the browser's storage failed (" + why + "); settings last only for this visit");
}

int StoredSettings::Read(const std::string& key, int defaultValue) const {
    auto it = _memory.find(key);
    return it == _memory.end() ? defaultValue : it->second;
}

void StoredSettings::Write(const std::string& key, int value) {
    _memory.insert_or_assign(key, value);
    if (!_persistent) return;
    char why[128] = {};
    if (!web_storage_set((kPrefix + key).c_str(), std::to_string(value).c_str(), why, sizeof why))
        MoveAside(std::string("could not save \"") + key + "\": " + why);
}
