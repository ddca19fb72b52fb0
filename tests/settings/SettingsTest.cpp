#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FaultyVfs.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace {

// One log and one capture serve the whole test, so capture.lines adds up over the stores a test
// opens in turn.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::path(testing::TempDir()) / "swaystack-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        path = (dir / "settings.db").string();
        log.AddSink(&capture);
    }
    // Stores declared in a test body are destroyed before this runs, so their files are closed by
    // the time the directory is removed.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Replaces what the file held. The stream is a temporary, so the bytes are on disk when the
    // statement ends.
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
            // A WAL file moved along with its store bears the same name plus "-wal"; leaving it
            // out makes the count one per store.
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
        // Closed before returning, so that no lock of this connection is in the way of the store
        // opened next.
        sqlite3_close(db);
    }
    // Gives the first column of the first row as text, or nothing if the file cannot be opened,
    // the SQL does not compile or there is no row. It opens read-only, so asking about a missing
    // file does not create it.
    std::optional<std::string> RawQuery(const std::string& file, const std::string& sql) {
        sqlite3* db = nullptr;
        std::optional<std::string> out;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            // The column's text belongs to the statement, so it is copied into out before the
            // statement is finalized.
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        // Also needed after a failed open, which usually still hands back a connection to be
        // freed.
        sqlite3_close(db);
        return out;
    }

    // A store left by an earlier run holding these values, closed cleanly.
    void Seed(std::initializer_list<std::pair<const char*, int>> values) {
        StoredSettings s(path, &log);
        for (const auto& [key, value] : values) s.Write(key, value);
        // Checked here so that a test does not go on with values that never reached the file; the
        // store closes as the function returns.
        ASSERT_TRUE(s.Flush());
    }
    // What the file itself holds for a key, past any store's memory. The key goes into the SQL
    // unescaped, so it must not contain a quote.
    std::optional<std::string> Stored(const char* key) {
        return RawQuery(path, std::string("SELECT value FROM settings WHERE key = '") + key + "'");
    }

    fs::path dir;
    std::string path;
    DeviceLog log;
    CaptureLogSink capture;
};

// Another program's connection to a store, holding whatever its SQL took.
class OtherProgram {
public:
    // Uses EXPECT because gtest's ASSERT returns from the function, which a constructor does not
    // allow.
    OtherProgram(const std::string& file, const char* sql) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(_db);
    }
    ~OtherProgram() { Release(); }
    // Commits an open transaction, so the other program's own write stays in the file, then
    // closes, which drops its locks. A second call, as from the destructor after an explicit
    // Release, finds _db null and does nothing.
    void Release() {
        if (_db == nullptr) return;
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
        _db = nullptr;
    }

private:
    sqlite3* _db = nullptr;
};

// Names the mode for readable failures, and for ReadOnlyTest, whose child process can only report
// back in text.
const char* ModeName(StoredSettings::Mode m) {
    switch (m) {
        case StoredSettings::Mode::Writable: return "Writable";
        case StoredSettings::Mode::ReadOnly: return "ReadOnly";
        case StoredSettings::Mode::Locked: return "Locked";
        case StoredSettings::Mode::MemoryOnly: return "MemoryOnly";
    }
    return "?";
}

TEST_F(SettingsTest, ReadsDefaultUntilWrittenThenTheWrittenValue) {
    StoredSettings s(path, &log);
    ASSERT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.Read("CurrentLevel", 1), 1);
    // The default of the read above was not stored: another default gives another answer.
    EXPECT_EQ(s.Read("CurrentLevel", 9), 9);
    s.Write("CurrentLevel", 4);
    EXPECT_EQ(s.Read("CurrentLevel", 1), 4);
    // The smallest int, written as a subtraction because 2147483648 alone does not fit an int.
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
        // No Flush follows: closing the store must save, and of two writes to one key the later
        // wins.
        s.Write("CoinsSaved", 13);
    }
    StoredSettings again(path, &log);
    EXPECT_EQ(again.Read("CoinsSaved", 0), 13);
    EXPECT_EQ(again.Read("BestScore", 0), 57);
    EXPECT_EQ(again.Read("BestHeightReached", 0), 0);
    EXPECT_TRUE(capture.lines.empty());
}

