/*
 * Draws a composed frame with OpenGL ES 3.0: the world goes into an offscreen image at the quality
 * level's resolution, the image is stretched over the window, and the screen quads go on top at
 * full window resolution. Draw sizes the targets first, then packs the instances in view into one
 * buffer per mesh; the offsets and counts from that packing tell the shadow, opaque and
 * see-through passes which range to draw. GL state carries over from pass to pass, so each pass
 * sets the depth, blend and culling state it depends on. Init comes before any drawing, and all of
 * it needs the same GL context current.
 */
#include "render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/Log.h"
#include "render/Font.h"
#include "render/Gl.h"
#include "render/InstanceCulling.h"
#include "render/Shaders.h"
#include "render/UiDraw.h"

namespace {

// Distances in world units. The shaders get the start and the reciprocal of the reach, 1 / 190 or
// about 0.0053, so they can multiply instead of divide.
constexpr float kFogStart = 45.0f;
constexpr float kFogReach = 190.0f;
// The lit program is built once for each number of shadow taps a level can ask for.
constexpr std::array<int, 3> kShadowTapChoices{1, 4, 12};
// The spread of the shadow taps in shadow-map coordinates: the same penumbra
// in the world whatever the map's size.
constexpr float kShadowSpread = 2.2f / 2048.0f;

struct SkyColors {
    Vec3 zenith, horizon, ground;
};

// Drops the alpha; the sky colours are opaque.
Vec3 Rgb(Color c) {
    return {c.r, c.g, c.b};
}
// Linear blend: s = 0 gives a, s = 1 gives b. s is not clamped, so callers keep it between 0 and
// 1.
Vec3 Mix(Vec3 a, Vec3 b, float s) {
    return a + (b - a) * s;
}

// The sky follows the camera's background colour: deeper overhead, hazy and
// light at the horizon, where the fog takes the same colour.
SkyColors SkyFor(Color background) {
    // With the default background (0.55, 0.78, 0.95) this gives a zenith of about (0.41, 0.65,
    // 0.92) and a horizon of about (0.80, 0.90, 0.98).
    Vec3 base = Rgb(background);
    SkyColors s;
    s.zenith = Mix(base, Vec3{0.16f, 0.42f, 0.86f}, 0.35f);
    s.horizon = Mix(base, Vec3{1, 1, 1}, 0.55f);
    // Built from the horizon just computed, so the two stay close in colour where they meet; the
    // horizon has to be set first.
    s.ground = Mix(s.horizon, Vec3{0.75f, 0.78f, 0.82f}, 0.5f);
    return s;
}

// A name the linked program does not use gives -1, and glUniform calls ignore location -1, so a
// uniform the GLSL compiler dropped does no harm here.
GLint Loc(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

// The program argument serves the name lookup alone. glUniform writes to the program in use, so
// glUseProgram(program) has to come first.
void SetVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(Loc(program, name), v.x, v.y, v.z);
}

std::string Join(const char* a, const char* b) {
    return std::string(a) + b;
}

void SetSky(GLuint program, const SkyColors& sky) {
    SetVec3(program, "uZenith", sky.zenith);
    SetVec3(program, "uHorizon", sky.horizon);
    SetVec3(program, "uGround", sky.ground);
}

const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "an unknown GL error";
    }
}

