#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

void DeviceLog::Write(std::string_view line) {
    for (ILogSink* sink : _sinks) sink->Write(line);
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

FileLogSink::FileLogSink(const std::string& path) {
    // Close-on-exec, so that a child process never inherits the log.
    _file = std::fopen(path.c_str(), "ae");
}

FileLogSink::~FileLogSink() {
    if (_file != nullptr) std::fclose(_file);
}

void FileLogSink::Write(std::string_view line) {
    if (_file == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), _file);
    std::fputc('\n', _file);
    // Flushed per line so that the last lines before a crash are on disk.
    std::fflush(_file);
}

int CaptureLogSink::Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