// A frame's writes reach the file together at the flush; another connection
// sees them once it returns, while the store is still open.
TEST_F(SettingsTest, WritesAreCommittedByTheFlushInWalMode) {
    StoredSettings s(path, &log);
    s.Write("BestHeightReached", 85);
    s.Write("CoinsSaved", 3);
    EXPECT_EQ(s.PendingWrites(), 2);
    // The answer is "0" rather than nothing, so the table is already committed when the store
    // opens; only the rows wait.
    EXPECT_EQ(RawQuery(path, "SELECT count(*) FROM settings"), "0") << "nothing is written before the flush";
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(s.PendingWrites(), 0);
    EXPECT_EQ(RawQuery(path, "SELECT value FROM settings WHERE key = 'BestHeightReached'"), "85");
    EXPECT_EQ(RawQuery(path, "SELECT value FROM settings WHERE key = 'CoinsSaved'"), "3");
    // WAL mode is recorded in the database file, so a separate connection can see it.
    EXPECT_EQ(RawQuery(path, "PRAGMA journal_mode"), "wal");
}

TEST_F(SettingsTest, CorruptFileIsMovedAsideWithOneLineAndPlayStartsFromDefaults) {
    // A whole page of x's has no SQLite header, so SQLite does not accept it as a database.
    const std::string garbage(4096, 'x');
    WriteFile(path, garbage);
    // A WAL left beside the new store would belong to the wrong database, so it has to move
    // together with the broken file.
    WriteFile(path + "-wal", "stale log of the broken file");
    {
        StoredSettings s(path, &log);
        EXPECT_TRUE(s.IsPersistent());
        EXPECT_EQ(s.Read("CurrentLevel", 1), 1);
        // The replacement store must be a working one: this value is read back from the file
        // further down.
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
    // The second opening finds a sound store and adds no line.
    EXPECT_EQ(capture.lines.size(), 1u);
}

// Another program is writing (it holds the write lock): a flush gives up at
// once, keeps the value in memory and pending, and the next flush after the
// lock is gone saves it. The store is never taken for damaged.
TEST_F(SettingsTest, ABusyStoreKeepsWritesPendingUntilItIsFree) {
    Seed({{"CoinsSaved", 40}});
    StoredSettings s(path, &log);
    ASSERT_EQ(s.CurrentMode(), StoredSettings::Mode::Writable);
    // BEGIN IMMEDIATE takes the write lock, while readers in WAL mode may go on. Opened after the
    // store, it hits a store that is already Writable. Its row stays uncommitted until Release.
    OtherProgram other(path, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO settings VALUES ('Other', 1);");
    s.Write("CoinsSaved", 41);
    EXPECT_FALSE(s.Flush());
    s.Write("CoinsSaved", 42);
    EXPECT_FALSE(s.Flush());
    EXPECT_EQ(s.Read("CoinsSaved", 0), 42);
    // Pending writes are counted by key: 41 and 42 both went to CoinsSaved, so one is left, with
    // the later value.
    EXPECT_EQ(s.PendingWrites(), 1);
    ASSERT_EQ(capture.lines.size(), 1u) << "one line for the whole wait";
    EXPECT_NE(capture.lines[0].find("busy"), std::string::npos) << capture.lines[0];

    other.Release();
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(Stored("CoinsSaved"), "42");
    EXPECT_EQ(Stored("Other"), "1") << "the other program's write stands too";
    EXPECT_EQ(capture.lines.size(), 2u) << "one line when saving works again";
    EXPECT_TRUE(Aside().empty());
}

// Held exclusively by another program at start-up, the store can be neither
// read nor written: the run plays from the defaults and writes nothing, so
// what the store holds is still there afterwards.
TEST_F(SettingsTest, AStoreLockedAtStartUpIsLeftAsItIs) {
    Seed({{"CurrentLevel", 7}, {"CoinsSaved", 40}});
    {
        // Exclusive locking mode is what shuts out readers too; in WAL mode BEGIN EXCLUSIVE alone
        // would still let them in.
        OtherProgram other(path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                 "INSERT OR REPLACE INTO settings VALUES ('Other', 1);");
        // Declared after other, so it is destroyed first and closes while the lock is still held.
        // Even that last chance to save must leave the file alone.
        StoredSettings s(path, &log);
        EXPECT_EQ(ModeName(s.CurrentMode()), std::string("Locked"));
        EXPECT_EQ(s.Read("CurrentLevel", 1), 1);
        s.Write("CurrentLevel", 2);
        s.Write("CoinsSaved", 3);
        EXPECT_FALSE(s.Flush());
        EXPECT_EQ(s.Read("CurrentLevel", 1), 2);
    }
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_TRUE(Aside().empty());
    // Had the run saved its writes, which started from defaults, 7 and 40 would now be 2 and 3.
    EXPECT_EQ(Stored("CurrentLevel"), "7");
    EXPECT_EQ(Stored("CoinsSaved"), "40");
    StoredSettings again(path, &log);
    EXPECT_EQ(again.Read("CurrentLevel", 1), 7);
}

// A store whose pages are damaged inside a sound header fails SQLite's
// integrity check or reads as corrupt: that one is moved aside. Here the
// table's root page is hit, so no row can be reached: play starts from the defaults.
TEST_F(SettingsTest, ADamagedPageIsMovedAside) {
    {
        StoredSettings s(path, &log);
        // Enough rows to fill several pages, so that there is a page to damage besides the first;
        // the size check below makes sure of it.
        for (int i = 0; i < 300; ++i) s.Write("key" + std::to_string(i), i);
        ASSERT_TRUE(s.Flush());
    }
    // The store has been closed, which folds its WAL into the main file, so these bytes include
    // the rows.
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // With 4096-byte pages this overwrites page 2 from its ninth byte to its end, bytes 4104 to
    // 8191. Page 1, with the file header and the schema, stays as it was, so the file still looks
    // like a database.
    for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0x5a);
    WriteFile(path, bytes);
    StoredSettings s(path, &log);
    EXPECT_EQ(s.CurrentMode(), StoredSettings::Mode::Writable);
    // key5 was stored as 5, so -1 shows that nothing was carried over from the damaged file.
    EXPECT_EQ(s.Read("key5", -1), -1) << "play starts from the defaults";
    EXPECT_EQ(Aside().size(), 1u);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("moved it to"), std::string::npos) << capture.lines[0];
}

