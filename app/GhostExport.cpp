/*
 * Stamps the daily keeper's recorded track with the version, track, name and result of the run,
 * then saves it. The run must have been played in this process, because the steps come from the
 * keeper's class-wide recording.
 */
#include "app/GhostExport.h"

#include "daily/DailyRunKeeper.h"
#include "daily/DailyTrack.h"
#include "ghost/GhostContext.h"
#include "ghost/GhostTrack.h"

std::string GhostName(const std::string& name) {
    std::string out = name.substr(0, GhostTrack::kMaxNameBytes);
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken for
    // control characters.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

bool WriteRunGhost(const std::string& path, const std::string& name, int score, int height, std::string& error) {
    if (!DailyTrack::Active()) return error = "only a run on the daily track has a ghost", false;
    // A reference, not a copy: the fields set below change the keeper's own recording.
    GhostTrack& rec = DailyRunKeeper::Recording();
    if (rec.frames.empty()) return error = "the run recorded no steps for a ghost", false;
    rec.simulationVersion = GhostContext::SimulationVersion;
    rec.trackKey = GhostContext::DailyTrackKey(DailyTrack::InPlay);
    rec.name = GhostName(name);
    rec.score = score;
    rec.height = height;
    return SaveGhost(rec, path, error);
}
