// swaystack_store_probe DIR: saves through the engine's store as fast as frames
// run, for scripts/kill9.sh. Each frame raises "Count" by one and stores
// "Twice" = 2 x Count and one of 50 other keys, all through the engine's
// end-of-frame flush; once a frame's flush has committed, "acked N" goes to
// stdout (one write(2), so a kill never leaves half a line). It starts from
// what the store holds, so a store that lost an acknowledged frame is seen by
// the next run's check. Runs until killed, or for the given number of frames.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Engine.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: swaystack_store_probe DIR [FRAMES]\n");
        return 2;
    }
    const long frames = argc > 2 ? std::atol(argv[2]) : -1;
    EngineConfig config;
    config.dataDirectory = argv[1];
    Engine e(config);
    if (e.settings->CurrentMode() != StoredSettings::Mode::Writable) {
        std::fprintf(stderr, "swaystack_store_probe: the store in %s is not writable\n", argv[1]);
        return 1;
    }
    int count = e.settings->Read("Count", 0);
    for (long f = 0; frames < 0 || f < frames; ++f) {
        ++count;
        e.settings->Write("Count", count);
        e.settings->Write("Twice", 2 * count);
        e.settings->Write("Key" + std::to_string(count % 50), count);
        e.log.Write("frame " + std::to_string(count));
        e.Frame(1.0f / 60.0f);
        if (e.settings->PendingWrites() != 0) continue;  // not acknowledged
        const std::string ack = "acked " + std::to_string(count) + "\n";
        if (write(STDOUT_FILENO, ack.data(), ack.size()) < 0) return 1;
    }
    return 0;
}
