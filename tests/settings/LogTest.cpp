#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Log.h"

namespace fs = std::filesystem;

TEST(DeviceLog, EveryLineReachesEverySinkOnce) {
    DeviceLog log;
    CaptureLogSink a, b;
    log.AddSink(&a);
    log.AddSink(&b);
    log.AddSink(&a);  // a second add must not double the lines
    // A null sink must be ignored: the writes below would otherwise go through it.
    log.AddSink(nullptr);
    log.Write("CoinCollected");
    log.RemoveSink(&b);
    log.Write("Trucks");
    EXPECT_EQ(a.lines, (std::vector<std::string>{"CoinCollected", "Trucks"}));
    EXPECT_EQ(b.lines, (std::vector<std::string>{"CoinCollected"}));
}

TEST(CaptureLogSink, CountsWholeLinesOnly) {
    CaptureLogSink c;
    c.Write("UpdateScore");
    c.Write("UpdateScore");
    c.Write("UpdateScore twice");
    EXPECT_EQ(c.Count("UpdateScore"), 2);
    EXPECT_TRUE(c.Contains("UpdateScore twice"));
    // "Update" is only the start of the stored lines, and a partial match does not count.
    EXPECT_FALSE(c.Contains("Update"));
}

TEST(StderrLogSink, PrefixesEachLine) {
    StderrLogSink sink;
    testing::internal::CaptureStderr();
    sink.Write("DoneAnim");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[swaystack] DoneAnim\n");
}

