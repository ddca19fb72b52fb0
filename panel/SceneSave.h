// Writes tuning edits back into a scene file: each edited field's value goes
// into its object's component in the file, everything else in the file stays
// as it was. The result is read back through the scene loader and checked
// (validators included) before anything is written; a file that would not load
// is never written.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "panel/TuningFields.h"

struct TuningEdit {
    TuningKey key;
    nlohmann::ordered_json value;
};

struct SaveReport {
    bool ok = false;
    std::vector<std::string> changes;  // "<object> <Class>.<field>: <old> -> <new>", one per changed field
    std::vector<std::string> errors;
};

// Reads `from`, applies the edits and writes the result to `to` (the same file,
// or a copy), replacing it in one step. An edit whose value equals the file's
// is not a change. With errors nothing is written.
SaveReport SaveTuning(const std::string& from, const std::string& to, const std::vector<TuningEdit>& edits);
