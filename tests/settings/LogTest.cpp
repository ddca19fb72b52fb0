/*
 * Checks the log from its fan-out to its files. DeviceLog passes each line to the sinks added to
 * it, and the sinks under test keep lines in memory, print them to stderr or append them to a
 * file. The file sink buffers, so the tests flush or close it before they read the file back. Its
 * size limit counts the newline of each line, and a line that would pass the limit first turns the
 * current file into the ".1" file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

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
