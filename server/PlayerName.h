// Player names as the board keeps them: valid UTF-8, no control or
// direction-changing characters, white space collapsed to single spaces and
// trimmed, 1 to kMaxPlayerName characters. A name is only ever stored and
// shown as text, never read as anything else.
#pragma once

#include <string>

constexpr size_t kMaxPlayerName = 20;

// The normalised name, or false with the reason it cannot be one.
bool NormalisePlayerName(const std::string& raw, std::string& name, std::string& reason);
