#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::path(testing::TempDir()) / "swaystack-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "settings.db").string();
        log.AddSink(&capture);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void WriteFile(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stores moved aside (without their WAL files).
    std::vector<fs::path> Aside() {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal"))
                found.push_back(e.path());
        }
        return found;
    }
    // Runs SQL against a file through a connection of its own.
    void RawExec(const std::string& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::optional<std::string> RawQuery(const std::string& file, const std::string& sql) {
        sqlite3* db = nullptr;
        std::optional<std::string> out;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    fs::path dir;
    std::string path;
    DeviceLog log;
    CaptureLogSink capture;
};

TEST_F(SettingsTest, ReadsDefaultUntilWrittenThenTheWrittenValue) {
    StoredSettings s(path, &log);
    ASSERT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.Read("CurrentLevel", 1), 1);
    EXPECT_EQ(s.Read("CurrentLevel", 9), 9);
    s.Write("CurrentLevel", 4);
    EXPECT_EQ(s.Read("CurrentLevel", 1), 4);
    s.Write("CurrentLevel", -2147483647 - 1);
    EXPECT_EQ(s.Read("CurrentLevel", 1), -2147483647 - 1);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 0);
    EXPECT_TRUE(capture.lines.empty());
}

TEST_F(SettingsTest, ValuesSurviveReopening) {
    {
        StoredSettings s(path, &log);
        s.Write("CoinsSaved", 12);
        s.Write("BestScore", 57);
        s.Write("CoinsSaved", 13);
    }
    StoredSettings again(path, &log);
    EXPECT_EQ(again.Read("CoinsSaved", 0), 13);
    EXPECT_EQ(again.Read("BestScore", 0), 57);
    EXPECT_EQ(again.Read("BestHeightReached", 0), 0);
    EXPECT_TRUE(capture.lines.empty());
}

// Durable on return: another connection sees the value while the store is still open.
TEST_F(SettingsTest, WriteIsCommittedWhenItReturnsInWalMode) {
    StoredSettings s(path, &log);
    s.Write("BestHeightReached", 85);
    EXPECT_EQ(RawQuery(path, "SELECT value FROM settings WHERE key = 'BestHeightReached'"), "85");
    EXPECT_EQ(RawQuery(path, "PRAGMA journal_mode"), "wal");
}

TEST_F(SettingsTest, CorruptFileIsMovedAsideWithOneLineAndPlayStartsFromDefaults) {
    const std::string garbage(4096, 'x');
    WriteFile(path, garbage);
    WriteFile(path + "-wal", "stale log of the broken file");
    {
        StoredSettings s(path, &log);
        EXPECT_TRUE(s.IsPersistent());
        EXPECT_EQ(s.Read("CurrentLevel", 1), 1);
        s.Write("CurrentLevel", 2);
    }
    ASSERT_EQ(capture.lines.size(), 1u);
    const std::string& line = capture.lines[0];
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_NE(line.find("moved it to"), std::string::npos) << line;

    auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), garbage) << "the broken store is kept, not destroyed";
    EXPECT_EQ(ReadFile(aside[0].string() + "-wal"), "stale log of the broken file");

    StoredSettings again(path, &log);
    EXPECT_EQ(again.Read("CurrentLevel", 1), 2);
    EXPECT_EQ(capture.lines.size(), 1u);
}

// A sound SQLite file that is not ours (wrong columns) is just as unusable.
TEST_F(SettingsTest, ForeignDatabaseIsMovedAside) {
    RawExec(path, "CREATE TABLE settings (name TEXT); INSERT INTO settings VALUES ('x');");
    StoredSettings s(path, &log);
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.Read("CoinsSaved", 3), 3);
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(Aside().size(), 1u);
}

TEST_F(SettingsTest, TwoCorruptionsInOneSecondKeepBothCopies) {
    WriteFile(path, "first broken store");
    { StoredSettings s(path, &log); }
    WriteFile(path, "second broken store");
    { StoredSettings s(path, &log); }
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{ReadFile(aside[0]), ReadFile(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken store", "second broken store"}));
}

TEST_F(SettingsTest, NonIntegerRowIsSkippedAndTheRestKept) {
    RawExec(path,
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
            "INSERT INTO settings VALUES ('CoinsSaved', 'lots'), ('BestScore', 9999999999), ('CurrentLevel', "
            "7);");
    StoredSettings s(path, &log);
    EXPECT_EQ(s.Read("CurrentLevel", 1), 7);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 0);
    EXPECT_EQ(s.Read("BestScore", 0), 0);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("CoinsSaved"), std::string::npos);
    EXPECT_NE(capture.lines[0].find("BestScore"), std::string::npos);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(SettingsTest, MissingDirectoryIsCreated) {
    std::string deep = (dir / "a" / "b" / "settings.db").string();
    {
        StoredSettings s(deep, &log);
        ASSERT_TRUE(s.IsPersistent());
        s.Write("CurrentLevel", 3);
    }
    StoredSettings again(deep, &log);
    EXPECT_EQ(again.Read("CurrentLevel", 1), 3);
    EXPECT_TRUE(capture.lines.empty());
}

// The parent "directory" is a plain file: nothing can be made, so values live in memory.
TEST_F(SettingsTest, UnwritablePathKeepsValuesInMemory) {
    WriteFile(dir / "blocker", "not a directory");
    StoredSettings s((dir / "blocker" / "settings.db").string(), &log);
    EXPECT_FALSE(s.IsPersistent());
    s.Write("CoinsSaved", 5);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 5);
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(ReadFile(dir / "blocker"), "not a directory");
}

TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsLeftAlone) {
    fs::create_directory(path);
    WriteFile(fs::path(path) / "keep", "player data");
    StoredSettings s(path, &log);
    EXPECT_FALSE(s.IsPersistent());
    s.Write("CoinsSaved", 5);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 5);
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(ReadFile(fs::path(path) / "keep"), "player data");
}

TEST_F(SettingsTest, EmptyPathIsMemoryOnlyAndSilent) {
    StoredSettings s("", &log);
    EXPECT_FALSE(s.IsPersistent());
    s.Write("BestScore", 10);
    EXPECT_EQ(s.Read("BestScore", 0), 10);
    EXPECT_TRUE(capture.lines.empty());
}

TEST_F(SettingsTest, EnsureDirectory) {
    EXPECT_TRUE(EnsureDirectory((dir / "x" / "y").string()));
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
    EXPECT_TRUE(EnsureDirectory((dir / "x").string()));
    WriteFile(dir / "file", "");
    EXPECT_FALSE(EnsureDirectory((dir / "file").string()));
    EXPECT_FALSE(EnsureDirectory(""));
}

// Restores one environment variable when it goes out of scope.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : _name(name) {
        if (const char* v = std::getenv(name)) _old = v;
    }
    ~EnvGuard() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST(DefaultDataDirectory, PrefersXdgDataHomeThenHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/data/xdg/swaystack");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
    // A relative XDG path would depend on the working directory; it is ignored.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
}

}  // namespace
