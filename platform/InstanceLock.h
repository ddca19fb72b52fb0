// One game per data directory: advisory locks (flock) on the directory and on
// DIR/instance.lock, taken before the store is opened and held while this object lives. The
// system drops it when the process ends, however it ends, so a killed game
// never leaves a stale lock behind.
#pragma once

#include <string>

class InstanceLock {
public:
    explicit InstanceLock(const std::string& directory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool IsHeld() const { return _dirFd >= 0; }
    // Another process holds the lock: the directory is in use.
    bool HeldByAnother() const { return _heldByAnother; }
    // Why the lock is not held, for a message: "held by process 1234", or the
    // system's reason when the lock file cannot be made (a read-only
    // directory, where no store can be written either).
    const std::string& Problem() const { return _problem; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
    std::string _problem;
    int _fd = -1;     // instance.lock, when it can be opened
    int _dirFd = -1;  // the directory
    bool _heldByAnother = false;
};
