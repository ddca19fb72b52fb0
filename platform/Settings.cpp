#include "platform/Settings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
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

// What opening a store found.
enum class Found {
    Ok,
    Damaged,      // not a database, corrupt, or not ours: the only reason to move it aside
    Busy,         // another program holds it
    Unavailable,  // cannot be opened for writing (read-only, full, I/O error, ...)
};

struct Store {
    sqlite3* db = nullptr;
    sqlite3_stmt* write = nullptr;
};

void Close(Store& s) {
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

Found Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Found::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Found::Busy;
        default:
            return Found::Unavailable;
    }
}

// Runs sql; on failure says why and what kind of failure it was.
bool Exec(sqlite3* db, const char* sql, Found& found, std::string& why) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    found = Classify(rc);
    why = Reason(db, rc);
    return false;
}

// The first column of the first row of sql, or false with the failure.
bool QueryText(sqlite3* db, const char* sql, std::string& text, Found& found, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            auto t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            text = t ? t : "";
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            text.clear();
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        found = Classify(rc);
        why = Reason(db, rc);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

// The full integrity check: the quick one does not compare the table with its
// key index, and a store whose index is damaged (a file cut one byte short)
// passed it and was written into, run after run, growing duplicate rows. Full
// checks are slow on big files, but this one holds a handful of rows.
bool Healthy(sqlite3* db, Found& found, std::string& why) {
    std::string result;
    if (!QueryText(db, "PRAGMA integrity_check(1)", result, found, why)) return false;
    if (result == "ok") return true;
    found = Found::Damaged;
    why = "integrity check failed: " + (result.empty() ? std::string("no result") : result);
    return false;
}

// Checks that the settings table, if there is one, has our shape. A sound
// SQLite file holding something else is not ours to write into.
bool OurShape(sqlite3* db, bool& exists, Found& found, std::string& why) {
    std::string sql;
    if (!QueryText(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'settings'", sql, found,
                   why))
        return false;
    exists = !sql.empty();
    if (!exists) return true;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings LIMIT 0", -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return true;
    found = (rc & 0xff) == SQLITE_ERROR ? Found::Damaged : Classify(rc);
    why = (rc & 0xff) == SQLITE_ERROR ? "not a settings store (" + Reason(db, rc) + ")" : Reason(db, rc);
    return false;
}

// Reads every stored row into values. A row whose value is not a 32-bit
// integer (edited by hand, say) is skipped and named in bad.
bool LoadAll(sqlite3* db, std::map<std::string, int>& values, std::string& bad, Found& found, std::string& why) {
    sqlite3_stmt* load = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &load, nullptr);
    if (rc == SQLITE_OK) {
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
    }
    sqlite3_finalize(load);
    if (rc == SQLITE_DONE) return true;
    found = Classify(rc);
    why = Reason(db, rc);
    return false;
}

// Every row of a damaged store that can still be read, by key: the table is
// read from its first row forwards and from its last row backwards, so the
// rows on either side of a damaged page are kept. The key index is not used
// (it may be the damaged part). Where a key appears twice (a broken index
// lets a write add a row instead of replacing one) the later row, the newer
// write, wins.
std::map<std::string, int> Salvage(sqlite3* db) {
    std::map<std::string, int> values;
    if (db == nullptr) return values;
    for (const char* sql : {"SELECT key, value FROM settings NOT INDEXED ORDER BY rowid",
                            "SELECT key, value FROM settings NOT INDEXED ORDER BY rowid DESC"}) {
        const bool forwards = values.empty();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                auto key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                const sqlite3_int64 v = sqlite3_column_int64(st, 1);
                if (key == nullptr || sqlite3_column_type(st, 1) != SQLITE_INTEGER ||
                    v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    continue;
                // Backwards, the first row met for a key is its newest.
                if (forwards) values[key] = static_cast<int>(v);
                else values.emplace(key, static_cast<int>(v));
            }
        }
        sqlite3_finalize(st);
    }
    return values;
}