// Acts on the texture bound to GL_TEXTURE_2D at the time of the call. GL's default minifying
// filter expects mipmaps, which no texture here has; without this call they would count as
// incomplete. Clamping keeps samples at the border from wrapping to the opposite side.
void SetSampling(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// If Init ever ran, its GL context must still be current here, because Release then makes GL
// calls.
GlRenderer::~GlRenderer() {
    Release();
}

// Deletes the GL objects and sets their names back to 0, so a second call returns at once. It also
// cleans up after an Init that stopped halfway: objects not yet made have the name 0, which the
// glDelete calls for arrays of names skip.
void GlRenderer::Release() {
    if (!_created) return;  // never touched GL: there may be no context to talk to
    _created = false;
    for (GLuint p : _litVariants)
        if (p) glDeleteProgram(p);
    _litVariants = {};
    // _lit is not in this list: it is a copy of one of the variants deleted above, and deleting it
    // again would be an error.
    for (GLuint p : {_depth, _sky, _ui, _line, _upscale})
        if (p) glDeleteProgram(p);
    _lit = _depth = _sky = _ui = _line = _upscale = 0;
    for (Mesh& m : _meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        GLuint buffers[3] = {m.vertices, m.indices, m.instances};
        glDeleteBuffers(3, buffers);
        m = Mesh{};
    }
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    if (_shadowTexture) glDeleteTextures(1, &_shadowTexture);
    GLuint fbos[2] = {_msFbo, _imageFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[3] = {_msColor, _msDepth, _imageDepth};
    glDeleteRenderbuffers(3, rbs);
    if (_imageTexture) glDeleteTextures(1, &_imageTexture);
    GLuint vaos[3] = {_uiVao, _lineVao, _emptyVao};
    glDeleteVertexArrays(3, vaos);
    GLuint bufs[3] = {_uiVertices, _uiIndices, _lineVertices};
    glDeleteBuffers(3, bufs);
    if (_atlas) glDeleteTextures(1, &_atlas);
    _shadowFbo = _shadowTexture = _msFbo = _msColor = _msDepth = _imageFbo = _imageTexture = _imageDepth = 0;
    // Sizes of 0 and a sample count of -1 match no real request (both Ensure methods clamp theirs
    // higher), so the next call builds the storage anew instead of returning early.
    _shadowSize = _targetWidth = _targetHeight = 0;
    _targetSamples = -1;
    _uiVao = _lineVao = _emptyVao = _uiVertices = _uiIndices = _lineVertices = _atlas = 0;
}

// Can be called again: it releases what an earlier call made first. _created is set before the
// first GL object exists, so that a failure partway still leaves Release something to act on. On
// false, error holds the reason and the renderer must not draw.
bool GlRenderer::Init(const Font& font, std::string& error, DeviceLog* log) {
    Release();
    _created = true;
    _log = log;
    // After a new Init each kind of GL error may be logged once more.
    _reported.clear();
    const std::string litVs = Join(shaders::kInstanceVertexCommon, shaders::kLitVertexMain);
    const std::string depthVs = Join(shaders::kInstanceVertexCommon, shaders::kDepthVertexMain);
    auto withSky = [](const char* header, const char* body) {
        return std::string(header) + shaders::kSkyFunction + body;
    };

    const std::string skyFs = withSky(shaders::kSkyFragmentHeader, shaders::kSkyFragment);
    const std::string uiFs = withSky(shaders::kUiFragmentHeader, shaders::kUiFragment);
    // Every variant is compiled here, so that a change of quality level during play switches
    // programs without a compile. GLSL wants the #version line first, which is why the define
    // follows the header instead of leading the source.
    for (size_t i = 0; i < kShadowTapChoices.size(); ++i) {
        const std::string taps = "#define SHADOW_TAPS " + std::to_string(kShadowTapChoices[i]) + "\n";
        const std::string litFs = withSky((shaders::kLitFragmentHeader + taps).c_str(), shaders::kLitFragment);
        _litVariants[i] = gl::BuildProgram("lit", litVs.c_str(), litFs.c_str(), error);
        if (!_litVariants[i]) return false;
    }
    // Each build runs only if the one before succeeded. The first failure therefore leaves its
    // message in error, the later names stay 0, and testing _upscale alone covers the whole chain.
    _depth = gl::BuildProgram("shadow", depthVs.c_str(), shaders::kDepthFragment, error);
    if (_depth) _sky = gl::BuildProgram("sky", shaders::kFullScreenVertex, skyFs.c_str(), error);
    if (_sky) _ui = gl::BuildProgram("ui", shaders::kUiVertex, uiFs.c_str(), error);
    if (_ui) _line = gl::BuildProgram("lines", shaders::kLineVertex, shaders::kLineFragment, error);
    if (_line)
        _upscale = gl::BuildProgram("upscale", shaders::kUpscaleVertex, shaders::kUpscaleFragment, error);
    if (!_upscale) return false;

    CreateMeshes();

    // Shadow map: a depth texture compared in the shader (hardware 2x2 filtering per tap).
    glGenTextures(1, &_shadowTexture);
    glGenFramebuffers(1, &_shadowFbo);
    // Needs both names generated above, as it fills the texture and attaches it to the
    // framebuffer. Draw calls it again, so a later quality level can change the size.
    EnsureShadowMap(_quality.shadowMapSize);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The font atlas.
    glGenTextures(1, &_atlas);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    // Atlas rows are single bytes with no padding. With GL's default alignment of 4, a row of 510
    // bytes would be read as 512 and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Atlas().data());
    SetSampling(GL_LINEAR);

    // UI quads.
    glGenVertexArrays(1, &_uiVao);
    glGenBuffers(1, &_uiVertices);
    glGenBuffers(1, &_uiIndices);
    glBindVertexArray(_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVertices);
    // The attribute numbers and types have to agree with the UI vertex shader. The two colours are
    // normalized bytes, so 255 arrives as 1.0. The last attribute reads four floats from the
    // offset of mode on, so the layout of UiVertex from there is part of this contract.
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, mode)));
    // The index buffer binding is stored in the bound vertex array, so this must happen before
    // _uiVao is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _uiIndices);
    _uiIndexQuads = 0;  // filled by the first DrawUi
    glBindVertexArray(0);

    glGenVertexArrays(1, &_lineVao);
    glGenBuffers(1, &_lineVertices);
    glBindVertexArray(_lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, _lineVertices);
    glEnableVertexAttribArray(0);
    // Seven floats, 28 bytes, for each vertex: position at byte 0, colour at byte 12. DrawLines
    // fills its staging list in the same layout.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    // A vertex array without attributes, for the sky and upscale draws, which feed no vertex data.
    glGenVertexArrays(1, &_emptyVao);

    // EnsureTargets clamps the level's sample count to this limit.
    glGetIntegerv(GL_MAX_SAMPLES, &_maxSamples);
    // Errors found here are logged but do not make Init fail.
    CheckErrors("setting up the renderer");
    return true;
}

