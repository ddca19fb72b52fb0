/*
 * Registers a copy of SQLite's default VFS whose open call wraps each file in a Shim, so later
 * calls on that file arrive here first. Most of them go straight on to the base VFS's own file,
 * which lies in the same memory block right behind the Shim. Writes and shared-memory mapping
 * first look at the fault set on the owning FaultyVfs, which Open stored in the Shim. The
 * functions that need the owner's private fields sit in FaultyVfsAccess, its friend.
 */
#include "FaultyVfs.h"

#include <cstring>

namespace {

// Our file: the methods pointer SQLite sees, then the base VFS's own file.
struct Shim {
    // Must stay the first member: SQLite knows only a sqlite3_file pointer, and S() turns that
    // same address back into a Shim.
    sqlite3_file base;  // pMethods points at kMethods
    FaultyVfs* owner;
    // The base file starts directly after the Shim, in the extra room that szOsFile asks SQLite to
    // allocate.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

Shim* S(sqlite3_file* f) { return reinterpret_cast<Shim*>(f); }

// A base file without methods was never opened, so there is nothing to close.
int Close(sqlite3_file* f) {
    sqlite3_file* r = S(f)->real();
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return S(f)->real()->pMethods->xRead(S(f)->real(), p, n, o); }
// Only declared here, like ShmMap below: kMethods needs the address now, while the body needs
// FaultyVfsAccess, which in turn needs kMethods.
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o);
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return S(f)->real()->pMethods->xTruncate(S(f)->real(), n); }
int Sync(sqlite3_file* f, int flags) { return S(f)->real()->pMethods->xSync(S(f)->real(), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* n) { return S(f)->real()->pMethods->xFileSize(S(f)->real(), n); }
int Lock(sqlite3_file* f, int l) { return S(f)->real()->pMethods->xLock(S(f)->real(), l); }
int Unlock(sqlite3_file* f, int l) { return S(f)->real()->pMethods->xUnlock(S(f)->real(), l); }
int CheckReserved(sqlite3_file* f, int* out) { return S(f)->real()->pMethods->xCheckReservedLock(S(f)->real(), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return S(f)->real()->pMethods->xFileControl(S(f)->real(), op, arg); }
int SectorSize(sqlite3_file* f) { return S(f)->real()->pMethods->xSectorSize(S(f)->real()); }
int DeviceCharacteristics(sqlite3_file* f) {
    return S(f)->real()->pMethods->xDeviceCharacteristics(S(f)->real());
}
int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p);
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return S(f)->real()->pMethods->xShmLock(S(f)->real(), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { S(f)->real()->pMethods->xShmBarrier(S(f)->real()); }
int ShmUnmap(sqlite3_file* f, int del) { return S(f)->real()->pMethods->xShmUnmap(S(f)->real(), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return S(f)->real()->pMethods->xFetch(S(f)->real(), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return S(f)->real()->pMethods->xUnfetch(S(f)->real(), o, p); }

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the shared-memory and fetch methods are present, so the base's files must have them
// too.
const sqlite3_io_methods kMethods = {
    3,        Close,       Read,   Write,    Truncate,   Sync,    FileSize,   Lock,   Unlock, CheckReserved,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

}  // namespace

// Kept out of the unnamed namespace because the friend declaration in the header names a global
// struct; one in there would be a different type without access.
struct FaultyVfsAccess {
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* owner = static_cast<FaultyVfs*>(vfs->pAppData);
        Shim* shim = S(f);
        // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
        // base open has succeeded.
        shim->base.pMethods = nullptr;
        shim->owner = owner;
        int rc = owner->_base->xOpen(owner->_base, name, shim->real(), flags, outFlags);
        if (rc == SQLITE_OK) shim->base.pMethods = &kMethods;
        return rc;
    }
    // The fault is read at each write, so Set also affects files that are already open. A failing
    // write returns before the base is called and leaves the file untouched.
    static int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        FaultyVfs* owner = S(f)->owner;
        switch (owner->_fault) {
            case FaultyVfs::Fault::None:
                break;
            case FaultyVfs::Fault::Full:
                ++owner->_failedWrites;
                return SQLITE_FULL;
            case FaultyVfs::Fault::IoError:
                ++owner->_failedWrites;
                return SQLITE_IOERR_WRITE;
            case FaultyVfs::Fault::FullAtOpen:
                ++owner->_failedWrites;
                return SQLITE_FULL;
            case FaultyVfs::Fault::CorruptOnce:
                ++owner->_failedWrites;
                // Clears itself before failing, so the next write goes through and Current()
                // reports None.
                owner->_fault = FaultyVfs::Fault::None;
                return SQLITE_CORRUPT;
        }
        return S(f)->real()->pMethods->xWrite(S(f)->real(), p, n, o);
    }
    // A refusal here does not count in _failedWrites.
    static int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
        // What the system says when a full tmpfs cannot grow the index file.
        if (S(f)->owner->_fault == FaultyVfs::Fault::FullAtOpen) return SQLITE_IOERR_SHMSIZE;
        return S(f)->real()->pMethods->xShmMap(S(f)->real(), pg, sz, extend, p);
    }
};

namespace {
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) { return FaultyVfsAccess::Write(f, p, n, o); }
int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return FaultyVfsAccess::ShmMap(f, pg, sz, extend, p);
}
}  // namespace

FaultyVfs::FaultyVfs() {
    // Must come before the registration below, after which the default would be this VFS itself.
    _base = sqlite3_vfs_find(nullptr);
    _vfs = *_base;
    _vfs.pNext = nullptr;
    _vfs.zName = "swaystack-faulty";
    _vfs.pAppData = this;
    // SQLite allocates this many bytes per open file: the Shim, then whatever the base needs for
    // its own.
    _vfs.szOsFile = static_cast<int>(sizeof(Shim)) + _base->szOsFile;
    _vfs.xOpen = FaultyVfsAccess::Open;
    // The 1 makes it the default. SQLite keeps this pointer, so the object must not move while
    // registered.
    sqlite3_vfs_register(&_vfs, 1);
}

// Files opened through this VFS must be closed by now, since each Shim points back at this object.
FaultyVfs::~FaultyVfs() { sqlite3_vfs_unregister(&_vfs); }
