// Draws Dear ImGui's draw lists with OpenGL ES 3.0, over whatever the window's
// framebuffer holds: the same GL the game's renderer uses, so the panel works on
// every context the game runs on.
#pragma once

#include <epoxy/gl.h>

#include <string>

struct ImDrawData;

class PanelRenderer {
public:
    PanelRenderer() = default;
    ~PanelRenderer();
    PanelRenderer(const PanelRenderer&) = delete;
    PanelRenderer& operator=(const PanelRenderer&) = delete;

    // Needs a current GL ES 3.0 context and ImGui's context with its fonts added.
    bool Init(std::string& error);
    void Render(const ImDrawData* data);
    void Release();

private:
    GLuint _program = 0, _vao = 0, _vertices = 0, _indices = 0, _font = 0;
    GLint _projection = -1, _texture = -1;
    GLsizeiptr _vertexCapacity = 0, _indexCapacity = 0;
};
