// The engine's list of running routines (see Routine.h).
#pragma once

#include <vector>

#include "platform/Routine.h"

class Behaviour;
class Engine;

class RoutineScheduler {
public:
    RoutineScheduler() { _entries.reserve(128); }
    ~RoutineScheduler();
    void Start(Behaviour* owner, const char* name, Routine r);
    void Stop(Behaviour* owner, const char* name);
    void StopAll(Behaviour* owner);
    // Phase 5: resumes every routine whose wait is over.
    void Resume(double realNow, double gameNow);
    int Count(const Behaviour* owner, const char* name) const;
    int Count() const;
    void Clear();

private:
    struct Entry {
        Behaviour* owner;
        const char* name;
        Routine::Handle h;
        bool dead;
    };
    void Sweep();
    std::vector<Entry> _entries;
    int _resumeDepth = 0;
};