// One leaf page of the table in the middle of the file is damaged: every row
// on the other pages, before it and after it, goes into the new store with
// its own value.
TEST_F(SettingsTest, ADamagedLeafPageLosesOnlyTheRowsOnIt) {
    constexpr int kRows = 2000;
    {
        StoredSettings s(path, &log);
        for (int i = 0; i < kRows; ++i) s.Write("key" + std::to_string(i), i);
        ASSERT_TRUE(s.Flush());
    }
    ASSERT_EQ(RawQuery(path, "PRAGMA page_size"), "4096");
    std::string bytes = ReadFile(path);
    // Pages after the first whose header says "table leaf" (13).
    std::vector<size_t> leaves;
    for (size_t page = 1; (page + 1) * 4096 <= bytes.size(); ++page)
        if (bytes[page * 4096] == 13) leaves.push_back(page);
    ASSERT_GE(leaves.size(), 3u);
    const size_t hit = leaves[leaves.size() / 2];
    for (size_t i = hit * 4096 + 8; i < (hit + 1) * 4096; ++i) bytes[i] = static_cast<char>(0x5a);
    WriteFile(path, bytes);
    int kept = 0;
    {
        StoredSettings s(path, &log);
        EXPECT_EQ(s.CurrentMode(), StoredSettings::Mode::Writable);
        for (int i = 0; i < kRows; ++i) {
            const int v = s.Read("key" + std::to_string(i), -1);
            if (v == -1) continue;
            EXPECT_EQ(v, i) << "a value read from a damaged store is the one written";
            ++kept;
        }
        EXPECT_EQ(s.All().size(), static_cast<size_t>(kept)) << "no key that was never written";
        EXPECT_EQ(s.Read("key0", -1), 0) << "the rows before the damaged page";
        EXPECT_EQ(s.Read("key" + std::to_string(kRows - 1), -1), kRows - 1) << "the rows after it";
    }
    EXPECT_LT(kept, kRows) << "the damaged page cannot be read";
    EXPECT_EQ(Aside().size(), 1u);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("moved it to"), std::string::npos) << capture.lines[0];
    EXPECT_NE(capture.lines[0].find("kept the " + std::to_string(kept) + " values"), std::string::npos)
        << capture.lines[0];
    EXPECT_EQ(RawQuery(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(RawQuery(path, "SELECT count(*) FROM settings"), std::to_string(kept)) << "all of them in the new store";
}

// Cut one byte short, the store's key index no longer matches its table. The
// quick check passes such a file and it used to be written into for several
// runs (adding duplicate rows) before it was thrown away with its progress.
TEST_F(SettingsTest, AStoreCutOneByteShortIsFoundAtOpenAndLosesNothing) {
    Seed({{"CurrentLevel", 9}, {"CoinsSaved", 302}, {"BestScore", 50}});
    fs::resize_file(path, fs::file_size(path) - 1);
    ASSERT_NE(RawQuery(path, "PRAGMA integrity_check"), "ok") << "the cut damages the file";
    {
        StoredSettings s(path, &log);
        EXPECT_EQ(s.Read("CurrentLevel", 1), 9);
        EXPECT_EQ(s.Read("CoinsSaved", 0), 302);
        EXPECT_EQ(s.Read("BestScore", 0), 50);
        s.Write("CoinsSaved", 310);
    }
    EXPECT_EQ(Aside().size(), 1u) << "found at the first open";
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("kept the 3 values"), std::string::npos) << capture.lines[0];
    EXPECT_EQ(RawQuery(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Stored("CurrentLevel"), "9");
    EXPECT_EQ(Stored("CoinsSaved"), "310");
    EXPECT_EQ(Stored("BestScore"), "50");
}

// Found damaged at a write in the middle of a run: the new store gets every
// value the run has, the stored ones it started from and the ones it wrote.
TEST_F(SettingsTest, AStoreDamagedMidRunKeepsThisRunsValues) {
    Seed({{"CurrentLevel", 7}, {"CoinsSaved", 40}});
    {
        FaultyVfs vfs;
        StoredSettings s(path, &log);
        s.Write("CoinsSaved", 41);
        ASSERT_TRUE(s.Flush());
        vfs.Set(FaultyVfs::Fault::CorruptOnce);
        s.Write("CurrentLevel", 8);
        s.Flush();
        ASSERT_EQ(vfs.FailedWrites(), 1) << "the damage was met";
        EXPECT_EQ(s.CurrentMode(), StoredSettings::Mode::Writable);
        EXPECT_EQ(s.Read("CurrentLevel", 1), 8);
        s.Write("BestScore", 500);
        EXPECT_TRUE(s.Flush());
    }
    EXPECT_EQ(Aside().size(), 1u);
    EXPECT_EQ(Stored("CurrentLevel"), "8");
    EXPECT_EQ(Stored("CoinsSaved"), "41");
    EXPECT_EQ(Stored("BestScore"), "500");
}

// The disk is full when the game starts (no room even for the write-ahead
// log's index): the stored values are played, and once there is room the
// next flush with a new value opens the store for writing and saves the run.
TEST_F(SettingsTest, AFullDiskAtStartUpIsTriedAgainAndTheRunIsSaved) {
    Seed({{"CurrentLevel", 7}, {"CoinsSaved", 124}});
    {
        FaultyVfs vfs;
        vfs.Set(FaultyVfs::Fault::FullAtOpen);
        StoredSettings s(path, &log);
        EXPECT_EQ(ModeName(s.CurrentMode()), std::string("ReadOnly"));
        EXPECT_EQ(s.Read("CoinsSaved", 0), 124);
        s.Write("CoinsSaved", 130);
        EXPECT_FALSE(s.Flush());
        EXPECT_EQ(capture.lines.size(), 1u) << "one line for the trouble, none per try";
        vfs.Set(FaultyVfs::Fault::None);
        EXPECT_FALSE(s.Flush()) << "tried again only once there is something new";
        s.Write("CoinsSaved", 149);
        EXPECT_TRUE(s.Flush());
        EXPECT_EQ(ModeName(s.CurrentMode()), std::string("Writable"));
        EXPECT_EQ(s.PendingWrites(), 0);
        ASSERT_EQ(capture.lines.size(), 2u);
        EXPECT_NE(capture.lines[1].find("saving to it again"), std::string::npos) << capture.lines[1];
        EXPECT_EQ(Stored("CoinsSaved"), "149");
    }
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Stored("CurrentLevel"), "7");
    EXPECT_EQ(Stored("CoinsSaved"), "149");
}

