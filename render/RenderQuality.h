// RenderQuality: the renderer's quality levels and the governor that picks one
// from the measured frame time, the way mobile games scale their resolution.
//
// A level sets the internal resolution of the 3D image (upscaled to the
// window; the canvas UI is always drawn at the window's own resolution), the
// multisampling, the shadow map's size and the shadow taps per pixel. Level 0
// is the cheapest; the last level is the full look.
//
// The governor looks at the median frame time of short windows of frames, so a
// single hitch (a save, a page fault) changes nothing. It steps down as soon as
// a window is slow (two steps when it is very slow) and steps up only after
// several windows well inside the budget. A step up that turns out too slow
// doubles the wait before the next try, so the level settles instead of
// swinging between two neighbours. When the display's vertical sync paces the
// frames, a frame that fits the budget reads as the whole budget, so headroom
// cannot be seen: after a long steady stretch at the display's rate the
// governor tries one level up anyway, and the same doubling wait keeps a step
// that does not hold from being tried often. A fixed level (from the stored setting or
// the SWAYSTACK_QUALITY environment variable) switches the governor off.
#pragma once

#include <array>

struct QualityLevel {
    float resolutionScale = 1;  // internal 3D size / window drawable size
    int samples = 4;            // multisampling, 0 for none
    int shadowMapSize = 2048;   // texels on a side
    int shadowTaps = 12;        // 12: four, and eight more on soft edges; 4; or 1
};

inline constexpr int kQualityLevels = 7;
// Every level's shadow map is a whole multiple of this size, so the shadow's
// centre, snapped to texels of this one, lands on whole texels of each.
inline constexpr int kSmallestShadowMap = 512;
inline constexpr int kTopQuality = kQualityLevels - 1;

// The ladder from the cheapest (0) to the full look.
const QualityLevel& QualityFor(int level);

// The stored setting: -1 (or absent) for automatic, 0 to kTopQuality for a fixed level.
inline constexpr const char* kQualitySettingKey = "RenderQuality";
inline constexpr int kQualityAuto = -1;
// The level the governor settled at when this display last drew the game
// (written once its first window of frames was judged, and at each change of
// level); where the next start begins. Not part of the game's state: a
// replay's hash leaves it out.
inline constexpr const char* kSettledQualitySettingKey = "RenderQualitySettled";
// Where a first start begins, before anything was settled: the cheapest
// level, so that even a software rasteriser plays its first second smoothly;
// the governor climbs from there where the machine has room.
inline constexpr int kFirstStartQuality = 0;
// The environment variable that overrides the stored setting (tests, benchmarks):
// "auto" or a level number.
inline constexpr const char* kQualityEnvironment = "SWAYSTACK_QUALITY";

// The level asked for: the environment variable if it is set and valid, else
// the stored value; kQualityAuto when neither fixes one. Out-of-range stored
// values count as automatic.
int ChosenQuality(int storedValue);

class QualityGovernor {
public:
    static constexpr int kWindow = 12;         // frames per measurement window
    static constexpr int kWarmUpFrames = 30;   // start-up frames (shader compiles) are not judged
    static constexpr int kSettleFrames = 4;    // frames after a change (new targets) are not judged
    static constexpr int kFastWindows = 4;     // windows well inside the budget before a step up
    static constexpr int kMaxBackOff = 16;     // the longest wait, in multiples of kFastWindows
    static constexpr int kSyncedWindows = 20;  // steady windows at the display's rate before a try up
    static constexpr double kUnprovenWarmUpSeconds = 0.5;
    static constexpr int kUnprovenRun = 3;

    // fixedLevel: kQualityAuto to adapt, starting at startLevel; else that level, always.
    explicit QualityGovernor(int fixedLevel = kQualityAuto, int startLevel = kTopQuality);

    // Feeds the time one frame took (its work and presentation, not the sleep
    // that holds the frame rate) against the budget of one frame. Returns
    // true when the level changed.
    bool AddFrame(double seconds, double budget);

    // The start level is a guess that may not hold here (the level this
    // display settled at last time, when the machine may have had more room):
    // the start-up frames then stop being skipped after kUnprovenWarmUpSeconds
    // of them, and until the first frame within kVerySlow of the budget, a
    // run of kUnprovenRun very slow frames is enough to step down two levels,
    // so a start far too high reaches a level it can hold within a second or
    // two instead of one window of twelve crawling frames after another.
    void SetStartUnproven(bool unproven) { _unproven = unproven; }

    // Frames wait for the display's vertical sync (a swap interval of 1, or a
    // browser's animation frames): steady frames at the budget may hide headroom.
    void SetPresentationSynced(bool synced) { _synced = synced; }

    int Level() const { return _level; }
    bool Automatic() const { return _automatic; }
    // The median frame time of the last full window, 0 before the first.
    double LastMedian() const { return _lastMedian; }

private:
    void Step(int delta);

    bool _automatic = true;
    int _level = kTopQuality;
    int _skip = kWarmUpFrames;
    std::array<double, kWindow> _times{};
    int _filled = 0;
    double _lastMedian = 0;
    int _fastWindows = 0;
    int _steadyWindows = 0;  // windows in a row that were not slow, while synced
    bool _synced = false;
    bool _unproven = false;
    bool _startingUp = true;    // the skipped frames are the start-up's, not a change's
    double _warmUpSeconds = 0;  // spent in the start-up frames
    int _verySlowRun = 0;       // very slow frames in a row while the start is unproven
    int _backOff = 1;
    int _windowsSinceUp = -1;  // windows since the last step up; -1: no step up pending judgement
};