// Gives the shadow texture new storage when the size changes and costs nothing otherwise. It
// leaves framebuffer 0 bound, so Draw calls it before binding the target it draws the world into.
void GlRenderer::EnsureShadowMap(int size) {
    // A level that asks for 0 still gets a 64 x 64 map, so the framebuffer stays complete and the
    // lit program has a texture to sample.
    size = std::max(size, 64);
    if (size == _shadowSize) return;
    _shadowSize = size;
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    SetSampling(GL_LINEAR);
    // With comparison on, a lookup returns how much of the sampled spot passes the depth test
    // rather than a depth; together with linear filtering that softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    // The framebuffer has depth and no colour, so colour writes and reads are switched off.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Fills one table with every primitive plus the coarse sphere. Apart from kCoarseSphere, an index
// in the table is the MeshPrimitive value itself, which UploadInstances relies on when it picks a
// batch.
void GlRenderer::CreateMeshes() {
    for (int i = 0; i < kDrawnMeshes; ++i) {
        MeshData data =
            i == kCoarseSphere ? BuildCoarseSphere() : BuildPrimitiveMesh(static_cast<MeshPrimitive>(i));
        Mesh& m = _meshes[static_cast<size_t>(i)];
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // Decides in DrawLit whether back faces are culled: a closed mesh hides its own, an open
        // one can be seen from behind.
        m.closed = data.closed;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vertices);
        glGenBuffers(1, &m.indices);
        glGenBuffers(1, &m.instances);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        // Indices are 16 bits wide, matching GL_UNSIGNED_SHORT in the draw calls, so one mesh can
        // address at most 65536 vertices.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        // Attributes 2 to 6 advance once per instance instead of once per vertex; 0 and 1 above
        // are the mesh's own position and normal.
        for (GLuint a = 2; a <= 6; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        PointInstances(m, 0);
        glBindVertexArray(0);
    }
}

// Points the instance attributes of a mesh's VAO at instance `first` of its
// buffer: ES 3.0 has no base instance, so a sub-range is drawn this way.
void GlRenderer::PointInstances(Mesh& m, size_t first) {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const GLsizei stride = sizeof(InstanceData);
    // InstanceData is 15 floats, 60 bytes. For first = 3 the base is 180, and the colour, 40 bytes
    // into the struct, is read from byte 220. The mesh's vertex array stays bound on return.
    const size_t base = first * sizeof(InstanceData);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, position)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, rotation)));
    glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, scale)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, color)));
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(InstanceData, edge)));
}