// Room comes only after the last frame: the final flush still saves the run.
TEST_F(SettingsTest, AFullDiskAtStartUpIsTriedAgainAtTheEnd) {
    Seed({{"CoinsSaved", 124}});
    {
        FaultyVfs vfs;
        vfs.Set(FaultyVfs::Fault::FullAtOpen);
        StoredSettings s(path, &log);
        s.Write("CoinsSaved", 149);
        EXPECT_FALSE(s.Flush());
        vfs.Set(FaultyVfs::Fault::None);
    }
    EXPECT_EQ(Stored("CoinsSaved"), "149");
}

struct LinkCase {
    const char* name;
    const char* linkName;   // in the data directory
    bool targetIsAFile;     // else the link dangles
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkedStoreTest : public SettingsTest, public testing::WithParamInterface<LinkCase> {};

// A store or journal file linked to somewhere else: SQLite would make its
// journal beside the link's target (settings.db linked to /dev/full made
// /dev/full-journal). Nothing outside the data directory is made or changed.
TEST_P(LinkedStoreTest, NothingIsMadeOrChangedOutsideTheDataDirectory) {
    if (std::string(GetParam().linkName) != "settings.db") Seed({{"CoinsSaved", 40}});
    const fs::path outside = dir.string() + "-outside";
    fs::create_directory(outside);
    const fs::path target = outside / "target";
    if (GetParam().targetIsAFile) WriteFile(target, "someone else's file");
    fs::create_symlink(target, dir / GetParam().linkName);
    {
        StoredSettings s(path, &log);
        s.Write("CoinsSaved", 41);
        s.Flush();
        EXPECT_EQ(s.Read("CoinsSaved", 0), 41) << "the run still has its values";
    }
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(outside)) made.push_back(e.path().filename().string());
    const std::string content = GetParam().targetIsAFile ? ReadFile(target) : "";
    fs::remove_all(outside);
    EXPECT_EQ(made, GetParam().targetIsAFile ? std::vector<std::string>{"target"} : std::vector<std::string>{});
    if (GetParam().targetIsAFile) {
        EXPECT_EQ(content, "someone else's file");
    }
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find((dir / GetParam().linkName).string() + " is a symbolic link"), std::string::npos)
        << capture.lines[0];
    EXPECT_TRUE(Aside().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedStoreTest,
                         testing::Values(LinkCase{"StoreToAFile", "settings.db", true},
                                         LinkCase{"StoreDangling", "settings.db", false},
                                         LinkCase{"WriteAheadLogDangling", "settings.db-wal", false},
                                         LinkCase{"IndexToAFile", "settings.db-shm", true},
                                         LinkCase{"RollbackJournalDangling", "settings.db-journal", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The store linked to a full device: the one that made /dev/full-journal.
TEST_F(SettingsTest, AStoreLinkedToDevFullMakesNoJournalBesideIt) {
    if (fs::exists("/dev/full-journal")) GTEST_SKIP() << "/dev/full-journal is already there";
    fs::create_symlink("/dev/full", path);
    {
        StoredSettings s(path, &log);
        s.Write("CoinsSaved", 41);
        s.Flush();
    }
    EXPECT_FALSE(fs::exists("/dev/full-journal"));
    EXPECT_FALSE(fs::exists("/dev/full-wal"));
    EXPECT_EQ(capture.lines.size(), 1u);
}

struct WriteFaultCase {
    const char* name;
    FaultyVfs::Fault fault;
};
// gtest finds this by the argument's type and prints the case's name instead of its raw bytes.
void PrintTo(const WriteFaultCase& c, std::ostream* os) { *os << c.name; }

// Joins the directory, log and helpers of SettingsTest with a fault as parameter, so each TEST_P
// below runs once per fault.
class WriteFaultTest : public SettingsTest, public testing::WithParamInterface<WriteFaultCase> {};

// A full disk or a failing device: the stored values are played, new ones are
// kept in memory and pending, one line says so; the file is never moved. Once
// writing works, the next flush after a later write saves all of them.
TEST_P(WriteFaultTest, ValuesWaitInMemoryAndAreSavedOnceWritingWorks) {
    Seed({{"CurrentLevel", 7}, {"CoinsSaved", 40}});
    // Created after Seed, whose writes must succeed, and before the store, which picks up the
    // default VFS when it opens. Being declared outside the store's block, it also outlives the
    // store's files.
    FaultyVfs vfs;
    vfs.Set(GetParam().fault);
    {
        StoredSettings s(path, &log);
        EXPECT_EQ(s.Read("CurrentLevel", 1), 7);
        EXPECT_EQ(s.Read("CoinsSaved", 0), 40);
        s.Write("CoinsSaved", 41);
        EXPECT_FALSE(s.Flush());
        // Shows that the flush failed because of the injected fault and not for some other reason.
        EXPECT_GT(vfs.FailedWrites(), 0) << "the fault was met";
        s.Write("CurrentLevel", 8);
        EXPECT_FALSE(s.Flush());
        EXPECT_EQ(s.Read("CoinsSaved", 0), 41);
        // CoinsSaved from the first failed flush and CurrentLevel from the second: a failure drops
        // nothing that was waiting.
        EXPECT_EQ(s.PendingWrites(), 2);
        // Two flushes have failed, yet the log is told once.
        EXPECT_EQ(capture.lines.size(), 1u);

        vfs.Set(FaultyVfs::Fault::None);
        s.Write("BestScore", 500);
        EXPECT_TRUE(s.Flush());
        EXPECT_EQ(s.PendingWrites(), 0);
    }
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Stored("CurrentLevel"), "8");
    EXPECT_EQ(Stored("CoinsSaved"), "41");
    EXPECT_EQ(Stored("BestScore"), "500");
}

// Still failing when the game ends: nothing new is saved, and the file keeps
// everything it held.
TEST_P(WriteFaultTest, AStoreStillFailingAtTheEndKeepsWhatItHeld) {
    Seed({{"CurrentLevel", 7}});
    {
        // Declared before the store, so the store closes, and fails its last save, while the fault
        // is still on. The default VFS is back when the file is read below.
        FaultyVfs vfs;
        vfs.Set(GetParam().fault);
        StoredSettings s(path, &log);
        s.Write("CurrentLevel", 8);
        EXPECT_FALSE(s.Flush());
    }
    EXPECT_EQ(capture.lines.size(), 2u) << "the failure and the values left unsaved at the end";
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Stored("CurrentLevel"), "7");
    StoredSettings again(path, &log);
    EXPECT_EQ(again.Read("CurrentLevel", 1), 7);
}

// The last argument makes the case's name part of the test's name; gtest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest,
                         testing::Values(WriteFaultCase{"FullDisk", FaultyVfs::Fault::Full},
                                         WriteFaultCase{"IoError", FaultyVfs::Fault::IoError}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a process that may not write sees of a store, as text: run in a child
// that drops root's rights (root writes through any permission bits).
std::string AsUnprivileged(const std::function<std::string()>& body) {
    // The child's text comes back through this pipe. A gtest failure inside body would be recorded
    // in the child's memory alone and be lost, so body has to return what it saw and leave the
    // checks to the parent.
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        // The group goes first: once the user id is no longer root's, setgid would be refused. A
        // run that is not root's skips both calls and is already bound by the permission bits.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            out = "cannot drop root's rights";
        } else {
            out = body();
        }
        ssize_t ignored = write(fds[1], out.data(), out.size());
        (void)ignored;
        // Leaves at once, so the child does not return into gtest and run the rest of the tests a
        // second time.
        _exit(0);
    }
    // While the parent kept this end open, the read loop would never see the end of the data.
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Called after the pipe is drained: a child blocked on a full pipe would never exit, and
    // waiting for it first would hang.
    waitpid(pid, &status, 0);
    return got;
}

