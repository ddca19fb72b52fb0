/*
 * Runs a Dear ImGui panel over the game that steers its clock, plots the tower's state and edits
 * registered fields live. Event() takes input and tells whether it is the panel's, Advance() turns
 * the frame's time into the game's and carries out pending requests, and Draw() lists the fields,
 * samples the plots and builds the window. Accepted edits gather in _edits, which goes onto each
 * newly loaded scene and is what Save() writes; refused values wait apart in _refused.
 */
#include "panel/TuningPanel.h"

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "render/Font.h"
#include "render/GlRenderer.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kSceneName = "SampleScene";
constexpr ImU32 kRed = IM_COL32(255, 90, 90, 255);
const ImVec4 kRedText{1.0f, 0.36f, 0.36f, 1.0f};

// The copy a save goes to unless the designer names another: beside the scene.
std::string CopyPath(const std::string& scene) {
    // For scenes/main.json this gives scenes/main-tuned.json.
    std::filesystem::path p(scene);
    return (p.parent_path() / (p.stem().string() + "-tuned" + p.extension().string())).string();
}

// Element i of an array, or the value itself when it is not an array; a missing or non-numeric
// element reads as 0.
float Number(const Json& j, size_t i = 0) {
    const Json& v = j.is_array() ? (i < j.size() ? j[i] : Json()) : j;
    return v.is_number() ? v.get<float>() : 0.0f;
}

Json Array(const float* v, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

// A vertical marker over the last drawn plot at fraction x of its width.
void MarkPlot(float x, ImU32 colour) {
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    const float at = lo.x + std::clamp(x, 0.0f, 1.0f) * (hi.x - lo.x);
    ImGui::GetWindowDrawList()->AddLine({at, lo.y}, {at, hi.y}, colour, 2.0f);
}

// A horizontal marker over the last drawn plot at value v of [lo, hi].
void MarkLevel(float v, float lo, float hi, ImU32 colour) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Screen y grows downward, so the level is measured up from the bottom edge: 1.0 on a scale of
    // 0 to 1.25 lies 64 units up a plot 80 high. hi must differ from lo.
    const float y = b.y - (v - lo) / (hi - lo) * (b.y - a.y);
    ImGui::GetWindowDrawList()->AddLine({a.x, y}, {b.x, y}, colour, 1.5f);
}

}  // namespace

TuningPanel::TuningPanel(std::string scenePath, bool visible) : _scenePath(std::move(scenePath)), _visible(visible) {
    const std::string copy = CopyPath(_scenePath);
    // A path longer than the buffer is cut but still terminated; SaveSection() lets the user edit
    // this buffer in place.
    std::snprintf(_savePath, sizeof _savePath, "%s", copy.c_str());
}

TuningPanel::~TuningPanel() {
    Close();
}

// Needs the window's GL context to be current. A failure undoes the earlier steps in reverse, and
// _open is set only at the end, so Close() does nothing after a failed Open().
bool TuningPanel::Open(SDL_Window* window, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working directory
    ImGui::StyleColorsDark();
    const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* font = std::filesystem::exists(regular) ? regular : kDefaultFontPath;
    // Some font must be added before the renderer's Init() below, so a missing or unreadable file
    // falls back to ImGui's built-in one.
    if (!std::filesystem::exists(font) || !io.Fonts->AddFontFromFileTTF(font, 15.0f)) io.Fonts->AddFontDefault();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext())) {
        error = "the panel's SDL input could not be set up";
        ImGui::DestroyContext();
        return false;
    }
    if (!_renderer.Init(error)) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    _open = true;
    return true;
}

void TuningPanel::Close() {
    if (!_open) return;
    // Takes things down in the reverse order of Open(); the SDL backend's shutdown still needs the
    // ImGui context.
    _renderer.Release();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    _open = false;
}

