// Reading a whole input file the player names (a scene, a replay) without
// trusting it: only a regular file is read, and only up to a size its format
// can need. A FIFO would block the game forever, /dev/zero or /dev/urandom
// would fill the memory; both are refused with a message instead.
#pragma once

#include <cstddef>
#include <string>

// Reads path into text. False with a one-line error ("<path>: cannot read the
// <what>: <why>") when it cannot be opened or read, is not a regular file, or
// holds more than maxBytes. A file that grows while it is read is refused at
// the cap as well, so no more than maxBytes are ever held.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, const char* what, std::string& text,
                     std::string& error);
