// The host path of the "Effect" filter at 1280x720 and 1920x1080: every I420
// frame goes I420 -> RGBA -> detection upload -> render -> read-back ->
// RGBA -> I420.
//
// BM_CpuI420ToRgba / BM_CpuRgbaToI420: the two CPU conversions of the path
//   (the exported cvt_* functions), each timed against Debian's libyuv doing
//   the same full-range BT.601 conversion on the same frame in the same
//   iteration.  The benchmark's time is ours; the counters give both and
//   ours_per_libyuv, their ratio (below 1: ours is faster).
//
// BM_HostPath: frames per second of the adapter's frame path with the real
//   engine bound and the warm colour filter on, as the host drives it (one
//   I420 frame in, the filtered I420 frame back in place).  Counters: fps and
//   the wall time of the adapter's four engine calls per frame
//   (i420_to_rgba_ms, detection_upload_ms, process_buffer_ms: upload, render
//   and read-back in one call, rgba_to_i420_ms).
//
// BM_HostPathSteps: the same frame, step by step through the C interface on
//   one context, each GPU step finished before the next starts, so every
//   step's time is its own: i420_to_rgba_ms, detection_upload_ms, upload_ms
//   (the render call's own upload), render_ms, read_back_ms, rgba_to_i420_ms.
//   The steps serialise what the driver may overlap, so their sum is at
//   least the whole path's frame time.
//   In the same iterations and on the same context it times the render
//   step's yardstick: the lookup-table filter's mathematics as a minimal
//   program (no branches) drawing the frame once into a kept target
//   (yardstick_lut_ms), and one plain textured copy of the frame into another
//   kept target (yardstick_copy_ms).  render_per_yardstick is render_ms over
//   their sum: the engine's filter pass and terminal copy against the bare
//   passes.
//
// libyuv is only the yardstick here; the engine never uses it.

#include <benchmark/benchmark.h>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <GLES3/gl3.h>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_pixel_convert_api.h"
#include "extension/CalvorineEngine.h"
#include "extension/GHExtensionDelegate.h"
#include "platform/gl/GLContext.h"
#include "render_core/util/image/Image.h"

namespace {

using Clock = std::chrono::steady_clock;

// The colour filter the render step runs, and its config's intensity.
constexpr const char* kWarmFilter = CALV_SOURCE_DIR "/effect/Features/GlobalFilter/resources/warm";
constexpr float kWarmIntensity = 0.9f;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t i420Bytes(int w, int h) { return static_cast<size_t>(w) * h * 3 / 2; }
size_t rgbaBytes(int w, int h) { return static_cast<size_t>(w) * h * 4; }

// A frame with smooth content and some noise, so no conversion sees only
// one colour (and no branch predictor learns the frame).
std::vector<uint8_t> testRgba(int w, int h) {
    std::mt19937 rng(7);
    std::vector<uint8_t> rgba(rgbaBytes(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 240 / w + (rng() & 15));
            p[1] = static_cast<uint8_t>(y * 240 / h + (rng() & 15));
            p[2] = static_cast<uint8_t>((x + y) * 127 / (w + h) + 64 + (rng() & 15));
            p[3] = 255;
        }
    }
    return rgba;
}

std::vector<uint8_t> testI420(int w, int h) {
    std::vector<uint8_t> yuv(i420Bytes(w, h));
    cvt_rgba2yuv(testRgba(w, h).data(), yuv.data(), VQE_AI_PIXEL_FORMAT_I420, w, h);
    return yuv;
}

struct I420Planes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
};
I420Planes planesOf(const uint8_t* base, int w, int h) {
    const size_t luma = static_cast<size_t>(w) * h;
    return {base, base + luma, base + luma + luma / 4};
}

// Ours and libyuv alternate within each iteration; the iteration's manual
// time is ours alone.
// Largest byte difference of the two results: shows the yardstick does the
// same conversion (ours samples chroma at each block's top-left pixel,
// libyuv averages the block, so RGBA -> I420 differs more on noisy content).
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
    return most;
}

