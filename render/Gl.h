// Small helpers over OpenGL ES 3.0 (through libepoxy on the desktop, the
// browser's WebGL2 in the web build): shader programs with
// readable errors, and a draw-call counter for the renderer's statistics.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace gl {

// Compiles and links a program from GLSL ES 3.00 sources. On failure returns 0
// and puts the compiler's message, with the stage and name, in error.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error);

// Counts draw calls issued through the helpers below since the last Reset.
struct Counter {
    int drawCalls = 0;
    void Reset() { drawCalls = 0; }
};
Counter& Stats();

inline void DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, GLsizei instances) {
    if (count <= 0 || instances <= 0) return;
    glDrawElementsInstanced(mode, count, type, nullptr, instances);
    ++Stats().drawCalls;
}
inline void DrawElements(GLenum mode, GLsizei count, GLenum type) {
    if (count <= 0) return;
    glDrawElements(mode, count, type, nullptr);
    ++Stats().drawCalls;
}
inline void DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (count <= 0) return;
    glDrawArrays(mode, first, count);
    ++Stats().drawCalls;
}

// Uploads data into a streaming buffer, growing it when needed so that steady
// frames reuse the same storage.
void StreamBuffer(GLenum target, GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr size);

}  // namespace gl
