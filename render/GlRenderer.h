// GlRenderer: draws a FrameData with OpenGL ES 3.0. One frame is:
//  1. the shadow map (instanced depth of every shadow caster);
//  2. the 3D image at the quality level's internal resolution, multisampled
//     when the level asks for it: the lit opaque instances, the sky where
//     nothing opaque stands, see-through instances, UI in the world, debug
//     lines;
//  3. the multisampled image resolved into a single-sample texture of the
//     same format and size (the only blit: a resolve straight into the window
//     fails wherever the window's format differs, as a 24-bit X visual's does);
//  4. into the window's own framebuffer, whatever its format: that texture
//     drawn over the whole drawable (upscaled), then canvas UI and overlays
//     at the window's full resolution, so text stays sharp at any level.
// After Draw the window's framebuffer is still bound with the full viewport:
// an overlay of the front end's own (a tuning panel) draws there, after the
// game and before the swap, and a screenshot taken then holds it too.
//
// Every primitive is one instanced draw per pass, so the draw count depends on
// the number of primitive kinds, not on the number of objects.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "render/FrameBuilder.h"
#include "render/Gl.h"
#include "render/RenderQuality.h"

class DeviceLog;
class Font;

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;  // drawn (in the shadow pass, the lit passes or both)
    int culled = 0;     // left out: no view touches them
    int coarse = 0;     // of those drawn, spheres drawn with the coarse sphere
    int uiQuads = 0;
    int renderWidth = 0, renderHeight = 0;  // the 3D image's internal size
    int samples = 0;                        // its multisampling in use
};

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL ES 3.0 context. On failure returns false with the reason.
    // GL trouble found later (a target the driver refuses, an error while
    // presenting) goes to log, once per kind; to stderr without one.
    bool Init(const Font& font, std::string& error, DeviceLog* log = nullptr);
    // The level the next frames are drawn at. Multisampling the context cannot
    // give falls back to fewer samples, down to none.
    void SetQuality(const QualityLevel& quality) { _quality = quality; }
    // Draws a small made-up frame with every pass and state a frame of the
    // game uses, at width x height and the current quality, and waits for it:
    // a driver that compiles its shaders on their first draw (Mesa's software
    // rasteriser takes half a second) does so here, before the window shows,
    // instead of in the player's first frames. The window's framebuffer holds
    // junk afterwards, which the next Draw covers.
    void WarmUp(int width, int height);
    const QualityLevel& Quality() const { return _quality; }
    // Draws the frame into the window's framebuffer (drawable size frame.width x frame.height);
    // of a frame with sceneHidden, only its overlays, on a cleared window.
    void Draw(const FrameData& frame);
    const RenderStats& Stats() const { return _stats; }
    // Reads the window's framebuffer as tightly packed RGBA rows, bottom row
    // first: the picture the next swap shows the player, in the window's own
    // colour depth. Call it after Draw and before the swap.
    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizeiptr instanceCapacity = 0;
        GLsizei indexCount = 0;
        bool closed = true;
    };
    void CreateMeshes();
    void EnsureShadowMap(int size);
    void EnsureTargets(int width, int height, int samples);
    bool BuildMultisampled(int width, int height, int samples);
    void Present(const FrameData& frame);
    void DrawOverlaysOnly(const FrameData& frame);
    void CheckErrors(const char* where);
    void Report(const std::string& line);
    void UploadInstances(const FrameData& frame);
    void PointInstances(Mesh& m, size_t first);
    void DrawShadows(const FrameData& frame);
    void DrawSky(const FrameData& frame);
    void DrawLit(const FrameData& frame, bool transparent);
    void DrawUi(const UiList& list, const Mat4& viewProj, const FrameData& frame, bool world);
    void DrawLines(const FrameData& frame);
    void SetLitUniforms(const FrameData& frame);
    void Release();

    std::array<GLuint, 3> _litVariants{};  // by shadow taps: 1, 4, 12
    GLuint _lit = 0, _depth = 0, _sky = 0, _ui = 0, _line = 0, _upscale = 0;
    // One mesh per primitive, then the coarse sphere for spheres seen small.
    static constexpr int kCoarseSphere = kMeshPrimitiveCount;
    static constexpr int kDrawnMeshes = kMeshPrimitiveCount + 1;
    std::array<Mesh, kDrawnMeshes> _meshes{};
    std::array<size_t, kDrawnMeshes> _litFirst{}, _opaqueCount{}, _casterCount{}, _transparentCount{};
    std::vector<InstanceData> _staging;
    QualityLevel _quality;
    GLuint _shadowFbo = 0, _shadowTexture = 0;
    int _shadowSize = 0;
    // The multisampled 3D target (when samples > 0) and the single-sample image
    // it resolves into, which is drawn into directly when there is no multisampling.
    GLuint _msFbo = 0, _msColor = 0, _msDepth = 0;
    GLuint _imageFbo = 0, _imageTexture = 0, _imageDepth = 0;
    int _targetWidth = 0, _targetHeight = 0, _targetSamples = -1, _samplesInUse = 0;
    int _maxSamples = 0;
    DeviceLog* _log = nullptr;
    std::vector<unsigned> _reported;  // GL errors already logged, so a broken frame logs once, not 60 times a second
    GLuint _uiVao = 0, _uiVertices = 0, _uiIndices = 0, _atlas = 0;
    GLsizeiptr _uiCapacity = 0;
    int _uiIndexQuads = 0;
    GLuint _lineVao = 0, _lineVertices = 0;
    GLsizeiptr _lineCapacity = 0;
    std::vector<float> _lineStaging;
    GLuint _emptyVao = 0;
    RenderStats _stats;
    bool _created = false;
};
