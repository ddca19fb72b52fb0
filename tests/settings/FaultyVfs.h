// A SQLite VFS for tests that passes everything to the system's default VFS
// but can make writes fail as a full disk (SQLITE_FULL) or a failing device
// (SQLITE_IOERR_WRITE) does, or a disk already full when the store is opened
// (no room for the shared-memory index of its write-ahead log either), or a
// store found damaged at one write (SQLITE_CORRUPT, once). Installed as the default VFS while it lives, so
// the code under test opens its files through it unchanged.
#pragma once

#include <sqlite3.h>

class FaultyVfs {
public:
    enum class Fault { None, Full, IoError, FullAtOpen, CorruptOnce };

    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    void Set(Fault fault) { _fault = fault; }
    Fault Current() const { return _fault; }
    int FailedWrites() const { return _failedWrites; }

private:
    friend struct FaultyVfsAccess;
    sqlite3_vfs _vfs{};
    sqlite3_vfs* _base = nullptr;
    Fault _fault = Fault::None;
    int _failedWrites = 0;
};