// The single-sample image always exists (it is what the window shows); the
// multisampled target only while the level asks for samples and the context
// can make them.
void GlRenderer::EnsureTargets(int width, int height, int samples) {
    samples = std::clamp(samples, 0, _maxSamples);
    // Compares with the samples asked for, not the ones obtained. A driver that refused 4 and
    // settled for 2 is therefore not asked again on every frame.
    if (width == _targetWidth && height == _targetHeight && samples == _targetSamples) return;
    _targetWidth = width;
    _targetHeight = height;
    _targetSamples = samples;
    if (!_imageFbo) {
        glGenFramebuffers(1, &_imageFbo);
        glGenTextures(1, &_imageTexture);
        glGenRenderbuffers(1, &_imageDepth);
    }
    glBindTexture(GL_TEXTURE_2D, _imageTexture);
    // Replaces the storage under the same texture name; the old picture is lost, which is fine
    // because each scene frame redraws it in full.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetSampling(GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, _imageFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _imageTexture, 0);
    _samplesInUse = 0;
    // Multisampling the driver refuses (incomplete target, or an error) falls
    // back to fewer samples, then to drawing the image directly.
    for (int s = samples; s > 0; s /= 2) {
        // The loop halves the count after each refusal: 8, 4, 2, 1. If all are refused,
        // _samplesInUse stays 0 and Draw uses the image's framebuffer directly.
        if (BuildMultisampled(width, height, s)) {
            _samplesInUse = s;
            break;
        }
        Report("multisampling x" + std::to_string(s) + " is not available here; trying fewer samples");
    }
    // Without multisampling the image is drawn into directly and needs a depth buffer of its own.
    glBindRenderbuffer(GL_RENDERBUFFER, _imageDepth);
    // While multisampling is in use this buffer shrinks to a single pixel to save memory. It is
    // detached below in that case, because GL limits drawing to the area all attachments share.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _samplesInUse ? 1 : width, _samplesInUse ? 1 : height);
    glBindFramebuffer(GL_FRAMEBUFFER, _imageFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              _samplesInUse ? 0 : _imageDepth);
    // An incomplete target is reported and the frame goes on; the window's own overlays do not
    // depend on this image.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Report("the render target of " + std::to_string(width) + "x" + std::to_string(height) +
               " is incomplete; the picture will be missing");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Tries one sample count and returns whether the driver took it. The caller reads success as
