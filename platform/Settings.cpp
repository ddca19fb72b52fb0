#include "platform/Settings.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace {

enum class OpenResult { Ok, ReadOnly, Failed };

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* load = nullptr;
    sqlite3_stmt* write = nullptr;
};

void Close(Store& s) {
    sqlite3_finalize(s.load);
    sqlite3_finalize(s.write);
    sqlite3_close(s.db);  // also checkpoints and removes the WAL of a healthy store
    s = {};
}

std::string Reason(sqlite3* db, int rc) {
    std::string why = sqlite3_errstr(rc);
    if (db != nullptr) {
        const char* msg = sqlite3_errmsg(db);
        if (msg != nullptr && why != msg) why += std::string(": ") + msg;
    }
    return why;
}

bool Exec(sqlite3* db, const char* sql, std::string& why) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    why = Reason(db, rc);
    return false;
}

// Full integrity checks are slow on big files, but this one holds a handful of
// rows, and catching damage here is what lets play go on from a fresh store.
bool Healthy(sqlite3* db, std::string& why) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        why = Reason(db, rc);
        return false;
    }
    rc = sqlite3_step(check);
    bool ok = false;
    if (rc == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        ok = text != nullptr && std::strcmp(text, "ok") == 0;
        if (!ok) why = std::string("integrity check failed: ") + (text ? text : "no result");
    } else {
        why = Reason(db, rc);
    }
    sqlite3_finalize(check);
    return ok;
}

// Reads every stored row into values. A row whose value is not a 32-bit
// integer (edited by hand, say) is skipped and named in bad.
bool LoadAll(sqlite3* db, sqlite3_stmt* load, std::map<std::string, int>& values, std::string& bad,
             std::string& why) {
    int rc;
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        auto key = reinterpret_cast<const char*>(sqlite3_column_text(load, 0));
        if (key == nullptr) continue;
        sqlite3_int64 v = sqlite3_column_int64(load, 1);
        if (sqlite3_column_type(load, 1) != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max()) {
            bad += bad.empty() ? "" : ", ";
            bad += key;
            continue;
        }
        values[key] = static_cast<int>(v);
    }
    sqlite3_reset(load);
    if (rc == SQLITE_DONE) return true;
    why = Reason(db, rc);
    return false;
}

