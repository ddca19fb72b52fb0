#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

void DeviceLog::Write(std::string_view line) {
    for (ILogSink* sink : _sinks) sink->Write(line);
}

void DeviceLog::Flush() {
    for (ILogSink* sink : _sinks) sink->Flush();
}

void DeviceLog::AddSink(ILogSink* sink) {
    if (sink == nullptr || std::find(_sinks.begin(), _sinks.end(), sink) != _sinks.end()) return;
    _sinks.push_back(sink);
}

void DeviceLog::RemoveSink(ILogSink* sink) {
    std::erase(_sinks, sink);
}

void StderrLogSink::Write(std::string_view line) {
    std::fprintf(stderr, "[swaystack] %.*s\n", static_cast<int>(line.size()), line.data());
}

FileLogSink::FileLogSink(const std::string& path, long maxBytes)
    : _path(path), _previous(path + ".1"), _maxBytes(maxBytes > 0 ? maxBytes : kDefaultMaxBytes) {
    _buffer.reserve(kBufferBytes);
    Open(false);
}

FileLogSink::~FileLogSink() {
    Flush();
    if (_fd >= 0) ::close(_fd);
}

// Close-on-exec, so that a child process never inherits the log.
void FileLogSink::Open(bool truncate) {
    _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0),
                 0644);
    _size = _onDisk = 0;
    struct stat st {};
    if (_fd >= 0 && ::fstat(_fd, &st) == 0) _size = _onDisk = static_cast<long>(st.st_size);
}

void FileLogSink::Write(std::string_view line) {
    if (_fd < 0) return;
    const long bytes = static_cast<long>(line.size()) + 1;
    // A file holding anything rotates before it passes the limit; a single line
    // longer than the limit still goes into a file of its own.
    if (_size > 0 && _size + bytes > _maxBytes) Rotate();
    if (_fd < 0) return;
    // More than a frame's worth, or lines already missing: hand the buffer
    // over now, so that no line is written out of its order.
    const bool full = _buffer.size() + line.size() + 1 > kBufferBytes;
    if (full || _dropped > 0) {
        Flush();
        if (_dropped > 0 || (full && !_buffer.empty())) {
            ++_dropped;
            return;
        }
        // A line longer than the whole buffer is written by itself.
        if (line.size() + 1 > kBufferBytes) {
            std::string whole(line);
            whole += '\n';
            if (Put(whole.data(), whole.size())) _size += bytes;
            else ++_dropped;
            return;
        }
    }
    _buffer.append(line);
    _buffer += '\n';
    _size += bytes;
}

bool FileLogSink::Put(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(_fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            _error = n < 0 ? errno : ENOSPC;
            // What the device took of a line is cut off again, so that the
            // next line never runs on from a half one.
            if (done > 0 && ::ftruncate(_fd, _onDisk) != 0) _onDisk += static_cast<long>(done);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    _onDisk += static_cast<long>(size);
    return true;
}

void FileLogSink::Flush() {
    if (_fd < 0) return;
    if (!_buffer.empty()) {
        if (!Put(_buffer.data(), _buffer.size())) return;  // kept for the next flush
        _buffer.clear();
    }
    if (_dropped > 0) {
        const std::string note = "device.log: " + std::to_string(_dropped) + " lines are missing here (" +
                                 std::strerror(_error) + ")\n";
        if (!Put(note.data(), note.size())) return;
        _size = _onDisk;
        _dropped = 0;
    }
}

void FileLogSink::Rotate() {
    // What is buffered belongs to the file that is full.
    Flush();
    ::close(_fd);
    // rename replaces the older previous file in one step. If it fails (the
    // directory went read-only, say) the log goes on in the same file rather
    // than losing lines, and tries again once another maxBytes are written.
    const bool moved = std::rename(_path.c_str(), _previous.c_str()) == 0;
    Open(moved);
    // Lines still waiting (a flush that failed) go to the new file.
    _size = static_cast<long>(_buffer.size());
}

int CaptureLogSink::Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
