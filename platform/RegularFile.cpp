/*
 * Opens the path once and makes every check on that descriptor, so the file judged is the file
 * read. The type and size tests come first and leave text untouched; then a loop appends chunks of
 * up to 64 KB until end of file. Failures after the open go through one lambda, which closes the
 * descriptor and fills error.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Exact multiples of 1048576 print as MB, so 8388608 gives "8 MB" but 1000000 gives "1000000
// bytes".
std::string Size(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, const char* what, std::string& text,
                     std::string& error) {
    const std::string prefix = path + ": cannot read the " + what + ": ";
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        const int e = errno;
        error = path + ": cannot open the " + what + ": " + std::strerror(e);
        return false;
    }
    auto fail = [&](const std::string& why) {
        ::close(fd);
        error = prefix + why;
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return fail(std::strerror(EISDIR));
        return fail(std::string("it is ") + KindOf(st.st_mode) + ", not a regular file");
    }
    const std::string tooLarge = "it is larger than the " + Size(maxBytes) + " a " + what + " may hold";
    // Checked before the reserve, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) return fail(tooLarge);
    // A regular file never blocks; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal arrived before any data did; the read is simply repeated.
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        // Tested before appending: with a cap of 10, 8 bytes held and 4 read, the sum of 12 is
        // refused.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            text.clear();
            text.shrink_to_fit();
            return fail(tooLarge);
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