void reportAgainstLibyuv(benchmark::State& state, double ours, double libyuv, int w, int h,
                         const std::vector<uint8_t>& oursOut, const std::vector<uint8_t>& libyuvOut) {
    const double n = static_cast<double>(state.iterations());
    state.counters["max_diff"] = benchmark::Counter(maxDifference(oursOut, libyuvOut));
    state.counters["ours_ms"] = benchmark::Counter(ours * 1e3 / n);
    state.counters["libyuv_ms"] = benchmark::Counter(libyuv * 1e3 / n);
    state.counters["ours_per_libyuv"] = benchmark::Counter(libyuv > 0 ? ours / libyuv : 0);
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}

void BM_CpuI420ToRgba(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t> yuv = testI420(w, h);
    const I420Planes p = planesOf(yuv.data(), w, h);
    std::vector<uint8_t> ours(rgbaBytes(w, h)), theirs(rgbaBytes(w, h));
    double oursTotal = 0, libyuvTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int ret = cvt_yuv2rgba(yuv.data(), ours.data(), VQE_AI_PIXEL_FORMAT_I420, w, h, w, h, 0, false);
        const double t = secondsSince(start);
        benchmark::DoNotOptimize(ours.data());
        if (ret != 0) {
            state.SkipWithError("cvt_yuv2rgba failed");
            return;
        }
        oursTotal += t;
        state.SetIterationTime(t);
        // libyuv's "ABGR" is R, G, B, A in memory: our RGBA.  J420 is full range.
        start = Clock::now();
        libyuv::J420ToABGR(p.y, w, p.u, w / 2, p.v, w / 2, theirs.data(), w * 4, w, h);
        libyuvTotal += secondsSince(start);
        benchmark::DoNotOptimize(theirs.data());
    }
    reportAgainstLibyuv(state, oursTotal, libyuvTotal, w, h, ours, theirs);
}

void BM_CpuRgbaToI420(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint8_t> rgba = testRgba(w, h);
    std::vector<uint8_t> ours(i420Bytes(w, h)), theirs(i420Bytes(w, h));
    const size_t luma = static_cast<size_t>(w) * h;
    double oursTotal = 0, libyuvTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const int ret = cvt_rgba2yuv(rgba.data(), ours.data(), VQE_AI_PIXEL_FORMAT_I420, w, h);
        const double t = secondsSince(start);
        benchmark::DoNotOptimize(ours.data());
        if (ret != 0) {
            state.SkipWithError("cvt_rgba2yuv failed");
            return;
        }
        oursTotal += t;
        state.SetIterationTime(t);
        start = Clock::now();
        libyuv::ABGRToJ420(rgba.data(), w * 4, theirs.data(), w, theirs.data() + luma, w / 2,
                           theirs.data() + luma + luma / 4, w / 2, w, h);
        libyuvTotal += secondsSince(start);
        benchmark::DoNotOptimize(theirs.data());
    }
    reportAgainstLibyuv(state, oursTotal, libyuvTotal, w, h, ours, theirs);
}

void frameSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->ArgNames({"w", "h"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CpuI420ToRgba)->Apply(frameSizes)->UseManualTime();
BENCHMARK(BM_CpuRgbaToI420)->Apply(frameSizes)->UseManualTime();

// ---- the whole path -------------------------------------------------------------

using tavro::rtc::extension::EffectHandle;
using tavro::rtc::extension::EngineApi;

// Forwards every call to the engine binding and adds the wall time of the
// four per-frame calls to their step.
class TimedEngine final : public EngineApi {
public:
    enum Step { kToRgba, kDetection, kProcess, kToI420, kSteps };
    explicit TimedEngine(EngineApi& engine) : m(engine) {}
    double seconds[kSteps] = {};

    int vqe_effect_ai_create(EffectHandle* h) override { return m.vqe_effect_ai_create(h); }
    void vqe_effect_ai_destroy(EffectHandle h) override { m.vqe_effect_ai_destroy(h); }
    int vqe_effect_ai_use_pipeline_processor(EffectHandle h, int flag) override {
        return m.vqe_effect_ai_use_pipeline_processor(h, flag);
    }
    int vqe_effect_ai_init(EffectHandle h, int w, int ht, const char* dir, const char* device) override {
        return m.vqe_effect_ai_init(h, w, ht, dir, device);
    }
    int vqe_effect_ai_composer_set_mode(EffectHandle h, int mode, int order) override {
        return m.vqe_effect_ai_composer_set_mode(h, mode, order);
    }
    int vqe_effect_ai_set_orientation(EffectHandle h, int o) override { return m.vqe_effect_ai_set_orientation(h, o); }
    int vqe_effect_ai_composer_set_nodes(EffectHandle h, const char** paths, int count) override {
        return m.vqe_effect_ai_composer_set_nodes(h, paths, count);
    }
    int vqe_effect_ai_composer_update_node(EffectHandle h, const char* path, const char* tag, float v) override {
        return m.vqe_effect_ai_composer_update_node(h, path, tag, v);
    }
    int vqe_effect_ai_set_effect(EffectHandle h, const char* path) override { return m.vqe_effect_ai_set_effect(h, path); }
    int vqe_effect_ai_set_color_filter_v2(EffectHandle h, const char* path) override {
        return m.vqe_effect_ai_set_color_filter_v2(h, path);
    }
    int vqe_effect_ai_set_intensity(EffectHandle h, int type, float v) override {
        return m.vqe_effect_ai_set_intensity(h, type, v);
    }
    int vqe_effect_ai_set_width_height(EffectHandle h, int w, int ht) override {
        return m.vqe_effect_ai_set_width_height(h, w, ht);
    }
    int vqe_effect_ai_algorithm_buffer(EffectHandle h, const unsigned char* px, int format, int w, int ht, int stride,
                                       double ts) override {
        const auto start = Clock::now();
        const int ret = m.vqe_effect_ai_algorithm_buffer(h, px, format, w, ht, stride, ts);
        seconds[kDetection] += secondsSince(start);
        return ret;
    }
    int vqe_effect_ai_process_buffer(EffectHandle h, const unsigned char* in, int inFormat, int w, int ht, int stride,
                                     unsigned char* out, int outFormat, double ts) override {
        const auto start = Clock::now();
        const int ret = m.vqe_effect_ai_process_buffer(h, in, inFormat, w, ht, stride, out, outFormat, ts);
        seconds[kProcess] += secondsSince(start);
        return ret;
    }
    int cvt_yuv2rgba(const unsigned char* src, unsigned char* rgba, int format, int sw, int sh, int dw, int dh,
                     int rotation, bool mirror) override {
        const auto start = Clock::now();
        const int ret = m.cvt_yuv2rgba(src, rgba, format, sw, sh, dw, dh, rotation, mirror);
        seconds[kToRgba] += secondsSince(start);
        return ret;
    }
    int cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dst, int format, int w, int h) override {
        const auto start = Clock::now();
        const int ret = m.cvt_rgba2yuv(rgba, dst, format, w, h);
        seconds[kToI420] += secondsSince(start);
        return ret;
    }

private:
    EngineApi& m;
};

bool property(tavro::rtc::extension::GHExtensionDelegate& d, const char* key, const std::string& value) {
    return d.SetProperty(key, value.c_str(), value.size() + 1) == 0;
}