// permission to draw into _msFbo, so a partial setup must return false.
bool GlRenderer::BuildMultisampled(int width, int height, int samples) {
    // Clears errors raised earlier, so that the check at the end judges these calls alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!_msFbo) {
        glGenFramebuffers(1, &_msFbo);
        glGenRenderbuffers(1, &_msColor);
        glGenRenderbuffers(1, &_msDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, _msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, _msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, _msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msDepth);
    // Both tests are needed: a driver may signal a refused allocation through the framebuffer
    // status or through an error.
    const bool ok =
        glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// Each mesh's buffer holds, in order: the shadow casters only the sun sees
// (they shadow what is in view from outside it), the casters in view, the
// other opaque instances in view, the see-through ones in view (still far to
// near). The shadow pass draws the first two groups, the lit pass the middle
// two, the see-through pass the last. Whatever neither view touches is left
// out. Spheres whose radius covers few pixels of the 3D image go to the
// coarse sphere's buffer.
void GlRenderer::UploadInstances(const FrameData& frame) {
    // World-space volumes of the camera and the sun, used to leave out instances that neither can
    // show.
    const ViewVolume camera(frame.camera.viewProj);
    const ViewVolume sun(frame.light.viewProj);
    const Vec3 eye = frame.camera.position;
    // Pixels of the image per unit of radius at unit distance.
    const float pixelsPerUnit =
        0.5f * static_cast<float>(_targetHeight) * std::fabs(frame.camera.projection.At(1, 1));
    for (int i = 0; i < kDrawnMeshes; ++i) {
        // The sphere batch is walked twice, once for the fine mesh and once for the coarse one;
        // takes() gives each sphere to exactly one of them.
        const auto mesh = i == kCoarseSphere ? MeshPrimitive::Sphere : static_cast<MeshPrimitive>(i);
        const auto at = static_cast<size_t>(i);
        const PrimitiveBatch& b = frame.batches[static_cast<size_t>(mesh)];
        auto takes = [&](const InstanceData& d) {
            if (mesh != MeshPrimitive::Sphere) return true;
            const Vec3 c{d.position[0], d.position[1], d.position[2]};
            const float pixels = BoundingRadius(mesh, d.scale) * pixelsPerUnit;
            // The threshold is multiplied by the distance instead of dividing the radius by it, so
            // a camera at the sphere's centre causes no division by zero and gets the fine mesh.
            const bool small = pixels < kCoarseSphereMaxPixels * Distance(c, eye);
            return small == (i == kCoarseSphere);
        };
        // Tests the bounding sphere, so an instance just outside may be kept.
        auto inView = [&](const InstanceData& d, const ViewVolume& v) {
            return v.Touches({d.position[0], d.position[1], d.position[2]}, BoundingRadius(mesh, d.scale));
        };
        _staging.clear();
        for (const InstanceData& d : b.casters)
            if (takes(d) && !inView(d, camera) && inView(d, sun)) _staging.push_back(d);
        // Example: 3 casters only the sun sees, 5 casters in view, 4 others and 2 see-through give
        // _litFirst 3, _casterCount 8, _opaqueCount 9 and _transparentCount 2. Shadows draw
        // instances 0 to 7, the lit pass 3 to 11, the see-through pass 12 and 13.
        _litFirst[at] = _staging.size();
        for (const InstanceData& d : b.casters)
            if (takes(d) && inView(d, camera)) _staging.push_back(d);
        _casterCount[at] = _staging.size();
        for (const InstanceData& d : b.others)
            if (takes(d) && inView(d, camera)) _staging.push_back(d);
        _opaqueCount[at] = _staging.size() - _litFirst[at];
        for (const InstanceData& d : b.transparent)
            if (takes(d) && inView(d, camera)) _staging.push_back(d);
        _transparentCount[at] = _staging.size() - _litFirst[at] - _opaqueCount[at];
        Mesh& m = _meshes[at];
        gl::StreamBuffer(GL_ARRAY_BUFFER, m.instances, m.instanceCapacity, _staging.data(),
                         static_cast<GLsizeiptr>(_staging.size() * sizeof(InstanceData)));
        // The last frame's DrawLit may have left the attributes pointing at a later instance,
        // while DrawShadows draws from the start of the buffer.
        PointInstances(m, 0);
        _stats.instances += static_cast<int>(_staging.size());
        if (i == kCoarseSphere) _stats.coarse = static_cast<int>(_staging.size());
    }
    // Culled is everything the frame listed less what was uploaded. A sphere counts once on both
    // sides, since it goes to one buffer only.
    for (const PrimitiveBatch& b : frame.batches) _stats.culled += static_cast<int>(b.Count());
    _stats.culled -= _stats.instances;
    glBindVertexArray(0);
}

// The order of the passes matters. Targets come before the upload, which reads their height; the
// upload before every pass that draws instances; the shadow map before the lit pass that samples
// it; and the see-through pass after the sky, so that it blends over it.
void GlRenderer::Draw(const FrameData& frame) {
    gl::Stats().Reset();
    _stats = RenderStats{};
    // A window without area draws nothing and reports zeroed statistics. It also keeps the aspect
    // ratio in DrawSky from dividing by zero.
    if (frame.width <= 0 || frame.height <= 0) return;
    if (frame.sceneHidden) {
        DrawOverlaysOnly(frame);
        return;
    }
    const float scale = std::clamp(_quality.resolutionScale, 0.1f, 1.0f);
    // A 720 x 1280 window at scale 0.75 gives an image of 540 x 960. Rounding cannot bring a side
    // below one pixel.
    const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(frame.width) * scale)));
    const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(frame.height) * scale)));
    EnsureTargets(rw, rh, _quality.samples);
    EnsureShadowMap(_quality.shadowMapSize);
    UploadInstances(frame);

    glFrontFace(GL_CW);  // the view mirrors the world's winding (see RenderMath.h)
    DrawShadows(frame);

    glBindFramebuffer(GL_FRAMEBUFFER, _samplesInUse ? _msFbo : _imageFbo);
    glViewport(0, 0, rw, rh);
    // glClear respects the depth mask, and an earlier pass may have left writes off; the depth
    // buffer would then keep its old values.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a valid camera the sky is still drawn from the background colour, but nothing of the
    // world.
    if (frame.camera.valid) DrawLit(frame, false);
    // The sky after the opaque pass fills only what they left uncovered.
    DrawSky(frame);
    if (frame.camera.valid) {
        DrawLit(frame, true);
        DrawUi(frame.worldUi, frame.camera.viewProj, frame, true);
        DrawLines(frame);
    }
    if (_samplesInUse) {
        // Same format, same size, single-sample destination: the one resolve every GL ES 3 driver accepts.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _imageFbo);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The samples are spent once resolved. Saying so, after the blit and not before, spares
        // tile-based GPUs from writing them back to memory.
        const GLenum spent[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, spent);
    } else {
        const GLenum depth = GL_DEPTH_ATTACHMENT;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    }
    Present(frame);
    // Read after Present, so that the upscale and the screen quads are counted too.
    _stats.drawCalls = gl::Stats().drawCalls;
    _stats.uiQuads = frame.screenUi.QuadCount() + frame.worldUi.QuadCount() + frame.overlayUi.QuadCount();
    _stats.renderWidth = rw;
    _stats.renderHeight = rh;
    _stats.samples = _samplesInUse;
}

