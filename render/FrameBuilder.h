// FrameBuilder: turns the scene into what one frame draws, on the CPU, so that
// the GL side only uploads and issues draw calls. Every mesh renderer becomes
// an instance of its primitive (grouped by primitive, so a whole track and a
// 150-box tower are a handful of instanced draws); every object with an
// Animator becomes the posed runner figure; UI elements become quads, in screen
// pixels under a canvas and at their world place otherwise.
//
// Colours are read as they are when the frame is built, so a colour written by
// the game during a frame shows in that frame's image. Steady frames allocate
// nothing: every list keeps its storage from frame to frame.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "common/Math.h"
#include "platform/DebugLines.h"
#include "render/CharacterFigure.h"
#include "render/Meshes.h"
#include "render/RenderMath.h"
#include "render/RenderQuality.h"
#include "render/UiDraw.h"

class Engine;
class Font;
class SceneObject;
class Canvas;
class Component;

struct InstanceData {
    float position[3];
    float rotation[4];  // quaternion x, y, z, w
    float scale[3];
    float color[4];
    float edge;  // 1: darken the edges of a box face (crates, walls), 0: smooth surface
};

struct PrimitiveBatch {
    std::vector<InstanceData> casters;      // opaque, cast a shadow
    std::vector<InstanceData> others;       // opaque, no shadow
    std::vector<InstanceData> transparent;  // alpha below 1, drawn after the opaque pass
    void Clear() {
        casters.clear();
        others.clear();
        transparent.clear();
    }
    size_t Count() const { return casters.size() + others.size() + transparent.size(); }
};

struct FrameCamera {
    bool valid = false;
    Vec3 position;
    Quat rotation;
    Vec3 forward{0, 0, 1};
    float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
    Color background{0.55f, 0.78f, 0.95f, 1};
    Mat4 view, projection, viewProj;
};

struct FrameLight {
    Vec3 towardLight;  // unit vector from a surface toward the sun
    Mat4 viewProj;     // world to the shadow map's clip space
};

struct FrameData {
    int width = 0, height = 0;
    // Nothing of the world or the scene's canvases is drawn, only overlayUi on
    // a cleared window (a full-screen ad covers everything else).
    bool sceneHidden = false;
    FrameCamera camera;
    FrameLight light;
    std::array<PrimitiveBatch, kMeshPrimitiveCount> batches;
    UiList worldUi;    // elements under no canvas, drawn in the 3D pass
    UiList screenUi;   // canvas elements, by sort order then scene order
    UiList overlayUi;  // the front end's own overlays (ads, pause)
    const std::vector<DebugLines::Line>* debugLines = nullptr;
    int figures = 0;
    size_t InstanceCount() const;
    void Clear();
};

// The half width of the world square the shadow map covers around the
// camera's point of interest (its size in texels is the quality level's).
constexpr float kShadowRadius = 36.0f;

class FrameBuilder {
public:
    explicit FrameBuilder(const Font* font) : _font(font) {}

    // Reads the scene of the engine for a drawable of width x height pixels.
    // dt advances the figures' animation (0 while the game is paused).
    void Build(const Engine& engine, int width, int height, float dt, FrameData& out);

    // The colours of the figure; the shirt takes the colour of a mesh renderer
    // on the Animator's object when there is one.
    static Color FigurePalette(FigureColor c);

private:
    struct UiItem {
        const Component* element;
        UiPlacement placement;
        int sortOrder;
        int sequence;
        float distance;
        int group;  // the object subtree whose elements move together (world elements)
    };
    struct FigureEntry {
        std::weak_ptr<char> alive;
        FigureAnimation animation;
        long long seen = 0;
    };

    void Visit(const SceneObject& o, const Pose& parentPose, const Canvas* canvas, float groupDistance,
               int group, FrameData& out);
    void AddMesh(const SceneObject& o, const Pose& pose, FrameData& out);
    void AddFigure(const SceneObject& o, const Pose& pose, FrameData& out);
    void CollectUi(const SceneObject& o, const Pose& pose, const Canvas* canvas, float groupDistance, int group);
    // Slides one world group's vertices [begin, end) sideways so that it stays inside the window.
    void KeepInsideWindow(const FrameCamera& camera, UiList& list, size_t begin, size_t end) const;
    void EmitUi(const UiItem& item, UiList& list, bool screen) const;
    // A screen object scaled up past its size (stamped in) is drawn at most as
    // wide as the window and slid inside it.
    void FitWindowWidth(const SceneObject& o, Pose& pose) const;
    void SetupCamera(const Engine& engine, FrameData& out);
    // Turns and widens the drawn view (never the game's camera) so that the
    // runner stands low on the screen and the tower's top stays under the HUD.
    void Frame(FrameCamera& cam);
    void SetupLight(FrameData& out) const;

    const Font* _font;
    float _dt = 0;
    int _width = 0, _height = 0;
    long long _frame = 0;
    int _groups = 0;
    Vec3 _cameraPosition;
    // What the view frames, as the last frame's walk found it.
    bool _sawRunner = false, _sawTower = false;
    Vec3 _runner, _towerTop;
    bool _nextSawRunner = false, _nextSawTower = false;
    Vec3 _nextRunner, _nextTowerTop;
    // The framing the view has glided to (degrees of upward turn, half the vertical field of view).
    bool _framed = false;
    float _framePitch = 0, _frameHalfFov = 30;
    std::vector<UiItem> _screenItems, _worldItems;
    std::unordered_map<const void*, FigureEntry> _figures;
    FigureParts _parts;
};
