// GlRenderer: draws a FrameData with OpenGL ES 3.0. One frame is: the shadow
// map (instanced depth of every shadow caster), then into a multisampled
// target the sky, the lit opaque instances, see-through instances, UI in the
// world, debug lines, canvas UI and overlays; then a resolve to the window.
// Every primitive is one instanced draw per pass, so the draw count depends on
// the number of primitive kinds, not on the number of objects.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "render/FrameBuilder.h"
#include "render/Gl.h"

class Font;

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int uiQuads = 0;
};

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL ES 3.0 context. On failure returns false with the reason.
    bool Init(const Font& font, std::string& error);
    // Draws the frame into the window's framebuffer (drawable size frame.width x frame.height).
    void Draw(const FrameData& frame);
    const RenderStats& Stats() const { return _stats; }
    // Reads the last drawn frame as tightly packed RGBA rows, bottom row first.
    // It reads the renderer's own target, so it works whatever the window shows.
    void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizeiptr instanceCapacity = 0;
        GLsizei indexCount = 0;
        bool closed = true;
    };
    void CreateMeshes();
    void EnsureTargets(int width, int height);
    void UploadInstances(const FrameData& frame);
    void PointInstances(Mesh& m, size_t first);
    void DrawShadows(const FrameData& frame);
    void DrawSky(const FrameData& frame);
    void DrawLit(const FrameData& frame, bool transparent);
    void DrawUi(const UiList& list, const Mat4& viewProj, const FrameData& frame, bool world);
    void DrawLines(const FrameData& frame);
    void SetLitUniforms(const FrameData& frame);
    void Release();

    GLuint _lit = 0, _depth = 0, _sky = 0, _ui = 0, _line = 0;
    std::array<Mesh, kMeshPrimitiveCount> _meshes{};
    std::array<size_t, kMeshPrimitiveCount> _opaqueCount{}, _casterCount{}, _transparentCount{};
    std::vector<InstanceData> _staging;
    GLuint _shadowFbo = 0, _shadowTexture = 0;
    GLuint _msFbo = 0, _msColor = 0, _msDepth = 0;
    GLuint _resolveFbo = 0, _resolveColor = 0;
    int _resolveWidth = 0, _resolveHeight = 0;
    int _targetWidth = 0, _targetHeight = 0, _samples = 0;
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
