// The shop on the command line, for tests and tools: `--shop` prints the items
// with their prices and what the player owns as JSON; `--buy ITEM` buys one
// (or wears it when it is owned already). Both open the data directory's
// store under its instance lock, so they never race a game running on it.
#pragma once

#include <string>

#include "app/ExitCode.h"

class StoredSettings;

// The shop as one line of JSON: coins, each item (id, kind, name, price,
// owned, chosen) and the next purchase with the coins it still needs.
std::string ShopJson(const StoredSettings& settings);

// Exit code: kExitOk when printed.
int ShopMain(const std::string& dataDirectory);
// kExitOk once bought (or already owned, and now worn); kExitBadInput for an
// unknown item; kExitNotEnoughCoins when the coins do not reach;
// kExitStoreUnavailable when the store cannot keep a purchase (locked,
// read-only, full); kExitDataDirectoryInUse while a game runs on the directory.
int BuyMain(const std::string& dataDirectory, const std::string& item);
