// The simplified interface's frame road at 1280x720 RGBA with no active
// effect: vqe_effect_ai_algorithm_buffer + vqe_effect_ai_process_buffer,
// against a baseline doing only the work a frame cannot avoid on the same
// context (one upload into a kept texture, one textured draw into a kept
// target, one read-back), and the road's steps one by one.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <random>
#include <vector>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/vqe_effect_api.h"
#include "bench/BenchSupport.h"
#include "platform/gl/GLContext.h"

namespace {

using bench::ensureContext;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

using VQE::PixelFormatConvertor2;

const std::vector<uint8_t>& frame() {
    static const std::vector<uint8_t> pixels = bench::randomBytes(kBytes);
    return pixels;
}


// One initialised engine for the program (no effect: the chain is empty).
vqe_effect_handle_t engine() {
    static vqe_effect_handle_t handle = [] {
        vqe_effect_handle_t h = nullptr;
        vqe_effect_ai_create(&h);
        vqe_effect_ai_init(h, kWidth, kHeight, CALV_BENCH_MODEL_DIR, "bench");
        // Warm-up: the first frames build the programs and targets the engine keeps.
        std::vector<uint8_t> pixels = frame();
        for (int i = 0; i < 3; ++i) {
            vqe_effect_ai_algorithm_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4, 0);
            vqe_effect_ai_process_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4,
                                         pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, 0);
        }
        glFinish();
        return h;
    }();
    return handle;
}

void counters(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}

// ------------------------------------------------------------------ the road

void BM_ApiFrame(benchmark::State& state) {
    if (!ensureContext(state)) return;
    vqe_effect_handle_t h = engine();
    std::vector<uint8_t> pixels = frame();
    double t = 0;
    for (auto _ : state) {
        vqe_effect_ai_algorithm_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4, t);
        if (vqe_effect_ai_process_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4,
                                         pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, t) != 0) {
            state.SkipWithError("process_buffer failed");
            break;
        }
        t += 33.0;
    }
    counters(state);
}
BENCHMARK(BM_ApiFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApiAlgorithmBuffer(benchmark::State& state) {
    if (!ensureContext(state)) return;
    vqe_effect_handle_t h = engine();
    const auto& pixels = frame();
    double t = 0;
    for (auto _ : state) {
        vqe_effect_ai_algorithm_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4, t);
        glFinish();
        t += 33.0;
    }
    counters(state);
}
BENCHMARK(BM_ApiAlgorithmBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApiProcessBuffer(benchmark::State& state) {
    if (!ensureContext(state)) return;
    vqe_effect_handle_t h = engine();
    std::vector<uint8_t> pixels = frame();
    double t = 0;
    for (auto _ : state) {
        vqe_effect_ai_process_buffer(h, pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, kWidth, kHeight, kWidth * 4,
                                     pixels.data(), VQE_AI_PIXEL_FORMAT_RGBA, t);
        t += 33.0;
    }
    counters(state);
}
BENCHMARK(BM_ApiProcessBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ------------------------------------------------------------------ steps of process_buffer

void BM_StepUploadNewTexture(benchmark::State& state) {
    if (!ensureContext(state)) return;
    const auto& pixels = frame();
    for (auto _ : state) {
        GLuint texture = PixelFormatConvertor2::BufToTexture(kWidth, kHeight, VQE_AI_PIXEL_FORMAT_RGBA, pixels.data(),
                                                             pixels.size());
        glDeleteTextures(1, &texture);
        glFinish();
    }
    counters(state);
}
BENCHMARK(BM_StepUploadNewTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's processTexture on kept textures (the frame sequence and the
// chain's pass-through draw).
void BM_StepProcessTexture(benchmark::State& state) {
    if (!ensureContext(state)) return;
    vqe_effect_handle_t h = engine();
    const auto& pixels = frame();
    GLuint source = PixelFormatConvertor2::BufToTexture(kWidth, kHeight, VQE_AI_PIXEL_FORMAT_RGBA, pixels.data(),
                                                        pixels.size());
    GLuint target = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    double t = 0;
    for (auto _ : state) {
        vqe_effect_ai_process_texture(h, source, target, t);
        glFinish();
        t += 33.0;
    }
    glDeleteTextures(1, &source);
    glDeleteTextures(1, &target);
    counters(state);
}
BENCHMARK(BM_StepProcessTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StepReadBack(benchmark::State& state) {
    if (!ensureContext(state)) return;
    const auto& pixels = frame();
    PixelFormatConvertor2 reader(PixelFormatConvertor2::RGBA_TO_I420);
    GLuint texture = PixelFormatConvertor2::BufToTexture(kWidth, kHeight, VQE_AI_PIXEL_FORMAT_RGBA, pixels.data(),
                                                         pixels.size());
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        reader.cvtTextureToBuf(kWidth, kHeight, texture, VQE_AI_PIXEL_FORMAT_RGBA, out.data(), out.size());
    }
    glDeleteTextures(1, &texture);
    counters(state);
}
BENCHMARK(BM_StepReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// ------------------------------------------------------------------ baseline

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Upload into a kept texture, one textured draw into a kept target, read back.
void BM_BaselineUploadDrawReadBack(benchmark::State& state) {
    if (!ensureContext(state)) return;
    std::vector<uint8_t> pixels = frame();
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "attribute vec2 p; varying vec2 uv;"
                              "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "precision mediump float; varying vec2 uv; uniform sampler2D s;"
                              "void main() { gl_FragColor = texture2D(s, uv); }");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) state.SkipWithError("baseline program did not link");

    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    for (GLuint t : textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glViewport(0, 0, kWidth, kHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    for (auto _ : state) {
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    glDisableVertexAttribArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDeleteBuffers(1, &buffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(2, textures);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    counters(state);
}
BENCHMARK(BM_BaselineUploadDrawReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
