// libFuzzer target: scene text → parse, check and scratch build, exactly what
// `swaystack --check-scene` does with a file (fuzz/SceneCheck.h). The
// sanitizers catch memory and undefined behaviour; SceneCheckFault catches a
// refusal that does not say where.
//
//   scripts/fuzz.sh [--seconds N] [--jobs N]     builds the `fuzz` preset and runs this target
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/SceneCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    if (auto fault = SceneCheckFault(text, "fuzz.json")) {
        std::fprintf(stderr, "scene fuzzer: %s\n", fault->c_str());
        std::abort();
    }
    return 0;
}
