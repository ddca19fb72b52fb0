/*
 * Builds GLSL programs and refills streaming buffers for the renderer. BuildProgram compiles both
 * stages through Compile, links them and returns a program the caller owns, or 0 with the driver's
 * message in error. StreamBuffer works on a capacity that the caller keeps, one per buffer.
 */
#include "render/Gl.h"

#include <vector>

namespace gl {
namespace {

// The compiler's or linker's message for a shader or a program.
template <class GetLength, class GetLog>
std::string InfoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint len = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &len);
    // At least one zero byte, so a driver that reports no log gives an empty string.
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    getLog(object, len, nullptr, log.data());
    return log.data();
}

GLuint Compile(GLenum stage, const char* name, const char* source, std::string& error) {
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                " shader does not compile: " + InfoLog(s, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, name, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, name, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; they go when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error =
            std::string(name) + " program does not link: " + InfoLog(p, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Counter& Stats() {
    static Counter c;
    return c;
}

void StreamBuffer(GLenum target, GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr size) {
    glBindBuffer(target, buffer);
    if (size > capacity) {
        // Half as much again is reserved: 1000 bytes into a capacity of 600 make it 1500, so a
        // next frame of 1400 fits.
        capacity = size + size / 2;
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for the last frame's draws.
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    }
    // An empty list may come with a null pointer; nothing is copied then.
    if (size > 0) glBufferSubData(target, 0, size, data);
}

}  // namespace gl
