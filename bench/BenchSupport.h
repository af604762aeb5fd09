#pragma once
// Pieces the GL benchmark programs share: one EGL context for the whole
// program (or one a benchmark owns), seeded random test data, and the raw GL
// sides' textures, framebuffers, programs and full-frame quad.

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

// An ES3 context of one benchmark's own, current while it lives.
class OwnContext {
public:
    OwnContext() {
        m_context = platform::GLContext::create(platform::GLApi::ES3);
        if (m_context) platform::GLContext::setCurrent(m_context.get());
    }
    ~OwnContext() { platform::GLContext::setCurrent(nullptr); }
    bool ok() const { return m_context != nullptr; }

private:
    std::unique_ptr<platform::GLContext> m_context;
};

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

// A width × height RGBA8 texture of `pixels` (or undefined contents),
// sampled linearly and clamped at the edges; left bound.
inline GLuint linearTexture(int width, int height, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// The linked program of two shader texts, with `position` bound to
// attribute 0 and `uv` to attribute 1.
inline GLuint linkProgram(const char* vertex, const char* fragment, const char* position, const char* uv) {
    const GLuint program = glCreateProgram();
    for (auto [type, text] :
         {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, position);
    glBindAttribLocation(program, 1, uv);
    glLinkProgram(program);
    return program;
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
    return linkProgram(kVertex, kFragment, "aPosition", "aTexcoord");
}

// A program of two shader texts with the filters' attribute names:
// attribute 0 attPosition, attribute 1 attUV.
inline GLuint filterProgram(const char* vertex, const char* fragment) {
    return linkProgram(vertex, fragment, "attPosition", "attUV");
}

// The full-frame quad as two indexed triangles: x, y, z, u, v per corner.
class IndexedQuad {
public:
    IndexedQuad() {
        const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
        const unsigned short indices[] = {0, 1, 2, 1, 3, 2};
        glGenBuffers(1, &m_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glGenBuffers(1, &m_ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    }
    ~IndexedQuad() {
        glDeleteBuffers(1, &m_vbo);
        glDeleteBuffers(1, &m_ibo);
    }
    IndexedQuad(const IndexedQuad&) = delete;
    IndexedQuad& operator=(const IndexedQuad&) = delete;

    // Binds the buffers as attributes 0 (position) and 1 (uv), blending off;
    // each draw is then glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr).
    void bind() const {
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glDisable(GL_BLEND);
    }

private:
    GLuint m_vbo = 0, m_ibo = 0;
};

// Three frames to settle, then the timed frames, one item each; the
// benchmark is skipped with `notReady` when `ready()` is false after the
// settling frames.
template <class Frame, class Ready>
void timeFrames(benchmark::State& state, Frame&& frame, Ready&& ready, const char* notReady) {
    for (int i = 0; i < 3; ++i) frame();
    if (!ready()) state.SkipWithError(notReady);
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations());
}

template <class Frame>
void timeFrames(benchmark::State& state, Frame&& frame) {
    timeFrames(state, frame, [] { return true; }, "");
}

}  // namespace bench
