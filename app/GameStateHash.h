// The digest of a running game: the engine's state (platform/StateHash.h)
// plus the game's own records that decide the outcome — the class-wide run
// values, the score and progress, every tower's box chain and wind point, the
// character's steering, the interstitial counter, and the stored values
// (coins, level, bests; not the render quality a display settled at).
#pragma once

#include <cstdint>
#include <string>

class Engine;

uint64_t GameStateHash(const Engine& e);
// Whether every number the digest covers is finite (no NaN, no infinity).
bool GameStateFinite(const Engine& e);
// The digest as the 16 hexadecimal digits replays and summaries carry.
std::string HashText(uint64_t hash);
