/*
 * Turns pairs of GLSL sources into linked GL programs and records where their uniforms live. Build
 * links six programs through Link, which compiles both stages through Compile, and a GL name of 0
 * is the failure signal handed up from one to the next. Uniform locations are read only once all
 * six links have succeeded.
 */
#include "platform/render/ShaderPrograms.h"

#include <string>

#include "diagnostics/Log.h"
#include "platform/render/Shaders.h"

namespace platform::render {
namespace {
constexpr const char* TAG = "Renderer";

// Gives 0 on failure, a name GL never assigns to a shader, so callers can test the result
// directly.
GLuint Compile(GLenum type, const char* source, const char* name) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(TAG, std::string("Can't compile the ") + name + " shader: " + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    // Both stages are compiled before this test, so one run logs the errors of both. A stage that
    // did compile is deleted here because no program will take it over.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it together with the program, so later
    // only the program needs deleting.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        Log::Error(TAG, std::string("Can't link the ") + name + " program: " + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
} // namespace

bool ShaderPrograms::Build() {
    mesh.id = Link(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    particle.id = Link(shaders::kParticleVertex, shaders::kParticleFragment, "particle");
    composite.id = Link(shaders::kFullscreenVertex, shaders::kCompositeFragment, "composite");
    bright = Link(shaders::kFullscreenVertex, shaders::kBrightFragment, "glow");
    blur = Link(shaders::kFullscreenVertex, shaders::kBlurFragment, "blur");
    ui = Link(shaders::kUiVertex, shaders::kUiFragment, "ui");
    // Checked after all six links, so one run logs each broken program and not just the first.
    // Programs that did link keep their names, and Release can still delete them.
    if (!mesh.id || !particle.id || !composite.id || !bright || !blur || !ui) return false;
    mesh.Locate();
    particle.Locate();
    composite.Locate();
    brightScene = glGetUniformLocation(bright, "uScene");
    brightThreshold = glGetUniformLocation(bright, "uThreshold");
    blurSource = glGetUniformLocation(blur, "uSource");
    blurStep = glGetUniformLocation(blur, "uStep");
    uiScreen = glGetUniformLocation(ui, "uScreen");
    uiTexture = glGetUniformLocation(ui, "uTexture");
    return true;
}

void ShaderPrograms::Release() {
    const GLuint programs[] = {mesh.id, particle.id, composite.id, bright, blur, ui};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
}

} // namespace platform::render