void BM_HostPath(benchmark::State& state) {
    using namespace tavro::rtc;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (!platform::glAvailable()) {
        state.SkipWithError("no EGL display");
        return;
    }
    TimedEngine engine(extension::calvorineEngine());
    extension::GHExtensionDelegate delegate(&engine);
    if (delegate.OnStart() != 0 ||
        !property(delegate, "vqe_effect_ai_init",
                  R"({"strModelDir": ")" CALV_BUILD_DIR R"(/bench-models", "deviceName": "bench"})") ||
        !property(delegate, "vqe_effect_ai_set_color_filter_v2",
                  std::string(R"({"strPath": ")") + kWarmFilter + R"("})")) {
        state.SkipWithError("the engine did not start with the warm filter");
        return;
    }
    const std::vector<uint8_t> source = testI420(w, h);
    std::vector<uint8_t> pixels = source;
    VideoFrameData frame;
    frame.type = VideoFrameData::kRawPixels;
    frame.width = w;
    frame.height = h;
    frame.pixels.format = RawPixelBuffer::kI420;
    frame.pixels.data = pixels.data();
    frame.pixels.size = static_cast<int64_t>(pixels.size());

    // The first frame builds the chain and loads the table: not timed.
    if (!delegate.ProcessFrame(frame)) {
        state.SkipWithError("the frame path failed");
        delegate.OnStop();
        return;
    }
    std::fill(std::begin(engine.seconds), std::end(engine.seconds), 0.0);
    for (auto _ : state) {
        // The filter works in place; every frame starts from the same picture.
        state.PauseTiming();
        std::copy(source.begin(), source.end(), pixels.begin());
        state.ResumeTiming();
        if (!delegate.ProcessFrame(frame)) {
            state.SkipWithError("the frame path failed");
            break;
        }
    }
    delegate.OnStop();

    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["i420_to_rgba_ms"] = engine.seconds[TimedEngine::kToRgba] / n * 1e3;
    state.counters["detection_upload_ms"] = engine.seconds[TimedEngine::kDetection] / n * 1e3;
    state.counters["process_buffer_ms"] = engine.seconds[TimedEngine::kProcess] / n * 1e3;
    state.counters["rgba_to_i420_ms"] = engine.seconds[TimedEngine::kToI420] / n * 1e3;
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_HostPath)->Apply(frameSizes)->UseRealTime();

// One engine handle with the warm filter on its own current context.
class WarmEngine {
public:
    bool start() {
        m_context = platform::GLContext::create(platform::GLApi::ES3);
        if (!m_context || !platform::GLContext::setCurrent(m_context.get())) return false;
        return vqe_effect_ai_create(&m_handle) == 0 &&
               vqe_effect_ai_init(m_handle, 0, 0, CALV_BUILD_DIR "/bench-models", "bench") == 0 &&
               vqe_effect_ai_set_color_filter_v2(m_handle, kWarmFilter) == 0;
    }
    ~WarmEngine() {
        if (m_handle) vqe_effect_ai_destroy(m_handle);
        platform::GLContext::setCurrent(nullptr);
    }
    vqe_effect_handle_t handle() const { return m_handle; }

private:
    std::unique_ptr<platform::GLContext> m_context;
    vqe_effect_handle_t m_handle = nullptr;
};

// The yardstick passes of the render step, on the current context.  Both
// draw the frame once with a minimal program into a target kept from frame
// to frame; the lookup-table pass is the colour filter's mathematics for one
// table over the whole frame (un-premultiplied colour, two table reads
// blended between the nearest blue tiles, mixed by the intensity) with no
// branches, the copy samples the frame unchanged.
class RenderYardstick {
public:
    ~RenderYardstick() {
        for (GLuint p : m_programs) glDeleteProgram(p);
        glDeleteBuffers(1, &m_quad);
        glDeleteFramebuffers(2, m_framebuffers);
        glDeleteTextures(2, m_targets);
        glDeleteTextures(1, &m_table);
    }

    bool start(int w, int h, const std::string& tablePng, float intensity) {
        m_width = w;
        m_height = h;
        // An error the engine's calls left behind is not the yardstick's.
        while (glGetError() != GL_NO_ERROR) {
        }
        std::unique_ptr<VRC::Image> table = VRC::Image::loadFile(tablePng, 1);
        // The built-in tables are RGB images, loaded as the engine loads them.
        if (!table || !table->isValid() || (table->getBytePerPixel() != 3 && table->getBytePerPixel() != 4))
            return false;
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_table = makeTexture(table->getWidth(), table->getHeight(), table->getData(),
                              table->getBytePerPixel() == 3 ? GL_RGB : GL_RGBA);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        for (int i = 0; i < 2; ++i) {
            m_targets[i] = makeTexture(w, h, nullptr);
            glGenFramebuffers(1, &m_framebuffers[i]);
            glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_targets[i], 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glGenBuffers(1, &m_quad);
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_programs[kLookup] = link(kLookupFragment);
        m_programs[kCopy] = link(kCopyFragment);
        if (!m_programs[kLookup] || !m_programs[kCopy]) return false;
        glUseProgram(m_programs[kLookup]);
        glUniform1i(glGetUniformLocation(m_programs[kLookup], "frame"), 0);
        glUniform1i(glGetUniformLocation(m_programs[kLookup], "table"), 1);
        glUniform1f(glGetUniformLocation(m_programs[kLookup], "intensity"), intensity);
        glUseProgram(m_programs[kCopy]);
        glUniform1i(glGetUniformLocation(m_programs[kCopy], "frame"), 0);
        glUseProgram(0);
        return glGetError() == GL_NO_ERROR;
    }

    // Seconds of one finished pass over `frame`.
    double lookupPass(GLuint frame) { return pass(kLookup, frame); }
    double copyPass(GLuint frame) { return pass(kCopy, frame); }

private:
    enum { kLookup, kCopy };
    static constexpr const char* kVertex = R"(attribute vec2 position;
attribute vec2 uv;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoordinate = uv;
}
)";
    static constexpr const char* kLookupFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D frame;
uniform sampler2D table;
uniform float intensity;
vec2 tilePosition(float t, vec2 rg) {
    float row = floor(t / 8.0);
    float column = t - row * 8.0;
    return vec2(column * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * rg.x,
                row * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * rg.y);
}
void main() {
    vec4 f = texture2D(frame, textureCoordinate);
    vec3 u = clamp(f.rgb / max(f.a, 1.0 / 1024.0), 0.0, 1.0);
    vec4 c = clamp(f, 0.0, 1.0);
    float b = u.b * 63.0;
    vec4 low = texture2D(table, tilePosition(floor(b), u.rg));
    vec4 high = texture2D(table, tilePosition(ceil(b), u.rg));
    vec4 L = mix(low, high, fract(b));
    gl_FragColor = mix(c, vec4(L.rgb * c.a, c.a), intensity);
}
)";
    static constexpr const char* kCopyFragment = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D frame;
