// DailyRunKeeper: on an object under the main camera. While the daily track
// is in play it seeds the track's random stream as the scene loads, counts the attempt when the run starts, records the run as a
// ghost track every fixed step, and at a finish keeps the day's best score
// and height (DailyResults) and, when the best rose, the run's ghost as the
// day's new "YOUR BEST" (replacing the one it beat). It shows that ghost
// during the next attempts (GhostFigures), faded near the camera. Off the
// daily track it does nothing.
//
// What it writes is the daily results alone; showing a ghost reads files and
// scene poses and changes nothing a run computes.
#pragma once

#include <cstdint>
#include <string>

#include "ghost/GhostTrack.h"
#include "platform/Behaviour.h"

class DailyRunKeeper : public BehaviourOf<DailyRunKeeper> {
public:
    static constexpr const char* kClassName = "DailyRunKeeper";
    // Samples after the game's own fixed handlers.
    int ExecutionOrder() const override { return 1000; }

    void OnCreate() override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnFrame() override;
    void OnLateFrame() override;

    // The ghost being recorded (shared across attempts, so its room is made once).
    static GhostTrack& Recording();
    // Fixed steps since this attempt's run began.
    uint32_t Steps() const { return _steps; }
    // Whether the day's best ghost was loaded and fits this track; if not, why.
    bool HasOwnGhost() const { return _haveOwn; }
    const std::string& OwnGhostProblem() const { return _ownProblem; }

private:
    void Finish();

    GhostTrack _own;
    bool _haveOwn = false;
    std::string _ownProblem;
    bool _started = false, _finished = false, _over = false, _recorded = false;
    uint32_t _steps = 0, _stepsAfterFinish = 0;
    double _finishedAt = 0;
};