bool TuningPanel::Event(const SDL_Event& e) {
    if (!_open) return false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        // Repeats are consumed without toggling, so holding F1 does not make the panel flicker.
        if (!e.key.repeat) _visible = !_visible;
        return true;
    }
    if (!_visible) {
        // Ends a press that was under way when the panel was hidden, so it does not still count as
        // held when the panel returns.
        _presses.Up();
        return false;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        // ImGui learns where the pointer is from motion; a press that comes
        // without one (a touch, a click after the pointer jumped) tells it first.
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = e.button.windowID;
        motion.motion.x = e.button.x;
        motion.motion.y = e.button.y;
        ImGui_ImplSDL2_ProcessEvent(&motion);
        ImGui::GetIO().MousePos = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
    }
    if (e.type == SDL_KEYDOWN) {
        // Notes the keys pressed since the last drawn frame. A press beyond the array's size is
        // not noted, and its release goes straight through.
        if (_tappedCount < static_cast<int>(_tapped.size())) _tapped[_tappedCount++] = e.key.keysym.scancode;
    } else if (e.type == SDL_KEYUP && _heldUpCount < static_cast<int>(_heldUps.size())) {
        // ImGui sees a key only as held or not when its frame begins, so a tap
        // whose press and release both come before the next frame (a quick
        // Enter at the panel's frame rate) would never be seen: the release
        // waits until a frame has seen the press.
        for (int i = 0; i < _tappedCount; ++i)
            if (_tapped[i] == e.key.keysym.scancode) {
                // Draw() replays the stored release once its frame is done. A key pressed before
                // the last drawn frame is not in _tapped, so its release is not delayed.
                _heldUps[_heldUpCount++] = e;
                return ImGui::GetIO().WantCaptureKeyboard;
            }
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    // ImGui works out its capture flags when a frame begins, so here they still describe the last
    // one; a press on a spot never hovered needs the test against the panel's rect as well.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // On the panel, the press is the panel's, hovered first or not.
            return _presses.Down(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) ||
                   io.WantCaptureMouse;
        case SDL_MOUSEBUTTONUP:
            // Up() stands first because it also ends the held press; after the flag, the short
            // circuit could skip it.
            return _presses.Up() || io.WantCaptureMouse;
        case SDL_MOUSEMOTION:
            return _presses.Move() || io.WantCaptureMouse;
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // Touches come as mouse events too; those decide.
            return _presses.Move();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void TuningPanel::SetSpeed(float speed) {
    // std::clamp would let NaN through, so a speed that is not finite becomes 1 first. 0.05
    // becomes 0.1 and 3 becomes 1.
    _speed = std::isfinite(speed) ? std::clamp(speed, 0.1f, 1.0f) : 1.0f;
}

// The live field is set first and the value remembered only if it was accepted, so a refused value
// never enters _edits from here.
bool TuningPanel::Edit(const TuningField& f, const Json& value, std::string& problem) {
    if (!ApplyTuning(f, value, problem)) return false;
    Remember(f.key, value);
    return true;
}

const SaveReport& TuningPanel::Save(const std::string& to) {
    // Only the edits go to the file; other values that changed while the game ran are not passed
    // on.
    _saved = SaveTuning(_scenePath, to, _edits);
    _hasSaved = true;
    return _saved;
}

// Keeps one entry per key with the latest value, so a drag that reports fifty values leaves a
// single edit.
void TuningPanel::Remember(const TuningKey& key, const Json& value) {
    for (TuningEdit& e : _edits)
        if (e.key == key) {
            e.value = value;
            return;
        }
    _edits.push_back({key, value});
}

// A new scene (a restart, the next level) starts from the file's values: the
// edits go on it again.
void TuningPanel::Reapply(Engine& engine) {
    if (_edits.empty()) return;
    // Listed from the new scene, because each entry points at a behaviour of the scene it was
    // listed from.
    const std::vector<TuningField> fields = ListTuningFields(engine.scene);
    for (const TuningEdit& e : _edits)
        for (const TuningField& f : fields)
            if (f.key == e.key) {
                std::string problem;
                // An edit that is refused here, or whose key matches no field, stays in _edits and
                // is tried again after the next load.
                if (!ApplyTuning(f, e.value, problem))
                    engine.log.Write("tuning panel: " + e.key.Text() + " not applied again: " + problem);
            }
}

// Returns the time the game moves on by: 0 while paused, one fixed step for a single step,
// otherwise dt times the speed. A hidden panel holds nothing back: dt passes unchanged even if
// pause or a slower speed is set.
float TuningPanel::Advance(Engine& engine, float dt) {
    // Comes before the visibility test, so hiding the panel right after a drop still lets go of
    // the key. The frame count must have moved on first, or the game might never see the key held.
    if (_releaseDrop && engine.time.frameCount != _dropFrame) {
        engine.feed.spaceHeld = false;
        _releaseDrop = false;
    }
    // The restart waits for this point instead of happening inside Draw(), whose sections still
    // use _fields and _tower, and those point into the current scene.
    if (_visible && _restart) {
        _restart = false;
        engine.LoadSceneNow(kSceneName);
    }
    // The load count shows a new scene whoever asked for it. Checked before the hidden panel's
    // early return, so the edits go on again then too.
    if (engine.SceneLoads() != _sceneLoads) {
        _sceneLoads = engine.SceneLoads();
        Reapply(engine);
    }
    if (!_visible) return dt;
    if (_dropBox) {
        // The tower's development drop: one box for the one frame the key is held.
        _dropBox = false;
        engine.feed.spaceHeld = true;
        _releaseDrop = true;
        _dropFrame = engine.time.frameCount;
    }
    if (_paused) {
        if (!_stepOnce) return 0.0f;
        _stepOnce = false;
        // A single step ignores the speed, so it is a whole fixed step even at 0.1x.
        return static_cast<float>(engine.time.fixedDeltaTime);
    }
    return dt * _speed;
}

// Called only from Draw(), so the curves gain no samples while the panel is hidden.
void TuningPanel::Record(Engine& engine, float realDt, double frameSeconds) {
    _frameMs.Push(static_cast<float>(frameSeconds * 1000.0));
    _fixedMs.Push(static_cast<float>(engine.lastFixedStepSeconds * 1000.0));
    // A running average that moves 5 % of the way each frame: from 60, a frame of 1/30 s gives 60
    // + (30 - 60) * 0.05 = 58.5. The first sample is taken whole, or the figure would creep up
    // from 0.
    if (realDt > 0) _fps = _fps <= 0 ? 1.0f / realDt : _fps + (1.0f / realDt - _fps) * 0.05f;
    if (_tower) {
        const Vec3 lean = _tower->topPosition - _tower->Object().Position();
        // The lean from upright in degrees within the x-y plane, positive toward +x: a top 1
        // across and 10 up gives about 5.7. atan2 also copes with a height of 0.
        _lean.Push(std::atan2(lean.x, lean.y) * 57.29578f);
        _wind.Push(_tower->TopWind().x);
    }
}

void TuningPanel::Draw(Engine& engine, const RenderStats& stats, float realDt, double frameSeconds) {
    if (!_open || !_visible) return;
    // Made anew each draw because the entries point into the live scene, which may have been
    // replaced since the last one; _tower is looked up again for the same reason, and the first
    // tower in the list is the one plotted.
    _fields = ListTuningFields(engine.scene);
    _tower = nullptr;
    for (const TuningField& f : _fields)
        if (f.key.className == TowerController::kClassName) {
            _tower = static_cast<TowerController*>(f.behaviour);
            break;
        }
    Record(engine, realDt, frameSeconds);

    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Placed for the window's shape when it opens and again whenever the window changes size.
    const bool reshaped = display.x != _placedFor[0] || display.y != _placedFor[1];
    if (reshaped) {
        const PanelRect place = PanelPlace(display.x, display.y);
        ImGui::SetNextWindowPos({place.x, place.y});
        ImGui::SetNextWindowSize({place.width, place.height});
        _placedFor[0] = display.x;
        _placedFor[1] = display.y;
    }
    // However it is moved or resized, it stays inside the window.
    ImGui::SetNextWindowSizeConstraints({std::min(200.0f, display.x), std::min(120.0f, display.y)},
                                        {display.x, display.y});
    // Nearly opaque: the HUD under it would read through the plots.
    ImGui::SetNextWindowBgAlpha(0.97f);
    // Begin() returns false for a collapsed window. The contents are then skipped, but End() must
    // still be called.
    const bool shown = ImGui::Begin("Tuning panel (F1 hides it)");
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Taken after Begin(), when the window's real place is known, and also when collapsed, so
    // Event() tests presses against what was last drawn.
    _presses.SetRect({at.x, at.y, size.x, size.y});
    if (shown) {
        // Room for the labels beside their fields on a narrow panel.
        ImGui::PushItemWidth(-ImGui::GetFontSize() * 8.5f);
        if (ImGui::CollapsingHeader("Run", ImGuiTreeNodeFlags_DefaultOpen)) RunSection(engine);
        if (ImGui::CollapsingHeader("Tower", ImGuiTreeNodeFlags_DefaultOpen)) TowerSection();
        if (ImGui::CollapsingHeader("Frame", ImGuiTreeNodeFlags_DefaultOpen)) FrameSection(engine, stats);
        if (ImGui::CollapsingHeader("Tuning", ImGuiTreeNodeFlags_DefaultOpen)) TuningSection();
        if (ImGui::CollapsingHeader("Save", ImGuiTreeNodeFlags_DefaultOpen)) SaveSection();
        ImGui::PopItemWidth();
    }
    ImGui::End();
    ImGui::Render();
    _renderer.Render(ImGui::GetDrawData());
    // This frame saw the presses; their releases count from the next.
    for (int i = 0; i < _heldUpCount; ++i) ImGui_ImplSDL2_ProcessEvent(&_heldUps[i]);
    // With both lists emptied, a key still held now has its later release passed on at once.
    _heldUpCount = 0;
    _tappedCount = 0;
}

void TuningPanel::RunSection(Engine& engine) {
    bool paused = _paused;
    // The next button on this row when it fits, else on the next row.
    auto sameRowFor = [](const char* label) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width = ImGui::CalcTextSize(label).x + 2 * style.FramePadding.x;
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // With the last item ending at 200, a spacing of 8 and a button 90 wide, the row must
        // reach at least 298.
        if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right) ImGui::SameLine();
    };
    if (ImGui::Checkbox("Pause", &paused)) SetPaused(paused);
    sameRowFor("One fixed step");
    ImGui::BeginDisabled(!_paused);
    if (ImGui::Button("One fixed step")) StepOnce();
    ImGui::EndDisabled();
    sameRowFor("Restart level");
    if (ImGui::Button("Restart level")) Restart();
    sameRowFor("Drop a box");
    ImGui::BeginDisabled(!_tower || !_tower->debugBoxPrefab);
    if (ImGui::Button("Drop a box")) DropBox();
    ImGui::EndDisabled();
    float speed = _speed;
    if (ImGui::SliderFloat("Speed", &speed, 0.1f, 1.0f, "%.2fx", ImGuiSliderFlags_AlwaysClamp)) SetSpeed(speed);
    ImGui::Text("game time %.2f s, frame %lld", engine.time.gameTime, static_cast<long long>(engine.time.frameCount));
}