// Runs a small frame through the ordinary Draw with something for each pass, so the programs and
// state combinations are used once before play. It uses the quality set at the time, so SetQuality
// should come first; only that level's lit variant gets drawn.
void GlRenderer::WarmUp(int width, int height) {
    FrameData f;
    f.width = width;
    f.height = height;
    FrameCamera& cam = f.camera;
    cam.valid = true;
    cam.position = {0, 2, -6};
    cam.forward = {0, 0, 1};
    cam.view = ViewMatrix(cam.position, Quat{});
    cam.projection = Perspective(
        cam.fieldOfView, static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1)),
        cam.nearClip, cam.farClip);
    cam.viewProj = cam.projection * cam.view;
    f.light.towardLight = Normalize(Vec3{0.3f, 1, -0.4f});
    f.light.viewProj =
        Ortho(-10, 10, -10, 10, -20, 20) * ViewMatrix({0, 10, 0}, AngleAxis(90, Vec3::Right()));
    for (size_t i = 0; i < f.batches.size(); ++i) {
        const float x = static_cast<float>(i) - 2.5f;
        // One opaque caster and one half-transparent instance for each primitive, so that the
        // shadow, opaque and see-through passes all have work. The x positions start at -2.5 and
        // are one unit apart.
        f.batches[i].casters.push_back({{x, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0.8f, 0.6f, 0.4f, 1}, 1});
        f.batches[i].transparent.push_back(
            {{x, 1.5f, 0}, {0, 0, 0, 1}, {1, 1, 1}, {0.4f, 0.6f, 0.8f, 0.5f}, 0});
    }
    const Color ink{1, 1, 1, 0.8f};
    AddScreenRect(f.worldUi, -1, 2, 1, 3, 0.2f, ink);
    AddScreenRect(f.screenUi, 8, 8, 48, 32, 6, ink);
    AddScreenRect(f.overlayUi, 8, 40, 48, 64, 6, ink);
    // The frame keeps a pointer to this list, so it has to outlive the Draw call.
    const std::vector<DebugLines::Line> lines{{{-1, 0, 0}, {1, 1, 0}, Color{1, 0, 0, 1}}};
    f.debugLines = &lines;
    Draw(f);
    // Waits until the GPU is done; otherwise the driver could put the work off into the first
    // frame the player sees.
    glFinish();
    // The made-up frame must not show up as the last frame's statistics.
    _stats = RenderStats{};
}

// Into the window: a draw, not a blit, so any framebuffer the window has (16,
// 24 or 32 bits, with or without alpha, even multisampled) takes the image.
void GlRenderer::Present(const FrameData& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    // The world passes leave their own depth, blend and culling state behind; any of these could
    // reject or tint the picture here.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_upscale);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _imageTexture);
    glUniform1i(Loc(_upscale, "uImage"), 0);
    glBindVertexArray(_emptyVao);
    // Four vertices as a strip make the two triangles that cover the window.
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);

    // Maps window pixels, origin at the bottom left, to clip space. It uses the window's size and
    // not the image's, so the UI stays sharp when the world is drawn smaller.
    const Mat4 pixels = Ortho(0, static_cast<float>(frame.width), 0, static_cast<float>(frame.height), -1, 1);
    DrawUi(frame.screenUi, pixels, frame, false);
    // Drawn last and without a depth test, so the overlays cover the scene's own UI.
    DrawUi(frame.overlayUi, pixels, frame, false);
    glDisable(GL_BLEND);
    CheckErrors("drawing the frame");
}

// Straight into the window: no shadow map, no 3D image, no upscale; only the
// overlays on a cleared screen.
void GlRenderer::DrawOverlaysOnly(const FrameData& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const Mat4 pixels = Ortho(0, static_cast<float>(frame.width), 0, static_cast<float>(frame.height), -1, 1);
    DrawUi(frame.overlayUi, pixels, frame, false);
    glDisable(GL_BLEND);
    CheckErrors("drawing the overlays");
    // Draw has already reset the statistics, so the render size, samples and instance counts keep
    // their initial values for such a frame.
    _stats.drawCalls = gl::Stats().drawCalls;
    _stats.uiQuads = frame.overlayUi.QuadCount();
}

// Goes to stderr when Init was given no log.
void GlRenderer::Report(const std::string& line) {
    if (_log)
        _log->Write("render: " + line);
    else
        std::fprintf(stderr, "swaystack: render: %s\n", line.c_str());
}

// One glGetError sweep per frame; each kind of error is logged the first time only.
void GlRenderer::CheckErrors(const char* where) {
    // glGetError hands out one pending error at a time, so it is called until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (std::find(_reported.begin(), _reported.end(), e) != _reported.end()) continue;
        _reported.push_back(e);
        char line[160];
        std::snprintf(line, sizeof line, "%s (0x%04x) while %s; later ones of this kind are not logged",
                      ErrorName(e), e, where);
        Report(line);
    }
}

