// The device log: every line goes to each sink (stderr, a file in the data
// directory, a capture in tests).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Services.h"

class DeviceLog {
public:
    void Write(std::string_view line);
    // Flushes every sink; the engine calls it at the end of each frame.
    void Flush();
    void AddSink(ILogSink* sink);
    void RemoveSink(ILogSink* sink);

private:
    std::vector<ILogSink*> _sinks;
};

// Writes to stderr, prefixed so that game lines stand out from tool output.
class StderrLogSink : public ILogSink {
public:
    void Write(std::string_view line) override;
};

// Appends lines to a file, buffered and handed to the system on Flush (once a
// frame), so a line costs no system call; a kill loses at most the lines of the
// frame in progress. When a line would take the file past maxBytes, the file
// becomes path + ".1" (replacing the previous one) and a new file is started,
// so the log never holds more than about twice maxBytes on the device.
//
// Only whole lines reach the file. A write the device takes only in part (a
// full disk) is cut back to the last whole line, and the lines wait in the
// buffer for the next flush; lines that do not fit while it is full are
// dropped, and a line where they are missing says how many. A symbolic link
// in place of the file is not followed (nothing is written outside the
// data directory).
class FileLogSink : public ILogSink {
public:
    static constexpr long kDefaultMaxBytes = 1 << 20;
    // Lines waiting for the flush; a frame's lines fit.
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    explicit FileLogSink(const std::string& path, long maxBytes = kDefaultMaxBytes);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    void Write(std::string_view line) override;
    void Flush() override;
    bool IsOpen() const { return _fd >= 0; }
    const std::string& PreviousPath() const { return _previous; }

private:
    void Open(bool truncate);
    void Rotate();
    // Hands bytes to the system; true when all of them were taken. A part
    // taken is cut off again so the file ends with a whole line.
    bool Put(const char* data, std::size_t size);

    std::string _path;
    std::string _previous;  // _path + ".1", built once
    long _maxBytes;
    long _size = 0;     // bytes in the current file, written or buffered
    long _onDisk = 0;   // bytes of whole lines in the current file
    int _fd = -1;
    std::string _buffer;  // reserved to kBufferBytes
    long _dropped = 0;    // lines that found the buffer full
    int _error = 0;       // why the last flush failed
};

// Keeps every line in memory, for tests.
class CaptureLogSink : public ILogSink {
public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    int Count(std::string_view line) const;
    bool Contains(std::string_view line) const { return Count(line) > 0; }
    std::vector<std::string> lines;
};