void TuningPanel::TowerSection() {
    if (!_tower) {
        ImGui::TextDisabled("no tower in this scene");
        return;
    }
    // Limited to the plot's buffer: a taller tower shows its first boxes only, and the caption
    // counts just those.
    const int n = std::min<int>(_tower->NumberOfBox(), static_cast<int>(_instability.size()));
    // The scale reaches at least 1.25, so the line at 1 stays inside the plot; an instability of 2
    // stretches it to 2.2.
    float most = 1.25f;
    for (int i = 0; i < n; ++i) {
        _instability[i] = _tower->boxes[i]->instability;
        most = std::max(most, _instability[i] * 1.1f);
    }
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "instability of %d boxes (breaks above 1)", n);
    ImGui::PlotHistogram("##instability", _instability.data(), n, 0, overlay, 0.0f, most, {ImGui::GetContentRegionAvail().x, 80});
    MarkLevel(1.0f, 0.0f, most, kRed);

    // The newest sample sits one slot before next, wrapping round: next 0 leads to slot kSamples -
    // 1. Adding kSamples first keeps the index from going negative.
    std::snprintf(overlay, sizeof overlay, "lean of the top %.1f deg", _lean.count ? _lean.values[(_lean.next + kSamples - 1) % kSamples] : 0.0f);
    ImGui::PlotLines("##lean", _lean.values.data(), _lean.count, _lean.Offset(), overlay, -30.0f, 30.0f, {ImGui::GetContentRegionAvail().x, 60});
    std::snprintf(overlay, sizeof overlay, "wind on the top %.3f", _wind.count ? _wind.values[(_wind.next + kSamples - 1) % kSamples] : 0.0f);
    // FLT_MAX at both ends makes ImGui fit the scale to the samples, whereas the lean above keeps
    // a fixed 30 degrees each way so that upright stays in the middle.
    ImGui::PlotLines("##wind", _wind.values.data(), _wind.count, _wind.Offset(), overlay, FLT_MAX, FLT_MAX, {ImGui::GetContentRegionAvail().x, 60});

    const int keys = static_cast<int>(_breakCurve.size());
    float top = 1.0f;
    for (int i = 0; i < keys; ++i) {
        // Samples the curve at whole box counts, from 0 to keys - 1.
        _breakCurve[i] = _tower->breakAngles.Evaluate(static_cast<float>(i));
        top = std::max(top, _breakCurve[i] * 1.1f);
    }
    const float here = _tower->breakAngles.Evaluate(static_cast<float>(_tower->NumberOfBox()));
    std::snprintf(overlay, sizeof overlay, "break angle by box: %.1f deg at %d boxes", here, _tower->NumberOfBox());
    ImGui::PlotLines("##break", _breakCurve.data(), keys, 0, overlay, 0.0f, top, {ImGui::GetContentRegionAvail().x, 70});
    // The last sample stands for keys - 1 boxes, hence the divisor: with 41 samples, 10 boxes fall
    // at 0.25. A taller tower is marked at the right edge.
    MarkPlot(static_cast<float>(_tower->NumberOfBox()) / static_cast<float>(keys - 1), kRed);
}