void main() {
    gl_FragColor = texture2D(frame, textureCoordinate);
}
)";

    static GLuint makeTexture(int w, int h, const void* pixels, GLenum format = GL_RGBA) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    static GLuint compile(GLenum type, const char* source) {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    static GLuint link(const char* fragment) {
        const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
        if (!vs || !fs) return 0;
        const GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glBindAttribLocation(p, 0, "position");
        glBindAttribLocation(p, 1, "uv");
        glLinkProgram(p);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(p);
            return 0;
        }
        return p;
    }

    double pass(int which, GLuint frame) {
        const auto start = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[which]);
        glViewport(0, 0, m_width, m_height);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(m_programs[which]);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_table);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, frame);
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
        return secondsSince(start);
    }

    int m_width = 0;
    int m_height = 0;
    GLuint m_table = 0;
    GLuint m_targets[2] = {};
    GLuint m_framebuffers[2] = {};
    GLuint m_quad = 0;
    GLuint m_programs[2] = {};
};

void BM_HostPathSteps(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    if (!platform::glAvailable()) {
        state.SkipWithError("no EGL display");
        return;
    }
    WarmEngine engine;
    if (!engine.start()) {
        state.SkipWithError("the engine did not start with the warm filter");
        return;
    }
    std::vector<uint8_t> yuv = testI420(w, h);
    std::vector<uint8_t> rgba(rgbaBytes(w, h));
    VQE::PixelFormatConvertor2 reader(VQE::PixelFormatConvertor2::RGBA_TO_I420);
    GLuint output = 0;
    glGenTextures(1, &output);
    glBindTexture(GL_TEXTURE_2D, output);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    vqe_effect_ai_set_width_height(engine.handle(), w, h);
    RenderYardstick yardstick;
    if (!yardstick.start(w, h, kWarmFilter + std::string("/warm/warm.png"), kWarmIntensity)) {
        state.SkipWithError("the yardstick passes could not be set up");
        glDeleteTextures(1, &output);
        return;
    }

    enum { kToRgba, kDetection, kUpload, kRender, kReadBack, kToI420, kLookupYardstick, kCopyYardstick, kSteps };
    // The yardstick passes are timed beside the frame, not as part of it.
    constexpr int kFrameSteps = kToI420 + 1;
    double timestamp = 1000;
    // One frame, step by step; false when a step failed.
    auto frame = [&](double (&t)[kSteps]) {
        bool ok = true;
        auto start = Clock::now();
        ok &= cvt_yuv2rgba(yuv.data(), rgba.data(), VQE_AI_PIXEL_FORMAT_I420, w, h, w, h, 0, false) == 0;
        t[kToRgba] = secondsSince(start);

        start = Clock::now();
        // No effect asks for detection here: -11 is the engine's "nothing to detect".
        const int detected = vqe_effect_ai_algorithm_buffer(engine.handle(), rgba.data(), VQE_AI_PIXEL_FORMAT_RGBA,
                                                            w, h, w * 4, timestamp);
        ok &= detected == 0 || detected == -11;
        glFinish();
        t[kDetection] = secondsSince(start);

        start = Clock::now();
        GLuint input = VQE::PixelFormatConvertor2::BufToTexture(w, h, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(),
                                                                rgba.size());
        glFinish();
        t[kUpload] = secondsSince(start);
        ok &= input != 0;

        start = Clock::now();
        ok &= vqe_effect_ai_process_texture(engine.handle(), input, output, timestamp) == 0;
        glFinish();
        t[kRender] = secondsSince(start);

        t[kLookupYardstick] = yardstick.lookupPass(input);
        t[kCopyYardstick] = yardstick.copyPass(input);

        start = Clock::now();
        ok &= reader.cvtTextureToBuf(w, h, output, VQE_AI_PIXEL_FORMAT_RGBA, rgba.data(), rgba.size()) == 0;
        t[kReadBack] = secondsSince(start);
        glDeleteTextures(1, &input);

        start = Clock::now();
        ok &= cvt_rgba2yuv(rgba.data(), yuv.data(), VQE_AI_PIXEL_FORMAT_I420, w, h) == 0;
        t[kToI420] = secondsSince(start);
        timestamp += 33;
        return ok;
    };

    double seconds[kSteps] = {};
    double t[kSteps];
    // The first frame builds the chain and loads the table: not counted.
    bool failed = !frame(t);
    for (auto _ : state) {
        if (failed || !frame(t)) {
            failed = true;
            break;
        }
        double total = 0;
        for (int i = 0; i < kSteps; ++i) {
            seconds[i] += t[i];
            if (i < kFrameSteps) total += t[i];
        }
        state.SetIterationTime(total);
    }
    glDeleteTextures(1, &output);
    if (failed) {
        state.SkipWithError("a step of the frame failed");
        return;
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    const char* names[kSteps] = {"i420_to_rgba_ms", "detection_upload_ms", "upload_ms",
                                 "render_ms",       "read_back_ms",        "rgba_to_i420_ms",
                                 "yardstick_lut_ms", "yardstick_copy_ms"};
    for (int i = 0; i < kSteps; ++i) state.counters[names[i]] = seconds[i] / n * 1e3;
    const double yardstickSeconds = seconds[kLookupYardstick] + seconds[kCopyYardstick];
    state.counters["render_per_yardstick"] = yardstickSeconds > 0 ? seconds[kRender] / yardstickSeconds : 0;
    state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_HostPathSteps)->Apply(frameSizes)->UseManualTime();

}  // namespace
