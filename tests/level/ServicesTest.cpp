// The analytics SDK kept on the device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "level/LevelFixture.h"
#include "platform/services/FileAnalytics.h"

namespace {

// The process id keeps runs going on at the same time apart, and leftovers under the same name are
// removed. The directory itself is not created, so a test that needs it beforehand must make it.
std::filesystem::path FreshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("swaystack_level_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// Each line must be a complete JSON value by itself, since parse throws on anything else, a blank
// line included. A file that cannot be opened gives an empty list.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(FileAnalyticsTest, AppendsOneJsonLinePerLevelStart) {
    auto dir = FreshDir("append");
    CaptureLogSink sink;
    DeviceLog log;
    log.AddSink(&sink);
    FileAnalytics analytics(dir.string(), &log);
    analytics.GameStarted("1");
    analytics.GameStarted("12");
    FileAnalytics again(dir.string(), &log);  // a later launch appends
    again.GameStarted("13");
    // Three lines, with the first two intact, show that the second object did not truncate the
    // file it found.
    auto lines = ReadLines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "GameStarted");
    EXPECT_EQ(lines[0]["level"], "1");
    EXPECT_EQ(lines[1]["level"], "12");
    EXPECT_EQ(lines[2]["level"], "13");
    EXPECT_TRUE(sink.lines.empty());
    std::filesystem::remove_all(dir);
}

TEST(FileAnalyticsTest, AnUnwritablePlaceLosesOnlyTheReportWithOneLogLine) {
    auto dir = FreshDir("blocked");
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the analytics object meets it.
    std::ofstream(dir / "file") << "x";
    CaptureLogSink sink;
    DeviceLog log;
    log.AddSink(&sink);
    FileAnalytics analytics((dir / "file").string(), &log);  // a file where the directory should be
    analytics.GameStarted("1");
    analytics.GameStarted("2");
    // Two reports failed but only one line was logged, so repeated failures do not flood the log.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_NE(sink.lines[0].find("analytics: cannot write"), std::string::npos);
    // The file in the way must keep its content.
    std::ifstream kept(dir / "file");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "x");
    std::filesystem::remove_all(dir);
}

class AnalyticsStartUpTest : public LevelFixture {};

// Two loads give two entries. Running several frames after each load would expose a report
// repeated per frame.
TEST_F(AnalyticsStartUpTest, EveryLevelStartIsReportedOnce) {
    engine.RegisterScene("SampleScene", [this](Engine&) { BuildLevel(); });
    engine.LoadSceneNow("SampleScene");
    Frames(3);
    engine.LoadScene("SampleScene");
    Frames(3);
    EXPECT_EQ(analytics.gameStarted, (std::vector<std::string>{"1", "1"}));
}

}  // namespace