void TuningPanel::FrameSection(const Engine& engine, const RenderStats& stats) {
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "frame %.2f ms",
                  _frameMs.count ? _frameMs.values[(_frameMs.next + kSamples - 1) % kSamples] : 0.0f);
    // The bottom is pinned to 0 and only the top follows the samples, so small jitter does not
    // fill the whole plot.
    ImGui::PlotLines("##frame", _frameMs.values.data(), _frameMs.count, _frameMs.Offset(), overlay, 0.0f, FLT_MAX,
                     {ImGui::GetContentRegionAvail().x, 50});
    std::snprintf(overlay, sizeof overlay, "fixed step %.3f ms", engine.lastFixedStepSeconds * 1000.0);
    ImGui::PlotLines("##fixed", _fixedMs.values.data(), _fixedMs.count, _fixedMs.Offset(), overlay, 0.0f, FLT_MAX,
                     {ImGui::GetContentRegionAvail().x, 50});
    ImGui::Text("%.0f fps   %d draw calls   %d boxes", _fps, stats.drawCalls, _tower ? _tower->NumberOfBox() : 0);
}

void TuningPanel::TuningSection() {
    ImGui::TextDisabled("%zu edited; a value in red is refused and not applied", _edits.size());
    std::string group;
    bool open = false;
    for (const TuningField& f : _fields) {
        const std::string name = f.key.className + "  " + f.key.objectPath;
        // Relies on the fields of one behaviour standing together in the list: a change of name
        // closes the old group and starts the next. TreePop() may be called only for a node that
        // opened, which is what open records.
        if (name != group) {
            if (open) ImGui::TreePop();
            group = name;
            open = ImGui::TreeNodeEx(name.c_str(), f.key.className == TowerController::kClassName
                                                       ? ImGuiTreeNodeFlags_DefaultOpen
                                                       : ImGuiTreeNodeFlags_None);
        }
        if (open) Field(f);
    }
    if (open) ImGui::TreePop();
}