void GlRenderer::DrawShadows(const FrameData& frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowSize, _shadowSize);
    // DrawSky turns depth writes off, and a frame with nothing drawn after it can end that way;
    // the clear below needs them on.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The map is cleared even without a camera, so no shadows of an earlier frame remain in it.
    if (!frame.camera.valid) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin planes cast shadows from either side
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun, more on slanted faces, so that a lit surface does
    // not shadow itself through rounding.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(_depth);
    glUniformMatrix4fv(Loc(_depth, "uLightViewProj"), 1, GL_FALSE, frame.light.viewProj.m);
    for (int i = 0; i < kDrawnMeshes; ++i) {
        Mesh& m = _meshes[static_cast<size_t>(i)];
        glBindVertexArray(m.vao);
        // Starts at instance 0, where UploadInstances pointed the attributes, and covers the
        // casters outside the view as well as those in it. A count of 0 is skipped by the helper.
        gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT,
                                  static_cast<GLsizei>(_casterCount[static_cast<size_t>(i)]));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void GlRenderer::DrawSky(const FrameData& frame) {
    const FrameCamera& cam = frame.camera;
    const SkyColors sky = SkyFor(cam.background);
    // The sky lies on the far plane: where the depth buffer still holds its clear value.
    glEnable(GL_DEPTH_TEST);
    // The cleared depth equals the far plane's, so GL_LESS would reject the sky everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(_sky);
    SetVec3(_sky, "uRight", cam.rotation * Vec3::Right());
    SetVec3(_sky, "uUp", cam.rotation * Vec3::Up());
    SetVec3(_sky, "uForward", cam.forward);
    // Half the view's extent at unit distance. At 60 degrees in a 720 x 1280 window, tanY is about
    // 0.577 and the horizontal value about 0.325.
    const float tanY = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
    const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
    glUniform2f(Loc(_sky, "uTan"), tanY * aspect, tanY);
    SetSky(_sky, sky);
    glBindVertexArray(_emptyVao);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void GlRenderer::SetLitUniforms(const FrameData& frame) {
    const SkyColors sky = SkyFor(frame.camera.background);
    // Picks the first variant with at least as many taps as asked for, or the last one: 4 gives
    // the 4-tap program, 6 gives the 12-tap one, and so does 20.
    size_t variant = 0;
    while (variant + 1 < kShadowTapChoices.size() && kShadowTapChoices[variant] < _quality.shadowTaps) ++variant;
    _lit = _litVariants[variant];
    glUseProgram(_lit);
    glUniformMatrix4fv(Loc(_lit, "uViewProj"), 1, GL_FALSE, frame.camera.viewProj.m);
    glUniformMatrix4fv(Loc(_lit, "uLightViewProj"), 1, GL_FALSE, frame.light.viewProj.m);
    SetVec3(_lit, "uTowardLight", frame.light.towardLight);
    SetVec3(_lit, "uCameraPosition", frame.camera.position);
    SetVec3(_lit, "uSunColor", {0.82f, 0.78f, 0.7f});
    // Light from above takes the sky's hue, paled halfway to white, so a change of background also
    // shifts the shading.
    SetVec3(_lit, "uSkyAmbient", Mix(sky.zenith, Vec3{1, 1, 1}, 0.5f) * 0.56f);
    SetVec3(_lit, "uGroundAmbient", Vec3{0.42f, 0.4f, 0.38f});
    SetSky(_lit, sky);
    glUniform2f(Loc(_lit, "uFog"), kFogStart, 1.0f / kFogReach);
    glUniform1f(Loc(_lit, "uShadowSpread"), kShadowSpread);
    // The shadow map, the font atlas and the 3D image all use texture unit 0, so each pass binds
    // its own texture before drawing.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glUniform1i(Loc(_lit, "uShadowMap"), 0);
}

// Draws one of the two ranges UploadInstances laid out for each mesh: the opaque instances in
// view, or the see-through ones that follow them.
void GlRenderer::DrawLit(const FrameData& frame, bool transparent) {
    size_t total = 0;
    for (int i = 0; i < kDrawnMeshes; ++i)
        total +=
            transparent ? _transparentCount[static_cast<size_t>(i)] : _opaqueCount[static_cast<size_t>(i)];
    if (total == 0) return;
    SetLitUniforms(frame);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (transparent) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the image stays opaque: a source alpha of 0.5 over 1
        // gives 0.5 + 1 * 0.5 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through parts are still hidden by opaque ones in front, but write no depth, so they
        // do not cut out what is drawn behind them later.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    for (int i = 0; i < kDrawnMeshes; ++i) {
        Mesh& m = _meshes[static_cast<size_t>(i)];
        const size_t count =
            transparent ? _transparentCount[static_cast<size_t>(i)] : _opaqueCount[static_cast<size_t>(i)];
        if (count == 0) continue;
        if (m.closed)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        // The see-through range starts right after the opaque one; both skip the casters that only
        // the sun sees.
        PointInstances(
            m, _litFirst[static_cast<size_t>(i)] + (transparent ? _opaqueCount[static_cast<size_t>(i)] : 0));
        glBindVertexArray(m.vao);
        gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, static_cast<GLsizei>(count));
    }
    glBindVertexArray(0);
    // Depth writes go back on for the clears and opaque draws that follow.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