// Opens (creating if missing) and checks the store at path for writing, and
// loads its rows into values. Unless Ok, s.db may be left open for the caller
// to close: closing a damaged store would let SQLite delete its WAL, which may
// hold the last saves, before it is moved aside.
Found OpenForWriting(const std::string& path, Store& s, std::map<std::string, int>& values, std::string& bad,
                     std::string& why) {
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        why = Reason(s.db, rc);
        return Classify(rc);
    }
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, StoredSettings::kOpenWaitMs);
    if (sqlite3_db_readonly(s.db, "main") == 1) {
        why = "the file is read-only";
        return Found::Unavailable;
    }
    Found found = Found::Ok;
    bool exists = false;
    std::string mode;
    // The shape is checked before switching to WAL, so that a file that is not
    // ours is moved aside as it was found.
    if (!Healthy(s.db, found, why) || !OurShape(s.db, exists, found, why)) return found;
    if (!QueryText(s.db, "PRAGMA journal_mode=WAL", mode, found, why)) return found;
    if (mode != "wal") {
        why = "cannot keep a write-ahead log next to it (journal mode " + mode + ")";
        return Found::Unavailable;
    }
    // NORMAL syncs at checkpoints only: a commit survives a crash of the process
    // without waiting for the disk (FULL would sync on every commit).
    if (!Exec(s.db, "PRAGMA synchronous=NORMAL", found, why)) return found;
    if (!exists && !Exec(s.db,
                         "CREATE TABLE IF NOT EXISTS settings ("
                         "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                         found, why))
        return found;
    rc = sqlite3_prepare_v3(s.db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", -1,
                            SQLITE_PREPARE_PERSISTENT, &s.write, nullptr);
    if (rc != SQLITE_OK) {
        why = Reason(s.db, rc);
        return Classify(rc);
    }
    if (!LoadAll(s.db, values, bad, found, why)) return found;
    return Found::Ok;
}

// "file:" URI for path, every byte outside the unreserved set percent-encoded,
// so that no '?', '#' or '%' in a directory name is read as part of the URI.
std::string FileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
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

// The first of the store's files (the store, its write-ahead log, its index,
// a rollback journal) that is a symbolic link, or "". SQLite follows links and
// makes its journal files beside the target: a store linked to /dev/full had
// SQLite create /dev/full-journal. The game makes no file outside its data
// directory, so a linked store is not opened at all (SQLITE_OPEN_NOFOLLOW
// refuses the links SQLite meets as well).
std::string LinkedFile(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(path + suffix, ec))) return path + suffix;
    }
    return "";
}

}  // namespace

StoredSettings::StoredSettings(const std::string& path, DeviceLog* log) : _path(path), _log(log) {
    _dirty.reserve(16);
    if (_path.empty()) return;
    fs::path parent = fs::path(_path).parent_path();
    if (!parent.empty() && !EnsureDirectory(parent.string())) {
        Note("settings: cannot create the directory " + parent.string() + "; settings last only for this run");
        return;
    }
    Open();
}

StoredSettings::~StoredSettings() {
    Commit(kCloseWaitMs);
    if (!_dirty.empty() && _db != nullptr)
        Note("settings: " + std::to_string(_dirty.size()) + " values of this run could not be saved to " + _path);
    Store s{_db, _write};
    Close(s);
}

// Trouble with the store is worth a line even when no device log was given.
void StoredSettings::Note(const std::string& line) {
    if (_log != nullptr) {
        _log->Write(line);
    } else {
        StderrLogSink().Write(line);
    }
}