void TuningPanel::Field(const TuningField& f) {
    // Different behaviours can have fields of the same name, so the full key gives each widget its
    // own ImGui id.
    ImGui::PushID(f.key.Text().c_str());
    // A refused value is shown in place of the live one, so the user can go on correcting it while
    // the field keeps its last accepted value.
    const auto refused = std::find_if(_refused.begin(), _refused.end(), [&](const Refused& r) { return r.key == f.key; });
    const bool isRefused = refused != _refused.end();
    Json value = isRefused ? refused->value : f.Value();
    const char* label = f.key.field.c_str();
    bool changed = false;
    if (isRefused) ImGui::PushStyleColor(ImGuiCol_Text, kRedText);
    switch (f.info->kind) {
        case FieldKind::Bool: {
            bool b = value.is_boolean() && value.get<bool>();
            if ((changed = ImGui::Checkbox(label, &b))) value = b;
            break;
        }
        case FieldKind::Int: {
            int i = value.is_number_integer() ? value.get<int>() : 0;
            if ((changed = ImGui::DragInt(label, &i, 0.25f))) value = i;
            break;
        }
        case FieldKind::Float: {
            float v = Number(value);
            // A range from the value first shown: 0..4x for a positive one,
            // symmetric for a negative one; Ctrl+click types any value.
            auto range = _ranges.find(f.key.Text());
            // The range is stored once per field; worked out from the current value each frame, it
            // would run away as the value is dragged. First seen at 2.5 the limit is 10, at 0.1 it
            // is 1.
            if (range == _ranges.end()) range = _ranges.emplace(f.key.Text(), std::max(1.0f, 4 * std::fabs(v))).first;
            const float hi = range->second, lo = v < 0 ? -hi : 0.0f;
            if ((changed = ImGui::DragFloat(label, &v, hi / 400, lo, hi, "%.4g"))) value = v;
            break;
        }
        case FieldKind::Vec3:
        case FieldKind::Quat: {
            // A Quat is edited as three angles in degrees. Equal bounds of 0 and 0 mean no limit
            // to ImGui.
            float v[3] = {Number(value, 0), Number(value, 1), Number(value, 2)};
            const bool angle = f.info->kind == FieldKind::Quat;
            if ((changed = ImGui::DragFloat3(label, v, angle ? 0.25f : 0.01f, 0, 0, angle ? "%.1f deg" : "%.3f")))
                value = Array(v, 3);
            break;
        }
        case FieldKind::Color: {
            float c[4] = {Number(value, 0), Number(value, 1), Number(value, 2), Number(value, 3)};
            if ((changed = ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float))) value = Array(c, 4);
            break;
        }
        case FieldKind::AngleCurve: {
            if (ImGui::TreeNode(label)) {
                ImGui::TextDisabled("box, angle, in tangent, out tangent");
                for (size_t i = 0; i < value.size(); ++i) {
                    float k[4] = {Number(value[i], 0), Number(value[i], 1), Number(value[i], 2), Number(value[i], 3)};
                    ImGui::PushID(static_cast<int>(i));
                    // The rows share one label and differ only by the pushed index. A change
                    // rebuilds that key alone, but the whole curve is then submitted as one value.
                    if (ImGui::DragFloat4("##key", k, 0.05f, 0, 0, "%.2f")) {
                        value[i] = Array(k, 4);
                        changed = true;
                    }
                    ImGui::PopID();
                }
                ImGui::TreePop();
            }
            break;
        }
        case FieldKind::Text:
            ImGui::Text("%s: %s", label, value.is_string() ? value.get<std::string>().c_str() : "");
            break;
        default:
            ImGui::TextDisabled("%s  (%s, set in the scene file)", label,
                                f.info->targetType.empty() ? FieldKindName(f.info->kind) : f.info->targetType.c_str());
            break;
    }
    if (isRefused) {
        ImGui::PopStyleColor();
        ImGui::TextColored(kRedText, "  %s", refused->reason.c_str());
    }
    // Keeps at most one refusal per key: an accepted value removes it, another refused one
    // overwrites its value and reason. The iterator found above is still valid, since Edit() does
    // not touch _refused.
    if (changed) {
        std::string problem;
        if (Edit(f, value, problem)) {
            if (isRefused) _refused.erase(refused);
        } else if (isRefused) {
            refused->value = value;
            refused->reason = problem;
        } else {
            _refused.push_back({f.key, value, problem});
        }
    }
    ImGui::PopID();
}

void TuningPanel::SaveSection() {
    ImGui::TextWrapped("Scene file: %s", _scenePath.c_str());
    ImGui::BeginDisabled(_edits.empty());
    if (ImGui::Button("Save into the scene file")) Save(_scenePath);
    ImGui::SameLine();
    if (ImGui::Button("Save a copy")) Save(_savePath);
    ImGui::EndDisabled();
    ImGui::InputText("copy", _savePath, sizeof _savePath);
    // The last save's outcome stays on show until another save replaces it.
    if (!_hasSaved) return;
    if (_saved.ok) {
        ImGui::Text("Saved: %zu changed", _saved.changes.size());
        for (const std::string& c : _saved.changes) ImGui::BulletText("%s", c.c_str());
    } else {
        for (const std::string& e : _saved.errors) ImGui::TextColored(kRedText, "%s", e.c_str());
    }
}