// The permission bits given to the directory and to the store file before the unprivileged process
// opens it.
struct ReadOnlyCase {
    const char* name;
    mode_t dirMode, fileMode;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyTest : public SettingsTest, public testing::WithParamInterface<ReadOnlyCase> {};

// The stored values are read and played; a new value lasts for the run; one
// line; the file is neither moved nor changed.
TEST_P(ReadOnlyTest, StoredValuesArePlayedAndNewOnesLastForTheRun) {
    Seed({{"CurrentLevel", 7}, {"CoinsSaved", 40}});
    // SQLite deletes the WAL when the last connection closes cleanly, so the values are in the
    // main file before write access is taken away.
    ASSERT_FALSE(fs::exists(path + "-wal")) << "closed cleanly";
    ASSERT_EQ(chmod(path.c_str(), GetParam().fileMode), 0);
    // mkdtemp made the directory for its owner alone, so this also lets the unprivileged user
    // reach the file; 0555 allows entering but not creating files.
    ASSERT_EQ(chmod(dir.c_str(), GetParam().dirMode), 0);
    std::string seen = AsUnprivileged([&] {
        // The child needs a log of its own: lines added to its copy of capture would not show in
        // the parent.
        DeviceLog childLog;
        CaptureLogSink lines;
        childLog.AddSink(&lines);
        std::string out;
        {
            // The store's block ends before the lines are counted, so a line logged while closing
            // would be counted too.
            StoredSettings s(path, &childLog);
            out = std::string(ModeName(s.CurrentMode())) + " level " + std::to_string(s.Read("CurrentLevel", 1)) +
                  " coins " + std::to_string(s.Read("CoinsSaved", 0));
            s.Write("CurrentLevel", 8);
            s.Flush();
            out += " then " + std::to_string(s.Read("CurrentLevel", 1));
        }
        out += ", " + std::to_string(lines.lines.size()) + " line";
        if (!lines.lines.empty()) out += ": " + lines.lines[0];
        return out;
    });
    // Gives the owner write access again, which the later checks and the removal in TearDown may
    // need.
    chmod(dir.c_str(), 0700);
    // Compares only the part before the first colon; the log line after it is free to change.
    // Without a colon, find gives npos and min falls back to the whole text.
    EXPECT_EQ(seen.substr(0, std::min(seen.find(':'), seen.size())), "ReadOnly level 7 coins 40 then 8, 1 line")
        << seen;
    EXPECT_TRUE(Aside().empty());
    EXPECT_EQ(Stored("CurrentLevel"), "7");
}

// Two ways to be read-only: the file may be written but nothing can be created beside it, or the
// other way round.
INSTANTIATE_TEST_SUITE_P(Permissions, ReadOnlyTest,
                         testing::Values(ReadOnlyCase{"ReadOnlyDirectory", 0555, 0666},
                                         ReadOnlyCase{"ReadOnlyFile", 0777, 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sound SQLite file that is not ours (wrong columns) is just as unusable.
TEST_F(SettingsTest, ForeignDatabaseIsMovedAside) {
    // The table has the expected name but neither a key nor a value column, so the file opens
    // without error and only its layout gives it away.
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
    // The block above has left a sound new store at path; this overwrites it, so there is a second
    // broken file to move within moments of the first.
    WriteFile(path, "second broken store");
    { StoredSettings s(path, &log); }
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{ReadFile(aside[0]), ReadFile(aside[1])};
    // Directory order is not specified, so the contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken store", "second broken store"}));
}

TEST_F(SettingsTest, NonIntegerRowIsSkippedAndTheRestKept) {
    // An INTEGER column in SQLite still takes text that is no number, so 'lots' stays text.
    // 9999999999 is an integer, but above the 2147483647 an int can hold.
    RawExec(path,
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
            "INSERT INTO settings VALUES ('CoinsSaved', 'lots'), ('BestScore', 9999999999), ('CurrentLevel', "
            "7);");
    StoredSettings s(path, &log);
    EXPECT_EQ(s.Read("CurrentLevel", 1), 7);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 0);
    EXPECT_EQ(s.Read("BestScore", 0), 0);
    // Both bad rows share one line, which names each key.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_NE(capture.lines[0].find("CoinsSaved"), std::string::npos);
    EXPECT_NE(capture.lines[0].find("BestScore"), std::string::npos);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(SettingsTest, MissingDirectoryIsCreated) {
    // Two levels are missing, a and b, so making just the last directory would not be enough.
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
    // The content shows that the directory was neither emptied nor moved to make room for a store.
    WriteFile(fs::path(path) / "keep", "player data");
    StoredSettings s(path, &log);
    EXPECT_FALSE(s.IsPersistent());
    s.Write("CoinsSaved", 5);
    EXPECT_EQ(s.Read("CoinsSaved", 0), 5);
    EXPECT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(ReadFile(fs::path(path) / "keep"), "player data");
}

// With an empty path, memory alone is what was asked for, so unlike the unusable paths above it
// logs nothing.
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
    // A directory that already exists counts as success; a plain file of that name, below, does
    // not.
    EXPECT_TRUE(EnsureDirectory((dir / "x").string()));
    WriteFile(dir / "file", "");
    EXPECT_FALSE(EnsureDirectory((dir / "file").string()));
    EXPECT_FALSE(EnsureDirectory(""));
}

// Restores one environment variable when it goes out of scope.
class EnvGuard {
public:
    // Keeps the pointer and not a copy, so the name must outlive the guard; the string literals
    // used here do.
    explicit EnvGuard(const char* name) : _name(name) {
        // The value is copied because a later setenv may invalidate getenv's memory. A variable
        // that was unset leaves _old empty and is unset again at the end, which differs from being
        // set to an empty string.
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
    // Made before the first setenv, so that they save the real values; other tests in this process
    // then find them unchanged.
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/data/xdg/swaystack");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
    // Set but empty counts as unset, otherwise the result would be "/swaystack" at the root.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
    // A relative XDG path would depend on the working directory; it is ignored.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(DefaultDataDirectory(), "/home/player/.local/share/swaystack");
}

}  // namespace
