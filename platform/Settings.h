// StoredSettings: the persistent integer key-value store, on SQLite (WAL
// journal, synchronous=NORMAL, one table).
//
// Reads come from memory. A write changes the value in memory at once and
// reaches the file at the next Flush (the engine flushes once a frame), all of
// a frame's writes in one transaction. A flush that returned true survives a
// crash or kill of the process; a power loss can undo the last flushes since
// the journal was last synced (at a checkpoint), never damage the file.
//
// What goes wrong with the store never stops play and never loses what it holds:
//  - not a database, corrupt (SQLite says so, or its integrity check fails) or
//    not ours (no settings table of our shape): moved aside (kept, never
//    deleted), a fresh store carries on with every value that could still be
//    read from it and this run's values;
//  - busy (another program is writing): a flush waits at most kFrameWaitMs and
//    keeps its writes pending; a later flush saves them;
//  - locked at start-up past kOpenWaitMs: nothing is read or written, the run
//    plays from the defaults, so the stored progress stays as it is;
//  - read-only file or directory, or no room to open it for writing: its values
//    are read and played, and opening it for writing is tried again at the
//    next flush after a later write (and at the end); until then new values
//    wait in memory;
//  - a symbolic link (the store or one of its journal files): never opened,
//    since SQLite would make its journal beside the link's target, outside
//    the data directory; settings last only for this run;
//  - full disk or a failing write: the values stay in memory and pending, and
//    are tried again at the next flush after a later write.
// Each of these is one line in the log (and one more when saving works again).
// The browser build keeps the same promises in the page's storage, written at
// each Write (web/BrowserSettings.cpp).
#pragma once

#include <map>
#include <string>
#include <vector>

class DeviceLog;
struct sqlite3;
struct sqlite3_stmt;

class StoredSettings {
public:
    // The longest a frame's flush waits for a store that another program is writing.
    static constexpr int kFrameWaitMs = 2;
    // Start-up and the last flush at the end may wait longer.
    static constexpr int kOpenWaitMs = 1000;
    static constexpr int kCloseWaitMs = 1000;

    enum class Mode {
        Writable,    // the store is open for writing
        ReadOnly,    // its values were read; new ones last for this run
        Locked,      // another program held it at start-up; nothing read or written
        MemoryOnly,  // no store (empty path, or none can be made)
    };

    // path: the SQLite file; an empty path keeps the values in memory only.
    explicit StoredSettings(const std::string& path, DeviceLog* log = nullptr);
    // Flushes what is pending (waiting at most kCloseWaitMs).
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    int Read(const std::string& key, int defaultValue) const;
    // In memory at once; stored at the next Flush.
    void Write(const std::string& key, int value);
    // Every value, by key (what a replay starts from).
    const std::map<std::string, int>& All() const { return _memory; }
    const std::string& Path() const { return _path; }

#ifdef __EMSCRIPTEN__
    // The page's storage takes each value at Write: nothing waits for a flush.
    bool Flush() { return _persistent; }
    int PendingWrites() const { return 0; }
    Mode CurrentMode() const { return _persistent ? Mode::Writable : Mode::MemoryOnly; }
    bool IsPersistent() const { return _persistent; }

private:
    bool Open();
    void MoveAside(const std::string& why);
    std::string _path;
    DeviceLog* _log;
    bool _persistent = false;
    std::map<std::string, int> _memory;  // mirror; the only copy when not persistent
};
#else
    // Stores every pending write in one transaction. True when every value
    // written has reached the store; false while some are only in memory.
    bool Flush() { return Commit(kFrameWaitMs); }
    int PendingWrites() const { return static_cast<int>(_dirty.size()); }
    Mode CurrentMode() const { return _mode; }
    bool IsPersistent() const { return _db != nullptr; }

private:
    enum class Trouble { None, Busy, Failing };

    void Open();
    bool OpenReadOnly(const std::string& why);
    bool Reopen();
    void MoveAside(const std::string& why);
    bool Commit(int waitMs);
    void Failed(int rc, const std::string& why);
    void Note(const std::string& line);

    std::string _path;
    DeviceLog* _log;
    Mode _mode = Mode::MemoryOnly;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _write = nullptr;
    std::map<std::string, int> _memory;  // every value; the only copy of those not yet stored
    // Keys (in _memory, whose nodes never move) written since the last commit:
    // reserved, so that a write in a fixed step allocates nothing.
    std::vector<const std::string*> _dirty;
    Trouble _trouble = Trouble::None;
    bool _writtenSinceFailure = true;
    // The store could not be opened for writing at start-up, but was read (or
    // is not there): opening it is tried again.
    bool _retryOpen = false;
    // What could still be read from a damaged store, for the line that says so.
    std::map<std::string, int> _salvaged;
};
#endif

// The user's data directory: $XDG_DATA_HOME/swaystack, else ~/.local/share/swaystack.
std::string DefaultDataDirectory();
// Creates the directory and its parents; false if that fails.
bool EnsureDirectory(const std::string& path);
