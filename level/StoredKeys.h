// The four integer settings the game keeps between launches. Values only grow,
// each by a read-modify-write at a fixed moment of play.
#pragma once

namespace StoredKeys {
// The level to play next; read with default 1.
inline constexpr const char* CurrentLevel = "CurrentLevel";
// The player's coin total; read with default 0.
inline constexpr const char* CoinsSaved = "CoinsSaved";
// The best final score, truncated; read with default 0.
inline constexpr const char* BestScore = "BestScore";
// The best height marker reached at a finish (5 to 150); read with default 0.
inline constexpr const char* BestHeightReached = "BestHeightReached";
}  // namespace StoredKeys