// Opens (creating if missing) and checks the store at path, and loads its rows
// into values. On ReadOnly the rows are loaded and the store is closed again;
// on Failed the caller closes it.
OpenResult OpenStore(const std::string& path, Store& s, std::map<std::string, int>& values, std::string& bad,
                     std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = Reason(s.db, rc);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, 2000);
    bool readOnly = sqlite3_db_readonly(s.db, "main") == 1;
    // The shape is checked before switching to WAL, so that a file that is not
    // ours is moved aside as it was found.
    bool ok =
        Healthy(s.db, why) && (readOnly || Exec(s.db,
                                                "CREATE TABLE IF NOT EXISTS settings ("
                                                "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                                                why));
    if (ok) {
        rc = sqlite3_prepare_v3(s.db, "SELECT key, value FROM settings", -1, SQLITE_PREPARE_PERSISTENT,
                                &s.load, nullptr);
        if (rc == SQLITE_OK && !readOnly)
            rc = sqlite3_prepare_v3(s.db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", -1,
                                    SQLITE_PREPARE_PERSISTENT, &s.write, nullptr);
        ok = rc == SQLITE_OK || (why = Reason(s.db, rc), false);
    }
    // FULL makes every commit reach the disk before Write returns.
    ok = ok && (readOnly ||
                (Exec(s.db, "PRAGMA journal_mode=WAL", why) && Exec(s.db, "PRAGMA synchronous=FULL", why)));
    ok = ok && LoadAll(s.db, s.load, values, bad, why);
    // A failed store stays open: closing it would let SQLite delete its WAL,
    // which may hold the last saves, before it is moved aside.
    if (!ok) return OpenResult::Failed;
    if (readOnly) {
        Close(s);
        return OpenResult::ReadOnly;
    }
    return OpenResult::Ok;
}

bool Step(sqlite3_stmt* write, const std::string& key, int value, int& rc) {
    sqlite3_bind_text(write, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(write, 2, value);
    rc = sqlite3_step(write);
    sqlite3_reset(write);
    sqlite3_clear_bindings(write);
    return rc == SQLITE_DONE;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
    return buf;
}

// A name next to the store that nothing uses yet.
std::string AsideName(const std::string& path) {
    std::string base = path + ".corrupt-" + Timestamp();
    std::string name = base;
    std::error_code ec;
    for (int n = 1; fs::exists(name, ec) || fs::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Trouble with the store is worth a line even when no device log was given.
void Note(DeviceLog* log, const std::string& line) {
    if (log != nullptr) {
        log->Write(line);
    } else {
        StderrLogSink().Write(line);
    }
}

}  // namespace

StoredSettings::StoredSettings(const std::string& path, DeviceLog* log) : _path(path), _log(log) {
    if (_path.empty()) return;
    fs::path parent = fs::path(_path).parent_path();
    if (!parent.empty() && !EnsureDirectory(parent.string())) {
        Note(_log, "settings: cannot create the directory " + parent.string() +
                       "; settings last only for this run");
        return;
    }
    Open();
}

StoredSettings::~StoredSettings() {
    Store s{_db, _read, _write};
    Close(s);
}

bool StoredSettings::Open() {
    Store s;
    std::map<std::string, int> stored;
    std::string bad, why;
    switch (OpenStore(_path, s, stored, bad, why)) {
        case OpenResult::Ok:
            _db = s.db, _read = s.load, _write = s.write;
            _memory.merge(stored);
            if (!bad.empty())
                Note(_log, "settings: ignoring stored values that are not 32-bit integers: " + bad);
            return true;
        case OpenResult::ReadOnly:
            _memory.merge(stored);
            Note(_log,
                 "settings: " + _path + " is read-only; using its values, changes last only for this run");
            return false;
        case OpenResult::Failed:
            break;
    }
    // Rows read before the damage showed are not trusted: play starts from the defaults.
    _db = s.db, _read = s.load, _write = s.write;
    MoveAside(why);
    return _db != nullptr;
}

// Puts the unusable store out of the way (kept for inspection, never deleted),
// starts a fresh one holding whatever this run already has, and says so in one line.
void StoredSettings::MoveAside(const std::string& why) {
    Store old{_db, _read, _write};
    _db = nullptr, _read = nullptr, _write = nullptr;

    std::string line = "settings: " + _path + " is unusable (" + why + ")";
    std::error_code ec;
    fs::file_status st = fs::symlink_status(_path, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) {
            Close(old);
            Note(_log, line + " and is not a plain file; settings last only for this run");
            return;
        }
        std::string aside = AsideName(_path);
        fs::rename(_path, aside, ec);
        if (ec) {
            Close(old);
            Note(_log, line + " and could not be moved aside (" + ec.message() +
                           "); settings last only for this run");
            return;
        }
        // Its WAL goes along: left behind, it would be replayed into the new store.
        std::error_code ignore;
        if (fs::exists(_path + "-wal", ignore)) fs::rename(_path + "-wal", aside + "-wal", ignore);
        fs::remove(_path + "-shm", ignore);
        line += "; moved it to " + aside;
    }
    Close(old);

    Store s;
    std::map<std::string, int> none;
    std::string bad, freshWhy;
    if (OpenStore(_path, s, none, bad, freshWhy) != OpenResult::Ok) {
        Close(s);
        Note(_log, line + "; no new store could be made (" + freshWhy + "); settings last only for this run");
        return;
    }
    _db = s.db, _read = s.load, _write = s.write;
    int rc = SQLITE_DONE;
    for (const auto& [key, value] : _memory) Step(_write, key, value, rc);
    Note(_log,
         line + (_memory.empty() ? "; starting from the defaults" : "; carrying on with this run's values"));
}

int StoredSettings::Read(const std::string& key, int defaultValue) const {
    // Every stored row is mirrored at open and every write goes through the
    // mirror, so a read never touches the disk.
    auto it = _memory.find(key);
    return it == _memory.end() ? defaultValue : it->second;
}

void StoredSettings::Write(const std::string& key, int value) {
    _memory.insert_or_assign(key, value);
    if (_db == nullptr) return;
    int rc;
    if (Step(_write, key, value, rc)) return;
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        MoveAside(Reason(_db, rc));
        return;
    }
    Note(_log, "settings: could not save \"" + key + "\" (" + Reason(_db, rc) +
                   "); the value lasts only for this run");
}
