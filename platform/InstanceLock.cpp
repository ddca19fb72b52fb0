#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The process id a holder wrote into the lock file, or 0.
int HolderPid(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st {};
    char buf[32] = {};
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, buf, sizeof buf - 1, 0) : 0;
    ::close(fd);
    return n > 0 ? std::atoi(buf) : 0;
}

}  // namespace

// Two locks, both needed: the directory itself, which no file in it can take
// away (a symlinked or removed instance.lock once let two games run at once),
// and instance.lock, which other tools (flock(1), an older game) hold and
// where the holder leaves its process id. Neither creates anything outside the
// directory: a symlinked lock file is locked only when its target exists, and
// never written.
InstanceLock::InstanceLock(const std::string& directory) : _path(directory + "/instance.lock") {
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        _problem = std::strerror(errno);
        return;
    }
    auto busy = [&](int fd, int err) {
        ::close(fd);
        if (fd != dirFd) ::close(dirFd);
        _heldByAnother = err == EWOULDBLOCK;
        if (_heldByAnother) {
            const int pid = HolderPid(_path);
            _problem = pid > 0 ? "held by process " + std::to_string(pid) : "held by another process";
        } else {
            _problem = std::strerror(err);
        }
    };
    if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
        busy(dirFd, errno);
        return;
    }

    bool linked = false;
    int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP) {
        linked = true;
        fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) {
        // A read-only directory or a dangling link: the directory's lock alone
        // keeps a second game out.
        _dirFd = dirFd;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy(fd, errno);
        return;
    }
    _dirFd = dirFd;
    _fd = fd;
    if (linked) return;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(_fd, 0) == 0) {
        ssize_t ignored = ::pwrite(_fd, pid.data(), pid.size(), 0);
        (void)ignored;
    }
}

InstanceLock::~InstanceLock() {
    // Closing drops the locks.
    if (_fd >= 0) ::close(_fd);
    if (_dirFd >= 0) ::close(_dirFd);
}
