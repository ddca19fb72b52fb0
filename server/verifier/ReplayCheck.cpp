#include "server/verifier/ReplayCheck.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/ClassValues.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "level/OptionKeys.h"
#include "level/StoredKeys.h"

int VerifierSimulationVersion() { return SimulationVersion(); }

namespace {
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string Score(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// In the child: everything that needs the game. Returns the outcome as JSON.
// ghostPath non-empty (a daily run): the run's ghost is written there once it verified.
nlohmann::json PlayInChild(const ClaimedJob& job, const CheckLimits& limits, const std::string& ghostPath) {
    auto reject = [](const std::string& why) { return nlohmann::json{{"verified", false}, {"reason", why}}; };
    char path[] = "/tmp/swaystack-verify-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return reject("the verifier could not write the replay down");
    {
        std::ofstream out(path, std::ios::binary);
        out << job.replay;
    }
    ::close(fd);
    struct Remove {
        const char* p;
        ~Remove() { std::remove(p); }
    } remove{path};
    const std::string scene = DefaultScenePath();
    Replay replay;
    std::string error;
    if (!LoadReplay(path, replay, error)) return reject("the replay does not parse: " + Replace(error, path, "replay"));
    if (!CheckReplayFits(replay, path, scene, error)) return reject(Replace(error, path, "replay"));
    if (replay.seed != job.seed)
        return reject("the replay's seed " + std::to_string(replay.seed) + " is not the seed " +
                      std::to_string(job.seed) + " this run was given");
    // A board run starts from a fresh store at its level: nothing bought or carried over.
    // A daily run leaves the store untouched (the day's track brings its own level).
    const std::map<std::string, int> fresh =
        job.dailyDay ? std::map<std::string, int>{} : std::map<std::string, int>{{StoredKeys::CurrentLevel, job.level}};
    // Beside it, the player's own switches (sound, music, haptics, the daily ghosts), on or off: they
    // change what is heard, felt and drawn, never what the run can score. Anything else (coins,
    // purchases, a best score, another level) is refused.
    std::map<std::string, int> stored = replay.stored;
    for (const OptionKeys::Switch& sw : OptionKeys::kSwitches) {
        const auto it = stored.find(sw.key);
        if (it != stored.end() && (it->second == 0 || it->second == 1)) stored.erase(it);
    }
    if (stored != fresh)
        return reject(job.dailyDay ? "the replay of a daily run does not start from a fresh store"
                                   : "the replay does not start from a fresh store at level " + std::to_string(job.level));
    // A fresh game's state, but for the calendar day it was started on (UTC days), which is the
    // token's day, or one either side of it for a clock a little off.
    std::map<std::string, std::string> start = replay.classValues;
    const auto today = start.find("DailyTrack.Today");
    if (today != start.end()) {
        long long day = 0;
        const auto [end, ec] = std::from_chars(today->second.data(), today->second.data() + today->second.size(), day);
        // A daily run's game takes the day of its track as today.
        const bool trackDay = job.dailyDay != 0 && day == job.dailyDay;
        if (ec != std::errc() || end != today->second.data() + today->second.size() ||
            (!trackDay && (day < job.startedDay - 1 || day > job.startedDay + 1)))
            return reject("the replay's calendar day " + today->second + " is not the day its run was started on");
        start.erase(today);
    }
    std::map<std::string, std::string> freshClasses = ProgramStartClassValues();
    freshClasses.erase("DailyTrack.Today");
    // A daily run plays its day's track at the day's level; a level run has no daily track in play.
    if (job.dailyDay) {
        freshClasses["DailyTrack.InPlay"] = std::to_string(job.dailyDay);
        freshClasses["StoredProgress.LevelInPlay"] = std::to_string(job.level);
    }
    if (start != freshClasses)
        return reject(job.dailyDay ? "the replay is not of this day's track from a fresh game's state"
                                   : "the replay does not start from a fresh game's state");
    if (!replay.ended) return reject("the replay has no end line, so its final state is unknown");
    if (replay.frames.size() > limits.maxFrames)
        return reject("the replay has " + std::to_string(replay.frames.size()) + " frames, more than the " +
                      std::to_string(limits.maxFrames) + " a run may have");
    HeadlessOptions o;
    o.replayPath = path;
    o.progress = false;
    // The ghost of a verified daily run, written by the game that just replayed it.
    o.ghostPath = ghostPath;
    o.ghostName = job.player;
    HeadlessResult r;
    if (!PlayHeadless(o, r)) return reject("the replay could not be played");
    if (!r.verified) return reject("tampered or foreign input: " + r.mismatch);
    if (!r.finite) return reject("the run's state is not finite at its end");
    if (r.result == "unfinished") return reject("the replay stops before its run ended");
    if (static_cast<float>(job.claimedScore) != r.score)
        return reject("the claimed score " + Score(job.claimedScore) + " differs from the re-simulated " +
                      Score(r.score));
    if (job.claimedBoxes != r.boxesAtFinish || job.claimedHeight != r.heightReached)
        return reject("the claimed boxes and height (" + std::to_string(job.claimedBoxes) + ", " +
                      std::to_string(job.claimedHeight) + ") differ from the re-simulated (" +
                      std::to_string(r.boxesAtFinish) + ", " + std::to_string(r.heightReached) + ")");
    return {{"verified", true},       {"score", r.score}, {"boxes", r.boxesAtFinish}, {"height", r.heightReached},
            {"simulated", r.simulatedSeconds}};
}

double CpuMs(const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
}  // namespace

CheckOutcome CheckReplay(const ClaimedJob& job, const CheckLimits& limits, std::chrono::milliseconds tick,
                         const std::function<void()>& whilePlaying) {
    CheckOutcome out;
    // A daily run's ghost comes back through a file of its own.
    std::string ghostPath;
    if (job.dailyDay) {
        char tmpl[] = "/tmp/swaystack-ghost-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0) {
            ::close(fd);
            ghostPath = tmpl;
        }
    }
    struct RemoveGhost {
        const std::string& p;
        ~RemoveGhost() {
            if (!p.empty()) std::remove(p.c_str());
        }
    } removeGhost{ghostPath};
    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        out.reason = "the verifier could not start a player";
        return out;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        out.reason = "the verifier could not start a player";
        return out;
    }
    if (pid == 0) {
        ::close(pipeFd[0]);
        // A hard stop a little past the budget, in case the child is never looked at again.
        const rlim_t seconds = static_cast<rlim_t>(std::ceil(limits.cpuBudgetMs / 1000.0)) + 1;
        rlimit lim{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &lim);
        std::string text;
        try {
            text = PlayInChild(job, limits, ghostPath).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } catch (const std::exception& e) {
            text = nlohmann::json{{"verified", false}, {"reason", std::string("the replay failed to play: ") + e.what()}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::write(pipeFd[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    clockid_t childClock;
    const bool haveClock = clock_getcpuclockid(pid, &childClock) == 0;
    std::string text;
    bool overBudget = false;
    for (;;) {
        pollfd p{pipeFd[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(tick.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            char buf[4096];
            const ssize_t got = ::read(pipeFd[0], buf, sizeof buf);
            if (got > 0) {
                text.append(buf, static_cast<size_t>(got));
                continue;
            }
            if (got == 0 || errno != EINTR) break;
            continue;
        }
        timespec ts{};
        if (haveClock && clock_gettime(childClock, &ts) == 0 &&
            ts.tv_sec * 1e3 + ts.tv_nsec / 1e6 > limits.cpuBudgetMs) {
            overBudget = true;
            kill(pid, SIGKILL);
            break;
        }
        if (whilePlaying) whilePlaying();
    }
    ::close(pipeFd[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    out.cpuMs = CpuMs(usage);
    if (overBudget || out.cpuMs > limits.cpuBudgetMs ||
        (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))) {
        out.verified = false;
        out.reason = "the replay went over its CPU budget of " + Score(limits.cpuBudgetMs) + " ms";
        return out;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.reason = "the replay crashed the game while it played (" +
                     std::string(WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit code " +
                                                       std::to_string(WEXITSTATUS(status))) + ")";
        return out;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        out.reason = "the replay's player gave no answer";
        return out;
    }
    out.verified = j.value("verified", false);
    out.reason = j.value("reason", "");
    if (!out.verified) return out;
    out.score = j.value("score", 0.0);
    out.boxes = j.value("boxes", 0);
    out.height = j.value("height", 0);
    out.simulatedSeconds = j.value("simulated", 0.0);
    if (!ghostPath.empty()) {
        // Empty when the run did not finish (a game over leaves no ghost to race).
        std::ifstream in(ghostPath, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out.ghost = bytes.str();
    }
    if (job.wallSeconds && out.simulatedSeconds > *job.wallSeconds + limits.wallSlackSeconds) {
        out.verified = false;
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "the run lasted %.1f s of game time but only %.1f s passed between its start and its "
                      "submission",
                      out.simulatedSeconds, *job.wallSeconds);
        out.reason = buf;
    }
    return out;
}
