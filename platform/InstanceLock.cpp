/*
 * Opens the lock file, creating it if needed, and asks for an exclusive flock without waiting. On
 * success the descriptor is kept and the process id written into the file; on failure a reason is
 * stored and no descriptor is kept. The destructor closes a kept descriptor.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

InstanceLock::InstanceLock(const std::string& directory) : _path(directory + "/instance.lock") {
    int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        _problem = std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because later calls may overwrite errno.
        const int err = errno;
        _heldByAnother = err == EWOULDBLOCK;
        if (_heldByAnother) {
            // The holder wrote its process id into the file.
            char buf[32] = {};
            ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            int pid = n > 0 ? std::atoi(buf) : 0;
            _problem = pid > 0 ? "held by process " + std::to_string(pid) : "held by another process";
        } else {
            _problem = std::strerror(err);
        }
        ::close(fd);
        return;
    }
    _fd = fd;
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id just feeds another process's message, so a failed write here leaves the lock held.
    if (::ftruncate(_fd, 0) == 0) {
        ssize_t ignored = ::pwrite(_fd, pid.data(), pid.size(), 0);
        (void)ignored;
    }
}

InstanceLock::~InstanceLock() {
    if (_fd >= 0) ::close(_fd);  // closing drops the lock
}
