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

// Appends lines to a file; opened once, flushed per line.
class FileLogSink : public ILogSink {
public:
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void Write(std::string_view line) override;
    bool IsOpen() const { return _file != nullptr; }

private:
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