void StoredSettings::Open() {
    const std::string linked = LinkedFile(_path);
    if (!linked.empty()) {
        Note("settings: " + linked + " is a symbolic link; the game writes nothing outside its data directory, so " +
             "the store is left as it is and settings last only for this run");
        return;
    }
    Store s;
    std::map<std::string, int> stored;
    std::string bad, why;
    switch (OpenForWriting(_path, s, stored, bad, why)) {
        case Found::Ok:
            _db = s.db, _write = s.write;
            _mode = Mode::Writable;
            _memory.merge(stored);
            if (!bad.empty()) Note("settings: ignoring stored values that are not 32-bit integers: " + bad);
            return;
        case Found::Damaged:
            // Whatever can still be read is played and goes into the new store.
            _salvaged = Salvage(s.db);
            _memory.insert(_salvaged.begin(), _salvaged.end());
            _db = s.db, _write = s.write;
            MoveAside(why);
            return;
        case Found::Busy:
            Close(s);
            _mode = Mode::Locked;
            Note("settings: " + _path + " is held by another program (" + why +
                 "); this run plays from the defaults and saves nothing, so what is stored stays as it is");
            return;
        case Found::Unavailable:
            Close(s);
            // A store that could be read, or none at all, is opened for writing
            // again once there is something to save: a disk full at start-up
            // may have room a moment later. One that could not be read is not,
            // since writing this run's values would replace progress it never saw.
            _retryOpen = OpenReadOnly(why) || !fs::exists(_path);
            return;
    }
}

// Another try at opening the store for writing, after it could not be at
// start-up; silent unless it works.
bool StoredSettings::Reopen() {
    if (!LinkedFile(_path).empty()) return false;
    Store s;
    std::map<std::string, int> stored;
    std::string bad, why;
    switch (OpenForWriting(_path, s, stored, bad, why)) {
        case Found::Ok:
            _db = s.db, _write = s.write;
            _mode = Mode::Writable;
            _retryOpen = false;
            // This run's values win over what the store holds; the rest is kept.
            _memory.merge(stored);
            Note("settings: " + _path + " can be written now; saving to it again");
            return true;
        case Found::Damaged:
            _retryOpen = false;
            _salvaged = Salvage(s.db);
            _memory.insert(_salvaged.begin(), _salvaged.end());
            _db = s.db, _write = s.write;
            MoveAside(why);
            return _db != nullptr;
        case Found::Busy:
        case Found::Unavailable:
            Close(s);
            return false;
    }
    return false;
}

// Reads the store without writing to it: a read-only file, a read-only
// directory (where SQLite cannot make the files of its write-ahead log) or a
// store that fails on write. The values are played; new ones last for this run.
bool StoredSettings::OpenReadOnly(const std::string& writeWhy) {
    std::error_code ec;
    if (!fs::exists(_path, ec)) {
        Note("settings: cannot create " + _path + " (" + writeWhy + "); settings last only for this run");
        return false;
    }
    // A WAL left by a killed run is read through "mode=ro" when SQLite can use
    // it; "immutable" reads the main file alone where no WAL index can be made.
    std::string why = writeWhy;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        Store s;
        int rc = sqlite3_open_v2(FileUri(_path, query).c_str(), &s.db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        std::map<std::string, int> stored;
        std::string bad, readWhy;
        Found found = Found::Ok;
        bool exists = false;
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(s.db, 1);
            sqlite3_busy_timeout(s.db, kOpenWaitMs);
            if (Healthy(s.db, found, readWhy) && OurShape(s.db, exists, found, readWhy) &&
                (!exists || LoadAll(s.db, stored, bad, found, readWhy))) {
                Close(s);
                _memory.merge(stored);
                _mode = Mode::ReadOnly;
                Note("settings: cannot write to " + _path + " (" + writeWhy +
                     "); playing its values, changes last only for this run" +
                     (bad.empty() ? "" : "; ignoring values that are not 32-bit integers: " + bad));
                return true;
            }
        } else {
            readWhy = Reason(s.db, rc);
        }
        Close(s);
        // A damaged store that cannot be written cannot be moved aside either.
        if (found == Found::Damaged) {
            Note("settings: " + _path + " is unusable (" + readWhy + ") and cannot be written (" + writeWhy +
                 "); left as it is, settings last only for this run");
            return false;
        }
        why = readWhy;
    }
    Note("settings: cannot read or write " + _path + " (" + writeWhy + "; " + why +
         "); left as it is, settings last only for this run");
    return false;
}

