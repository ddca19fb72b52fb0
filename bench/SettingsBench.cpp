// The settings store's flush, as a frame pays for it: a frame's few writes
// committed in one transaction (WAL, synchronous=NORMAL: no wait for the disk),
// and a flush against a store another program is writing, which must give up
// within the frame's small budget (StoredSettings::kFrameWaitMs) and keep the
// values pending instead of stalling the frame.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Settings.h"

namespace {

std::string FreshDir(const char* name) {
    std::string dir = (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid())));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Two coins and a best value in one frame, committed.
void BM_StoreFrameFlush(benchmark::State& state) {
    const std::string dir = FreshDir("swaystack-bench-store");
    {
        StoredSettings s(dir + "/settings.db");
        int coins = 0;
        for (auto _ : state) {
            s.Write("CoinsSaved", ++coins);
            s.Write("CoinsSaved", ++coins);
            s.Write("BestHeightReached", coins);
            if (!s.Flush()) state.SkipWithError("the flush did not commit");
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreFrameFlush)->Unit(benchmark::kMicrosecond);

// Another connection holds the write lock for the whole run.
void BM_StoreFlushWhileBusy(benchmark::State& state) {
    const std::string dir = FreshDir("swaystack-bench-busy");
    const std::string path = dir + "/settings.db";
    {
        StoredSettings s(path);
        s.Write("CoinsSaved", 1);
        s.Flush();
        sqlite3* other = nullptr;
        sqlite3_open(path.c_str(), &other);
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO settings VALUES ('Other', 1);", nullptr,
                     nullptr, nullptr);
        int coins = 1;
        for (auto _ : state) {
            s.Write("CoinsSaved", ++coins);
            if (s.Flush()) state.SkipWithError("the flush committed past the other program's lock");
        }
        state.counters["pending"] = s.PendingWrites();
        state.counters["budget_ms"] = StoredSettings::kFrameWaitMs;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreFlushWhileBusy)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
