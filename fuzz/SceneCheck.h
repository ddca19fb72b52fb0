// What the scene fuzzer asks of every input, shared with the tests that replay
// its finds: scene text goes through exactly what `swaystack --check-scene`
// does (parse, check, scratch build with every behaviour's validator and the
// game's scene requirements), and the answer must be coherent: refused with at
// least one message, accepted with none, every message naming the file. Memory
// and undefined behaviour are the sanitizers' part.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/SceneLoader.h"

// The broken promise, or nullopt when the input was handled soundly.
inline std::optional<std::string> SceneCheckFault(const std::string& text, const std::string& label) {
    std::vector<std::string> errors;
    auto data = ParseSceneText(text, label, errors);
    const bool accepted = data && ValidateWholeScene(*data, errors);
    if (!accepted && errors.empty()) return "refused without a message";
    if (accepted && !errors.empty()) return "accepted with a message: " + errors.front();
    for (const std::string& e : errors)
        if (e.rfind(label + ":", 0) != 0) return "a message that does not name the file: " + e;
    return std::nullopt;
}

// Whether the scene was accepted; for seeds that must stay playable.
inline bool SceneAccepted(const std::string& text, const std::string& label, std::vector<std::string>& errors) {
    auto data = ParseSceneText(text, label, errors);
    return data && ValidateWholeScene(*data, errors);
}