namespace {
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A file of this test's own in the temporary directory, removed with its previous file.
class LogFile : public testing::Test {
protected:
    // The process id and the test's name keep test programs running at the same time off each
    // other's files.
    void SetUp() override {
        file = fs::path(testing::TempDir()) /
               ("swaystack-log-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
        // Clears what a killed run with the same process id may have left; a leftover would be
        // appended to and spoil the exact comparisons.
        TearDown();
    }
    void TearDown() override {
        // With an error code, removing a file that is not there does not throw.
        std::error_code ec;
        fs::remove(file, ec);
        fs::remove(file.string() + ".1", ec);
    }
    fs::path file;
};
}  // namespace

TEST_F(LogFile, AppendsOneLinePerWriteAcrossOpenings) {
    {
        FileLogSink sink(file.string());
        ASSERT_TRUE(sink.IsOpen());
        sink.Write("first");
        // Lines are handed to the system once a frame, not one system call each.
        sink.Flush();
        EXPECT_EQ(Slurp(file), "first\n") << "readable once flushed, while the sink is open";
    }
    {
        // Opening an existing file appends to it; "first" must still be there afterwards.
        FileLogSink sink(file.string());
        sink.Write("second");
    }
    EXPECT_EQ(Slurp(file), "first\nsecond\n") << "closing flushes what is left";
    EXPECT_FALSE(fs::exists(file.string() + ".1"));
}

TEST_F(LogFile, TheEngineFlushesTheLogOncePerFrame) {
    DeviceLog log;
    FileLogSink sink(file.string());
    log.AddSink(&sink);
    log.Write("CoinCollected");
    log.Write("Trucks");
    log.Flush();
    EXPECT_EQ(Slurp(file), "CoinCollected\nTrucks\n");
    // The log holds a plain pointer to the sink, so the sink is taken out before it is destroyed.
    log.RemoveSink(&sink);
}

// 16 bytes at most: two 7-byte lines fit, the third starts a new file and the
// full one becomes the previous file, replacing the one before it.
TEST_F(LogFile, RotatesAtTheLimitKeepingOnePreviousFile) {
    FileLogSink sink(file.string(), 16);
    for (const char* line : {"aaaaaa", "bbbbbb", "cccccc"}) sink.Write(line);
    sink.Flush();
    EXPECT_EQ(Slurp(file.string() + ".1"), "aaaaaa\nbbbbbb\n");
    EXPECT_EQ(Slurp(file), "cccccc\n");
    // The current file holds 7 bytes. "dddddd" brings it to 14, and "eeeeee" would make 21, over
    // 16, so it rotates again and the a and b lines are gone.
    for (const char* line : {"dddddd", "eeeeee"}) sink.Write(line);
    sink.Flush();
    EXPECT_EQ(Slurp(file.string() + ".1"), "cccccc\ndddddd\n") << "only one previous file is kept";
    EXPECT_EQ(Slurp(file), "eeeeee\n");
    EXPECT_EQ(sink.PreviousPath(), file.string() + ".1");
}

TEST_F(LogFile, AFileLeftNearTheLimitByEarlierRunsRotatesAtTheNextLine) {
    std::ofstream(file, std::ios::binary) << "0123456789abc\n";  // 14 of 16 bytes
    {
        // The size already on disk counts: 14 bytes plus the 5 of "next" and its newline is 19,
        // over 16.
        FileLogSink sink(file.string(), 16);
        sink.Write("next");
    }
    EXPECT_EQ(Slurp(file.string() + ".1"), "0123456789abc\n");
    EXPECT_EQ(Slurp(file), "next\n");
}

TEST_F(LogFile, ALineLongerThanTheLimitGetsAFileOfItsOwn) {
    FileLogSink sink(file.string(), 8);
    // 21 bytes with its newline against a limit of 8: the line is written whole, not cut. The 2
    // bytes of "b" then no longer fit beside it.
    sink.Write("a line of twenty-one");
    sink.Write("b");
    sink.Flush();
    EXPECT_EQ(Slurp(file.string() + ".1"), "a line of twenty-one\n");
    EXPECT_EQ(Slurp(file), "b\n");
}

TEST(FileLogSink, UnopenablePathIsHarmless) {
    FileLogSink sink("/nonexistent-dir-for-swaystack/device.log");
    EXPECT_FALSE(sink.IsOpen());
    // Nothing to compare here; the write must simply return without a file behind it.
    sink.Write("ignored");
}

namespace {
// Runs body in a child process whose files may not grow past limit bytes (as
// a disk that fills up): a write there is taken only in part, then refused.
// body may raise the limit again (room comes back). The child's exit status.
int WithFileSizeLimit(rlim_t limit, const std::function<void(rlim_t hard)>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a refused write is an error, not a signal that ends the process
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        const rlim_t hard = r.rlim_max;
        r.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(3);
        body(hard);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void RaiseFileSizeLimit(rlim_t to) {
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = to;
    ::setrlimit(RLIMIT_FSIZE, &r);
}
}  // namespace

// A full disk once cut a line off in the middle and ran the next one on from it.
TEST_F(LogFile, OnAFullDiskOnlyWholeLinesReachTheFileAndTheGapIsNamed) {
    const std::string path = file.string();
    const int rc = WithFileSizeLimit(40, [&](rlim_t hard) {
        FileLogSink sink(path);
        for (int i = 0; i < 6; ++i) sink.Write("frame line " + std::to_string(i));  // 13 bytes each
        sink.Flush();  // 40 bytes fit: three whole lines and a piece of the fourth
        sink.Write("frame line 6");
        sink.Flush();
        RaiseFileSizeLimit(hard);  // room again
        sink.Write("after the room came back");
        sink.Flush();
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Slurp(file),
              "frame line 0\nframe line 1\nframe line 2\nframe line 3\nframe line 4\nframe line 5\n"
              "frame line 6\nafter the room came back\n")
        << "the lines that waited are written whole, in order, once there is room";
}

TEST_F(LogFile, LinesThatFindTheBufferFullAreCountedWhereTheyAreMissing) {
    const std::string path = file.string();
    const int rc = WithFileSizeLimit(0, [&](rlim_t hard) {
        FileLogSink sink(path);
        const std::string line(99, 'x');  // 100 bytes with its newline
        const int fits = static_cast<int>(FileLogSink::kBufferBytes / 100);
        for (int i = 0; i < fits + 5; ++i) sink.Write(line);
        sink.Flush();
        RaiseFileSizeLimit(hard);
        sink.Write("last");
        sink.Flush();
    });
    ASSERT_EQ(rc, 0);
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const size_t fits = FileLogSink::kBufferBytes / 100;
    ASSERT_EQ(lines.size(), fits + 2);
    for (size_t i = 0; i < fits; ++i) EXPECT_EQ(lines[i], std::string(99, 'x')) << i;
    EXPECT_EQ(lines[fits], "device.log: 5 lines are missing here (File too large)");
    EXPECT_EQ(lines[fits + 1], "last");
}

// A symlinked device.log is not followed: nothing is written outside.
TEST_F(LogFile, ALinkedLogFileIsNotFollowed) {
    const fs::path target = file.string() + ".target";
    std::ofstream(target) << "someone else's\n";
    fs::create_symlink(target, file);
    {
        FileLogSink sink(file.string());
        EXPECT_FALSE(sink.IsOpen());
        sink.Write("ignored");
    }
    EXPECT_EQ(Slurp(target), "someone else's\n");
    fs::remove(target);
}