// Puts the unusable store out of the way (kept for inspection, never deleted),
// starts a fresh one holding whatever this run already has, and says so in one line.
void StoredSettings::MoveAside(const std::string& why) {
    Store old{_db, _write};
    _db = nullptr, _write = nullptr;
    _mode = Mode::MemoryOnly;
    _dirty.clear();

    std::string line = "settings: " + _path + " is unusable (" + why + ")";
    std::error_code ec;
    fs::file_status st = fs::symlink_status(_path, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) {
            Close(old);
            Note(line + " and is not a plain file; settings last only for this run");
            return;
        }
        std::string aside = AsideName(_path);
        fs::rename(_path, aside, ec);
        if (ec) {
            Close(old);
            Note(line + " and could not be moved aside (" + ec.message() + "); settings last only for this run");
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
    if (OpenForWriting(_path, s, none, bad, freshWhy) != Found::Ok) {
        Close(s);
        Note(line + "; no new store could be made (" + freshWhy + "); settings last only for this run");
        return;
    }
    _db = s.db, _write = s.write;
    _mode = Mode::Writable;
    // Everything this run has goes into the new store at the next flush.
    _dirty.clear();
    for (const auto& entry : _memory) _dirty.push_back(&entry.first);
    std::string kept;
    if (!_salvaged.empty()) kept = "; kept the " + std::to_string(_salvaged.size()) + " values that could still be read";
    _salvaged.clear();
    Note(line + kept + (_memory.empty() ? "; starting from the defaults" : "; carrying on with this run's values"));
}

int StoredSettings::Read(const std::string& key, int defaultValue) const {
    // Every stored row is mirrored at open and every write goes through the
    // mirror, so a read never touches the disk.
    auto it = _memory.find(key);
    return it == _memory.end() ? defaultValue : it->second;
}

void StoredSettings::Write(const std::string& key, int value) {
    auto it = _memory.insert_or_assign(key, value).first;
    _writtenSinceFailure = true;
    // Unsaved until a flush stores it (never, without a writable store).
    const std::string* k = &it->first;
    if (std::find(_dirty.begin(), _dirty.end(), k) == _dirty.end()) _dirty.push_back(k);
}

bool StoredSettings::Commit(int waitMs) {
    if (_dirty.empty()) return true;
    if (_db == nullptr) {
        // Tried again when there is something new to save, and at the end.
        if (!_retryOpen || (!_writtenSinceFailure && waitMs == kFrameWaitMs)) return false;
        _writtenSinceFailure = false;
        if (!Reopen()) return false;
    }
    // A full disk or a failing write is tried again once there is something new to save.
    if (_trouble == Trouble::Failing && !_writtenSinceFailure && waitMs == kFrameWaitMs) return false;
    sqlite3_busy_timeout(_db, waitMs);
    int rc = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (auto it = _dirty.begin(); rc == SQLITE_OK && it != _dirty.end(); ++it) {
        if (!Step(_write, **it, _memory.find(**it)->second, rc)) break;
        rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = Reason(_db, rc);
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        Failed(rc, why);
        return _dirty.empty();
    }
    _dirty.clear();
    if (_trouble != Trouble::None) {
        _trouble = Trouble::None;
        Note("settings: saving to " + _path + " again");
    }
    return true;
}

// The writes stay pending (and in memory) unless the store is damaged, which
// is moved aside, the new store receiving every value of this run.
void StoredSettings::Failed(int rc, const std::string& why) {
    _writtenSinceFailure = false;
    switch (Classify(rc)) {
        case Found::Damaged:
            _trouble = Trouble::None;
            MoveAside(why);  // the new store gets everything at the next flush
            return;
        case Found::Busy:
            if (_trouble == Trouble::None)
                Note("settings: " + _path + " is busy (" + why + "); " + std::to_string(_dirty.size()) +
                     " values kept in memory until it is free");
            if (_trouble != Trouble::Failing) _trouble = Trouble::Busy;
            _writtenSinceFailure = true;  // busy: simply try again at the next flush
            return;
        case Found::Ok:
        case Found::Unavailable:
            if (_trouble != Trouble::Failing)
                Note("settings: cannot save to " + _path + " (" + why +
                     "); the values are kept in memory and saved when it works again");
            _trouble = Trouble::Failing;
            return;
    }
}
