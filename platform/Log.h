// The device log: every line goes to each sink (stderr, a file in the data
// directory, a capture in tests).
#pragma once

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
class FileLogSink : public ILogSink {
public:
    static constexpr long kDefaultMaxBytes = 1 << 20;

    explicit FileLogSink(const std::string& path, long maxBytes = kDefaultMaxBytes);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    void Write(std::string_view line) override;
    void Flush() override;
    bool IsOpen() const { return _file != nullptr; }
    const std::string& PreviousPath() const { return _previous; }

private:
    void Rotate();

    std::string _path;
    std::string _previous;  // _path + ".1", built once
    long _maxBytes;
    long _size = 0;  // bytes in the current file, written or buffered
    std::FILE* _file = nullptr;
};

// Keeps every line in memory, for tests.
class CaptureLogSink : public ILogSink {
public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    int Count(std::string_view line) const;
    bool Contains(std::string_view line) const { return Count(line) > 0; }
    std::vector<std::string> lines;
};
