/*
 * Runs the two shop commands against the settings store of a data directory. Both go through Open,
 * which makes sure of the directory, takes its instance lock and only then opens the settings, and
 * both hand the result back as an exit code. Printing reads the store and builds one JSON line;
 * buying looks up the item, checks that the store is writable and the coins reach, then leaves the
 * purchase to ShopStore::Buy. Results go to stdout and failures to stderr, so a tool can read
 * stdout alone.
 */
#include "app/ShopCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "level/StoredKeys.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "shop/ShopItems.h"
#include "shop/ShopStore.h"

namespace {
// A busy store (another program writing it) gets this many short commits.
constexpr int kCommitTries = 250;

// Members are destroyed in reverse order, so the settings close while the log they point to and
// the directory's lock still exist. It lives on the heap because the log and the settings are
// given addresses inside it, which must stay the same when Open returns it.
struct OpenStore {
    std::unique_ptr<InstanceLock> lock;
    DeviceLog log;
    StderrLogSink sink;
    std::unique_ptr<StoredSettings> settings;
};

// The store of the data directory under its lock; null with the exit code set when it cannot be used.
std::unique_ptr<OpenStore> Open(const std::string& dataDirectory, int& exitCode) {
    const std::string dir = dataDirectory.empty() ? DefaultDataDirectory() : dataDirectory;
    auto s = std::make_unique<OpenStore>();
    s->log.AddSink(&s->sink);
    if (dir.empty() || !EnsureDirectory(dir)) {
        std::fprintf(stderr, "swaystack: cannot use \"%s\" as the data directory\n", dir.c_str());
        exitCode = kExitBadInput;
        return nullptr;
    }
    // The lock comes before the settings: when another process holds it, this one leaves without
    // having opened settings.db.
    s->lock = std::make_unique<InstanceLock>(dir);
    if (s->lock->HeldByAnother()) {
        std::fprintf(stderr,
                     "swaystack: another game is using the data directory %s (%s through %s); close it first\n",
                     dir.c_str(), s->lock->Problem().c_str(), s->lock->Path().c_str());
        exitCode = kExitDataDirectoryInUse;
        return nullptr;
    }
    s->settings = std::make_unique<StoredSettings>(dir + "/settings.db", &s->log);
    return s;
}

// A test hook: SWAYSTACK_PURCHASE_PAUSE_MS holds a purchase between its writes
// and its commit, so that a kill -9 lands in the middle of it.
void PauseInPurchase() {
    const char* v = std::getenv("SWAYSTACK_PURCHASE_PAUSE_MS");
    // Unset, non-numeric, zero or negative values all end as no pause.
    const int ms = v ? std::atoi(v) : 0;
    if (ms <= 0) return;
    std::fprintf(stderr, "swaystack: purchase written, committing in %d ms\n", ms);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

std::string ShopJson(const StoredSettings& settings) {
    nlohmann::ordered_json j;
    // A negative stored balance is shown as 0.
    j["coins"] = std::max(0, settings.Read(StoredKeys::CoinsSaved, 0));
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const ShopItem& item : ShopItems::All()) {
        nlohmann::ordered_json i;
        i["id"] = item.id;
        i["kind"] = item.kind == ShopKind::Outfit ? "outfit" : "boxes";
        i["name"] = item.name;
        i["price"] = item.price;
        i["owned"] = ShopStore::Owns(settings, item);
        // Compared by address: an item is chosen only when Chosen returns a reference to this same
        // entry of the item table.
        i["chosen"] = &ShopStore::Chosen(settings, item.kind) == &item;
        items.push_back(i);
    }
    j["items"] = items;
    if (const ShopItem* next = ShopStore::NextPurchase(settings)) {
        nlohmann::ordered_json n;
        n["id"] = next->id;
        n["price"] = next->price;
        n["coinsShort"] = ShopStore::CoinsShort(settings, *next);
        j["next"] = n;
    } else {
        j["next"] = nullptr;
    }
    return j.dump();
}

int ShopMain(const std::string& dataDirectory) {
    int exitCode = kExitOk;
    auto store = Open(dataDirectory, exitCode);
    if (!store) return exitCode;
    std::printf("%s\n", ShopJson(*store->settings).c_str());
    return kExitOk;
}

int BuyMain(const std::string& dataDirectory, const std::string& id) {
    // The lookup needs no store, so an unknown id fails before the data directory is touched or
    // locked.
    const ShopItem* item = ShopItems::Find(id);
    if (!item) {
        std::string known;
        for (const ShopItem& i : ShopItems::All()) known += std::string(known.empty() ? "" : ", ") + i.id;
        std::fprintf(stderr, "swaystack: --buy: no item \"%s\" in the shop (its items: %s)\n", id.c_str(),
                     known.c_str());
        return kExitBadInput;
    }
    int exitCode = kExitOk;
    auto store = Open(dataDirectory, exitCode);
    if (!store) return exitCode;
    StoredSettings& s = *store->settings;
    if (s.CurrentMode() != StoredSettings::Mode::Writable) {
        std::fprintf(stderr, "swaystack: --buy %s: the settings store %s cannot be written now; nothing bought\n",
                     item->id, s.Path().c_str());
        return kExitStoreUnavailable;
    }
    const int coins = std::max(0, s.Read(StoredKeys::CoinsSaved, 0));
    // An owned item skips the price check, so it can be worn with 0 coins. Otherwise 30 coins
    // against a price of 100 stops here, reported as 70 short.
    if (!ShopStore::Owns(s, *item) && coins < item->price) {
        std::fprintf(stderr, "swaystack: --buy %s: it costs %d coins, you have %d (%d short); nothing bought\n",
                     item->id, item->price, coins, item->price - coins);
        return kExitNotEnoughCoins;
    }
    const BuyResult r = ShopStore::Buy(s, *item, kCommitTries, PauseInPurchase);
    switch (r) {
        case BuyResult::Bought:
            std::printf("bought %s for %d coins; %d coins left\n", item->id, item->price,
                        s.Read(StoredKeys::CoinsSaved, 0));
            return kExitOk;
        case BuyResult::AlreadyOwned:
            // Nothing was paid here, but the choice to wear the item must still reach the disk, so
            // success is reported only after the flush.
            if (!s.Flush()) {
                std::fprintf(stderr, "swaystack: --buy %s: owned, but wearing it could not be saved now\n", item->id);
                return kExitStoreUnavailable;
            }
            std::printf("%s is owned already; now worn\n", item->id);
            return kExitOk;
        case BuyResult::NotEnoughCoins:
            std::fprintf(stderr, "swaystack: --buy %s: it costs %d coins, you have %d; nothing bought\n", item->id,
                         item->price, coins);
            return kExitNotEnoughCoins;
        // Leaves the switch for the shared failure message below; the other results return on
        // their own.
        case BuyResult::NotSaved:
            break;
    }
    std::fprintf(stderr, "swaystack: --buy %s: %s; nothing bought\n", item->id, ShopStore::Describe(r));
    return kExitStoreUnavailable;
}
