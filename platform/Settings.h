// StoredSettings: the persistent integer key-value store, on SQLite (WAL
// journal, one table). A write is durable when it returns. A missing directory
// is created; a missing, unreadable or corrupt store is moved aside with one
// clear log line and play goes on from the defaults (in memory if even a fresh
// file cannot be made). The browser build keeps the same promises in the
// page's storage (web/BrowserSettings.cpp).
#pragma once

#include <map>
#include <string>

class DeviceLog;
struct sqlite3;
struct sqlite3_stmt;

class StoredSettings {
public:
    // path: the SQLite file; an empty path keeps the values in memory only.
    explicit StoredSettings(const std::string& path, DeviceLog* log = nullptr);
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    int Read(const std::string& key, int defaultValue) const;
    void Write(const std::string& key, int value);
    // Every stored value, by key (what a replay starts from).
    const std::map<std::string, int>& All() const { return _memory; }
#ifdef __EMSCRIPTEN__
    bool IsPersistent() const { return _persistent; }
#else
    bool IsPersistent() const { return _db != nullptr; }
#endif
    const std::string& Path() const { return _path; }

private:
    bool Open();
    void MoveAside(const std::string& why);
    std::string _path;
    DeviceLog* _log;
#ifdef __EMSCRIPTEN__
    bool _persistent = false;
#else
    sqlite3* _db = nullptr;
    sqlite3_stmt* _read = nullptr;
    sqlite3_stmt* _write = nullptr;
#endif
    std::map<std::string, int> _memory;  // mirror; the only copy when not persistent
};

// The user's data directory: $XDG_DATA_HOME/swaystack, else ~/.local/share/swaystack.
std::string DefaultDataDirectory();
// Creates the directory and its parents; false if that fails.
bool EnsureDirectory(const std::string& path);
