/*
 * Turns ImGui's finished draw data into GL calls. Init builds the shader, the vertex layout and
 * the font texture, and has to succeed before Render draws anything. Render then streams each draw
 * list into one shared pair of buffers and issues one draw per command, clipped by the scissor.
 * Release deletes the GL objects and zeroes their names, which is also how Render knows there is
 * nothing to draw with. The GL context has to be current for all of these.
 */
#include "panel/PanelRenderer.h"

#include <imgui.h>

#include <cstddef>

#include "render/Gl.h"

namespace {

const char* kVertex = R"(#version 300 es
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    outColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace

// Needs the GL context still current, unless Release has already run; then the names are zero and
// no GL call is made.
PanelRenderer::~PanelRenderer() {
    Release();
}

bool PanelRenderer::Init(std::string& error) {
    _program = gl::BuildProgram("panel", kVertex, kFragment, error);
    if (!_program) return false;
    _projection = glGetUniformLocation(_program, "uProjection");
    _texture = glGetUniformLocation(_program, "uTexture");

    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vertices);
    glGenBuffers(1, &_indices);
    // The vertex array records the index buffer binding and the attribute layout, so it is bound
    // before both. Each attribute pointer also captures the vertex buffer bound at that moment, so
    // that bind has to come before the pointers.
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    // Colours are four bytes in the vertex; GL_TRUE scales them, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    // The font atlas.
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if that has not happened yet, so fonts added later would be missing from
    // this texture. The atlas keeps ownership of the pixels.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &_font);
    glBindTexture(GL_TEXTURE_2D, _font);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Back to GL's default, because the setting belongs to the whole context and not to this
    // texture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture's GL name travels through ImGui as an opaque id; Render casts it back when it
    // binds a command's texture.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(_font)));
    // GL holds an error until it is read, so this one check covers all the calls above. Release
    // then clears whatever was made, leaving Render with no program.
    if (glGetError() != GL_NO_ERROR) {
        error = "the tuning panel's GL objects could not be made";
        Release();
        return false;
    }
    return true;
}

void PanelRenderer::Render(const ImDrawData* data) {
    if (!data || !_program) return;
    // Clip rectangles and vertices come in display units, the viewport in framebuffer pixels: a
    // 540 x 960 display with scale 2 gives 1080 x 1920. A zero size, as with a minimised window,
    // draws nothing.
    const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
    const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
    if (width <= 0 || height <= 0) return;

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The separate alpha factors keep an opaque framebuffer opaque: alpha a over 1 gives a + (1 -
    // a) = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_SCISSOR_TEST);

    // ImGui's coordinates: pixels from the top left of the display.
    const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    // Column by column, with the translation in the last four. For a 540 x 960 display at the
    // origin, x = 0 maps to -1 and 540 to 1, while y = 0 maps to 1 and 960 to -1, which puts the
    // top of the panel at the top of the screen.
    const float projection[16] = {
        2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1,
    };
    glUseProgram(_program);
    glUniformMatrix4fv(_projection, 1, GL_FALSE, projection);
    glUniform1i(_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);

    const ImVec2 clipOff = data->DisplayPos, clipScale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        gl::StreamBuffer(GL_ARRAY_BUFFER, _vertices, _vertexCapacity, list->VtxBuffer.Data,
                         static_cast<GLsizeiptr>(list->VtxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawVert)));
        gl::StreamBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices, _indexCapacity, list->IdxBuffer.Data,
                         static_cast<GLsizeiptr>(list->IdxBuffer.Size) * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset marker is a special value and not a callable function, so it is passed
                // over; other callbacks run in place of a draw.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - clipOff.x) * clipScale.x;
            const float y0 = (cmd.ClipRect.y - clipOff.y) * clipScale.y;
            const float x1 = (cmd.ClipRect.z - clipOff.x) * clipScale.x;
            const float y1 = (cmd.ClipRect.w - clipOff.y) * clipScale.y;
            // An empty rectangle shows nothing, and a negative size would be a GL error in
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts scissor rows from the bottom: at height 960, a clip from y 100 to 300
            // starts at row 660 and is 200 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(height - y1), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Depth writes come back on because clearing the depth buffer obeys this mask too. Depth test
    // and culling stay off, and the viewport and program stay as set here, so whatever draws next
    // sets its own.
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// May be called repeatedly: names already zero are skipped.
void PanelRenderer::Release() {
    if (_font) glDeleteTextures(1, &_font);
    if (_vertices) glDeleteBuffers(1, &_vertices);
    if (_indices) glDeleteBuffers(1, &_indices);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_program) glDeleteProgram(_program);
    _font = _vertices = _indices = _vao = _program = 0;
    // The capacities describe storage that went away with the buffers.
    _vertexCapacity = _indexCapacity = 0;
}

// Dear ImGui as Debian ships it takes stb's rectangle packer and font
// rasteriser from the shared libstb, and its first font atlas build dies in
// that packer (a division by zero). Built here from stb's headers the two
// work; a symbol defined in the program wins over the shared library's.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
