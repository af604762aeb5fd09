#pragma once
// Pieces the GL benchmark programs share: one EGL context for the whole
// program, seeded random test data, and the raw GL sides' framebuffers and
// textured-quad program.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/gl/GLContext.h"

namespace bench {

// One ES3 context for the whole program, current on the benchmark thread;
// false (and the benchmark skipped) without an EGL display.
inline bool ensureContext(benchmark::State& state) {
    static std::unique_ptr<platform::GLContext> context = [] {
        auto c = platform::glAvailable() ? platform::GLContext::create(platform::GLApi::ES3) : nullptr;
        if (c) platform::GLContext::setCurrent(c.get());
        return c;
    }();
    if (!context) state.SkipWithError("no EGL display");
    return context != nullptr;
}

// `size` bytes from a generator with a fixed seed.
inline std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 rng(1);
    std::vector<uint8_t> v(size);
    for (auto& b : v) b = static_cast<uint8_t>(rng() & 0xFF);
    return v;
}

// A width × height RGBA8 texture of randomBytes (none left bound).
inline GLuint randomTexture(int width, int height) {
    const std::vector<uint8_t> pixels = randomBytes(static_cast<size_t>(width) * height * 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A framebuffer with level 0 of the 2D texture as colour 0, left bound.
inline GLuint framebufferOver(GLuint texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return fbo;
}

// The linked program that draws a textured quad: attribute 0 aPosition,
// attribute 1 aTexcoord, sampler uniform tex.
inline GLuint texturedQuadProgram() {
    static const char* const kVertex =
        "attribute vec2 aPosition;\nattribute vec2 aTexcoord;\nvarying vec2 vTexCoord;\n"
        "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); vTexCoord = aTexcoord; }\n";
    static const char* const kFragment =
        "precision lowp float;\nvarying vec2 vTexCoord;\nuniform sampler2D tex;\n"
        "void main() { gl_FragColor = texture2D(tex, vTexCoord); }\n";
    const GLuint program = glCreateProgram();
    for (auto [type, text] :
         {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, kVertex}, {GL_FRAGMENT_SHADER, kFragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aTexcoord");
    glLinkProgram(program);
    return program;
}

}  // namespace bench
