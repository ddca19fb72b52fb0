// The tuning panel: Dear ImGui over the game window, for the people who balance
// the game. F1 shows and hides it.
//  - Tuning: every field of the tower, character, fever and camera behaviours
//    of the running scene, from the behaviour registry, edited live. A value
//    the scene loader would refuse shows in red with the reason and is not
//    applied. Edits outlive a restart or the next level: they are applied
//    again to each scene that loads.
//  - Tower: each box's instability, the top point's lean and its wind over the
//    last seconds, the break-angle curve with the current box count marked.
//  - Frame: frame time and fixed-step time, draw calls, boxes, fps.
//  - Run: pause, one fixed step at a time, slow motion, restart the level,
//    drop a box onto the tower.
//  - Save: the edits written into the scene file or a copy, checked by loading
//    the result, with the list of what changed.
// Hidden, it draws nothing and runs the game as if it were not there.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panel/PanelLayout.h"
#include "panel/PanelRenderer.h"
#include "panel/SceneSave.h"
#include "panel/TuningFields.h"
#include "render/WindowTool.h"

class TowerController;

class TuningPanel : public WindowTool {
public:
    // scenePath: the file the running scene was read from, where Save writes.
    TuningPanel(std::string scenePath, bool visible);
    ~TuningPanel() override;

    bool Open(SDL_Window* window, std::string& error) override;
    bool Event(const SDL_Event& e) override;
    float Advance(Engine& engine, float dt) override;
    void Draw(Engine& engine, const RenderStats& stats, float realDt, double frameSeconds) override;
    void Close() override;

    bool Visible() const { return _visible; }
    void SetVisible(bool visible) { _visible = visible; }

    // What the panel's controls do. Pause, one step and speed hold only while
    // the panel shows; edits hold until the program ends.
    void SetPaused(bool paused) { _paused = paused; }
    bool Paused() const { return _paused; }
    void StepOnce() { _stepOnce = true; }
    void SetSpeed(float speed);  // held within 0.1..1
    float Speed() const { return _speed; }
    void Restart() { _restart = true; }
    void DropBox() { _dropBox = true; }
    // Applies a value to a live field and keeps it as an edit; refused as ApplyTuning refuses.
    bool Edit(const TuningField& f, const nlohmann::ordered_json& value, std::string& problem);
    const std::vector<TuningEdit>& Edits() const { return _edits; }
    // Writes the edits into `to` (the scene file or a copy), read from the scene file.
    const SaveReport& Save(const std::string& to);

private:
    // The last N samples of a value, oldest first from `next` once full.
    template <int N>
    struct History {
        std::array<float, N> values{};
        int next = 0, count = 0;
        void Push(float v) {
            values[next] = v;
            next = (next + 1) % N;
            if (count < N) ++count;
        }
        int Offset() const { return count < N ? 0 : next; }
    };
    static constexpr int kSamples = 600;  // ten seconds at 60 frames a second

    void Record(Engine& engine, float realDt, double frameSeconds);
    void Reapply(Engine& engine);
    void Remember(const TuningKey& key, const nlohmann::ordered_json& value);
    void TuningSection();
    void Field(const TuningField& f);
    void TowerSection();
    void FrameSection(const Engine& engine, const RenderStats& stats);
    void RunSection(Engine& engine);
    void SaveSection();

    std::string _scenePath;
    PanelPresses _presses;
    // Keys pressed since the last frame began, and releases held back for a
    // frame because their press came after that frame began (see Event).
    std::array<SDL_Scancode, 16> _tapped{};
    int _tappedCount = 0;
    std::array<SDL_Event, 16> _heldUps{};
    int _heldUpCount = 0;
    float _placedFor[2] = {0, 0};  // the window size the panel was last placed for
    bool _visible = false;
    bool _open = false;  // ImGui and the GL objects are set up
    PanelRenderer _renderer;
    std::vector<TuningField> _fields;
    std::vector<TuningEdit> _edits;
    // A refused value per field: shown in red with the reason until replaced.
    struct Refused {
        TuningKey key;
        nlohmann::ordered_json value;
        std::string reason;
    };
    std::vector<Refused> _refused;
    // Each float's range, from the value it had when first shown.
    std::map<std::string, float> _ranges;
    int _sceneLoads = -1;

    bool _paused = false, _stepOnce = false, _dropBox = false, _releaseDrop = false, _restart = false;
    float _speed = 1.0f;
    long long _dropFrame = 0;

    TowerController* _tower = nullptr;
    std::array<float, 150> _instability{};
    std::array<float, 151> _breakCurve{};
    History<kSamples> _lean, _wind, _frameMs, _fixedMs;
    float _fps = 0;

    char _savePath[1024] = {};
    SaveReport _saved;
    bool _hasSaved = false;
};
