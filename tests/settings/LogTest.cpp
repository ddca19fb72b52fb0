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
    EXPECT_FALSE(c.Contains("Update"));
}

TEST(StderrLogSink, PrefixesEachLine) {
    StderrLogSink sink;
    testing::internal::CaptureStderr();
    sink.Write("DoneAnim");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[swaystack] DoneAnim\n");
}

TEST(FileLogSink, AppendsOneLinePerWriteAcrossOpenings) {
    fs::path file = fs::path(testing::TempDir()) / ("swaystack-log-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    {
        FileLogSink sink(file.string());
        ASSERT_TRUE(sink.IsOpen());
        sink.Write("first");
        // Flushed per line: readable before the sink closes.
        std::ifstream in(file);
        std::string got((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(got, "first\n");
    }
    {
        FileLogSink sink(file.string());
        sink.Write("second");
    }
    std::ifstream in(file);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "first\nsecond\n");
    fs::remove(file);
}

TEST(FileLogSink, UnopenablePathIsHarmless) {
    FileLogSink sink("/nonexistent-dir-for-swaystack/device.log");
    EXPECT_FALSE(sink.IsOpen());
    sink.Write("ignored");
}
