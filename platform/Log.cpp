#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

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
    // Close-on-exec, so that a child process never inherits the log.
    _file = std::fopen(_path.c_str(), "ae");
    if (_file == nullptr) return;
    // Lines wait in this buffer until the frame's flush; a frame's lines fit.
    std::setvbuf(_file, nullptr, _IOFBF, 64 * 1024);
    if (std::fseek(_file, 0, SEEK_END) == 0) _size = std::max(0L, std::ftell(_file));
}

FileLogSink::~FileLogSink() {
    if (_file != nullptr) std::fclose(_file);
}

void FileLogSink::Write(std::string_view line) {
    if (_file == nullptr) return;
    const long bytes = static_cast<long>(line.size()) + 1;
    // A file holding anything rotates before it passes the limit; a single line
    // longer than the limit still goes into a file of its own.
    if (_size > 0 && _size + bytes > _maxBytes) Rotate();
    if (_file == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), _file);
    std::fputc('\n', _file);
    _size += bytes;
}

void FileLogSink::Flush() {
    if (_file != nullptr) std::fflush(_file);
}

void FileLogSink::Rotate() {
    std::fclose(_file);
    // rename replaces the older previous file in one step. If it fails (the
    // directory went read-only, say) the log goes on in the same file rather
    // than losing lines, and tries again once another maxBytes are written.
    const bool moved = std::rename(_path.c_str(), _previous.c_str()) == 0;
    _file = std::fopen(_path.c_str(), moved ? "we" : "ae");
    if (_file != nullptr) std::setvbuf(_file, nullptr, _IOFBF, 64 * 1024);
    _size = 0;
}

int CaptureLogSink::Count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