// Draws a list of quads with the given matrix. World quads are tested against the scene's depth
// and fade with the fog; screen quads lie over everything, in list order.
void GlRenderer::DrawUi(const UiList& list, const Mat4& viewProj, const FrameData& frame, bool world) {
    const int quads = list.QuadCount();
    if (quads == 0) return;
    gl::StreamBuffer(GL_ARRAY_BUFFER, _uiVertices, _uiCapacity, list.vertices.data(),
                     static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)));
    glBindVertexArray(_uiVao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _uiIndices);
    if (quads > _uiIndexQuads) {
        // A frame with more quads than ever before: grow the shared index pattern.
        _uiIndexQuads = std::max(quads * 2, 4096);
        // The first call makes room for at least 4096 quads; a later list of 5000 grows it to
        // 10000. The pattern never depends on the quads' content, so it is uploaded again only
        // when it grows.
        std::vector<uint32_t> idx(static_cast<size_t>(_uiIndexQuads) * 6);
        for (size_t q = 0; q < idx.size() / 6; ++q) {
            // Each quad owns four consecutive vertices and becomes two triangles sharing a
            // diagonal: quad 1 gives 4, 5, 6 and 4, 6, 7.
            const auto b = static_cast<uint32_t>(q * 4);
            const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(pattern, pattern + 6, idx.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
    }
    glUseProgram(_ui);
    glUniformMatrix4fv(Loc(_ui, "uViewProj"), 1, GL_FALSE, viewProj.m);
    SetVec3(_ui, "uCameraPosition", frame.camera.position);
    SetSky(_ui, SkyFor(frame.camera.background));
    // Screen quads pass 0 as the reciprocal of the reach, because their positions are pixels and
    // not places at a distance from the eye.
    glUniform2f(Loc(_ui, "uFog"), kFogStart, world ? 1.0f / kFogReach : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    glUniform1i(Loc(_ui, "uAtlas"), 0);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (world) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The index type matches the 32-bit pattern above; 16 bits would run out after 16384 quads.
    gl::DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawLines(const FrameData& frame) {
    if (!frame.debugLines || frame.debugLines->empty()) return;
    // Clearing keeps the storage, so steady frames do not allocate.
    _lineStaging.clear();
    for (const auto& l : *frame.debugLines) {
        for (Vec3 p : {l.a, l.b}) {
            const float v[7] = {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a};
            _lineStaging.insert(_lineStaging.end(), v, v + 7);
        }
    }
    gl::StreamBuffer(GL_ARRAY_BUFFER, _lineVertices, _lineCapacity, _lineStaging.data(),
                     static_cast<GLsizeiptr>(_lineStaging.size() * sizeof(float)));
    glUseProgram(_line);
    glUniformMatrix4fv(Loc(_line, "uViewProj"), 1, GL_FALSE, frame.camera.viewProj.m);
    // Debug lines show through everything: they are there to be seen.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(_lineVao);
    // Seven floats make a vertex and two vertices a line: 10 lines are 140 floats and 20 vertices.
    gl::DrawArrays(GL_LINES, 0, static_cast<GLsizei>(_lineStaging.size() / 7));
    glBindVertexArray(0);
}

// Reads the window's framebuffer, not the 3D image, so the overlays are included. It belongs after
// Draw and before the buffers are swapped, as their content is not guaranteed afterwards. Rows
// come bottom first, as GL stores them.
void GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    // Four bytes for each pixel: 720 x 1280 gives 3,686,400. A size of zero or less leaves the
    // vector empty.
    rgba.assign(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
    if (width <= 0 || height <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // RGBA bytes are the one format every GL ES framebuffer can be read in,
    // whatever its own depth; a window without alpha reads as opaque.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    CheckErrors("reading the window's pixels");
}
