// The beauty filters on a 720 x 1280 frame of the demo photo, each through
// the filter and its render engine against the same shaders issued as raw
// GLES calls (own programs, textures and framebuffers): Beauty-12 (smooth
// 0.6, brighten 0.3, and the look-up-only case below smooth 0.01), the
// guided filter and Tolvane Live.  Both finish the frame (glFinish); the
// ratio is a counter.  CPU yardsticks: OpenCV's bilateral filter (d 9) and,
// where opencv_ximgproc is installed, its guided filter (radius 4, eps 0.01).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#ifdef CALV_BENCH_XIMGPROC
#include <opencv2/ximgproc.hpp>
#endif

#include "bench/BenchEngine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"
#include "effect/Features/Beauty/filters/OQTGuideFilter.h"
#include "effect/Features/Beauty/filters/TolvaneLiveBeautyFilter.h"
#include "effect/Features/Beauty/filters/TolvaneShaders.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/image/Image.h"

namespace {

using VQE::OQTBeauty12OptimizeFilter;

constexpr int W = 720;
constexpr int H = 1280;
const std::string kTable = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/R375/brighten.png";

// The demo photo stretched over the frame (nearest), or a colour ramp when
// the photo is not in the cache.
std::vector<unsigned char> demoFrame() {
    const char* cache = std::getenv("CALV_CACHE_DIR");
    const char* home = std::getenv("HOME");
    const std::string path = (cache && *cache ? std::string(cache) : std::string(home ? home : "") + "/.cache/calvorine") +
                             "/photos/astronaut.png";
    std::unique_ptr<VRC::Image> photo = VRC::Image::loadFile(path, 1);
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &out[(static_cast<size_t>(y) * W + x) * 4];
            if (photo && photo->isValid() && photo->getBytePerPixel() >= 3) {
                const int px = x * photo->getWidth() / W, py = y * photo->getHeight() / H;
                const unsigned char* q = photo->getData() + (py * photo->getWidth() + px) * photo->getBytePerPixel();
                p[0] = q[0], p[1] = q[1], p[2] = q[2];
            } else {
                p[0] = static_cast<unsigned char>(150 + x % 100), p[1] = static_cast<unsigned char>(y % 200);
                p[2] = static_cast<unsigned char>(90 + (x + y) % 60);
            }
        }
    return out;
}

// A filter on its own render engine.
class FilterRun {
public:
    explicit FilterRun(VQE::VQEImageProcessFilterV2* filter) : m_side(W, H, demoFrame().data()), m_filter(filter) {
        m_filter->attachRenderEngine(m_side.engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, W, H));
    }
    void frame() {
        VRC::CBundle bundle;
        m_side.frame(*m_filter, bundle);
    }

private:
    bench::EngineInput m_side;
    std::unique_ptr<VQE::VQEImageProcessFilterV2> m_filter;  // goes before the engine
};

GLuint imageTexture(const std::string& path) {
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(path, 1);
    if (!image || !image->isValid()) return bench::linearTexture(1, 1, "\xff\xff\xff\xff");
    const int n = image->getWidth() * image->getHeight(), bpp = image->getBytePerPixel();
    std::vector<unsigned char> rgba(static_cast<size_t>(n) * 4, 255);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = image->getData()[i * bpp + (bpp >= 3 ? c : 0)];
    return bench::linearTexture(image->getWidth(), image->getHeight(), rgba.data());
}

// Passes issued as raw GL calls: own programs, textures and framebuffers.
class RawRun {
public:
    struct Pass {
        GLuint program;
        GLuint target;  // texture drawn into
        int width, height;
        std::vector<std::pair<std::string, GLuint>> samplers;
        std::vector<std::pair<std::string, float>> uniforms;
    };

    RawRun() {
        const auto pixels = demoFrame();
        input = bench::linearTexture(W, H, pixels.data());
    }
    ~RawRun() {
        for (GLuint p : m_programs) glDeleteProgram(p);
        for (auto& f : m_fbos) glDeleteFramebuffers(1, &f.second);
        for (GLuint t : m_textures) glDeleteTextures(1, &t);
        glDeleteTextures(1, &input);
    }
    GLuint makeProgram(const std::string& vs, const std::string& fs) {
        m_programs.push_back(bench::filterProgram(vs.c_str(), fs.c_str()));
        return m_programs.back();
    }
    GLuint makeTexture(int w, int h) {
        m_textures.push_back(bench::linearTexture(w, h, nullptr));
        return m_textures.back();
    }
    GLuint loadTexture(const std::string& path) {
        m_textures.push_back(imageTexture(path));
        return m_textures.back();
    }
    void add(Pass pass) {
        if (!m_fbos.count(pass.target)) {
            m_fbos[pass.target] = bench::framebufferOver(pass.target);
        }
        m_passes.push_back(std::move(pass));
    }
    // Only the last `count` passes run when count > 0.
    void frame(size_t count = 0) {
        m_quad.bind();
        const size_t first = count > 0 && count < m_passes.size() ? m_passes.size() - count : 0;
        for (size_t k = first; k < m_passes.size(); ++k) {
            const Pass& p = m_passes[k];
            glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[p.target]);
            glViewport(0, 0, p.width, p.height);
            glUseProgram(p.program);
            int unit = 0;
            for (const auto& s : p.samplers) {
                glActiveTexture(GL_TEXTURE0 + unit);
                glBindTexture(GL_TEXTURE_2D, s.second);
                glUniform1i(glGetUniformLocation(p.program, s.first.c_str()), unit);
                ++unit;
            }
            for (const auto& u : p.uniforms) glUniform1f(glGetUniformLocation(p.program, u.first.c_str()), u.second);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }

    GLuint input = 0;

private:
    std::vector<GLuint> m_programs, m_textures;
    std::map<GLuint, GLuint> m_fbos;
    std::vector<Pass> m_passes;
    bench::IndexedQuad m_quad;
};

const char* const kInput1 = "inputImageTexture1";
const char* const kInput2 = "inputImageTexture2";
const char* const kInput3 = "inputImageTexture3";
const char* const kInput4 = "inputImageTexture4";

// The Beauty-12 passes.
void beauty12Passes(RawRun& raw, float smooth, float brighten) {
    const char* vs = VQE::kPassThroughVertexShader;
    const int hw = W / 2, hh = H / 2;
    const GLuint scaled = raw.makeTexture(hw, hh), mask = raw.makeTexture(hw, hh), blur = raw.makeTexture(hw, hh);
    const GLuint output = raw.makeTexture(W, H), table = raw.loadTexture(kTable);
    const GLuint bilateral = raw.makeProgram(OQTBeauty12OptimizeFilter::kBilateralVertexShader,
                                             OQTBeauty12OptimizeFilter::kBilateralFragmentShader);
    raw.add({raw.makeProgram(vs, OQTBeauty12OptimizeFilter::kCopyFragmentShader), scaled, hw, hh,
             {{kInput1, raw.input}}, {}});
    raw.add({raw.makeProgram(vs, OQTBeauty12OptimizeFilter::kSkinFragmentShader), mask, hw, hh, {{kInput1, scaled}}, {}});
    raw.add({bilateral, blur, hw, hh, {{kInput1, scaled}, {kInput2, mask}},
             {{"texelWidthOffset", 2.7f / hw}, {"texelHeightOffset", 0.f}, {"distanceNormalizationFactor", 2.746f}}});
    raw.add({bilateral, scaled, hw, hh, {{kInput1, blur}, {kInput2, mask}},
             {{"texelWidthOffset", 0.f}, {"texelHeightOffset", 2.7f / hh}, {"distanceNormalizationFactor", 2.746f}}});
    raw.add({raw.makeProgram(vs, OQTBeauty12OptimizeFilter::kSmoothFragmentShader), output, W, H,
             {{kInput1, raw.input}, {kInput2, scaled}, {kInput3, mask}, {kInput4, table}},
             {{"smoothIntensity", smooth}, {"brightenIntensity", brighten}}});
}

// The guided filter's passes.
void guidePasses(RawRun& raw, float smooth, float brighten, float vivid) {
    const int g = VQE::OQTGuideFilter::kGuideSize;
    const GLuint a = raw.makeTexture(g, g), mean = raw.makeTexture(g, g), variance = raw.makeTexture(g, g);
    const GLuint output = raw.makeTexture(W, H), table = raw.loadTexture(kTable);
    const GLuint box = raw.makeProgram(VQE::OQTGuideFilter::kBoxBlurVertexShader,
                                       VQE::OQTGuideFilter::kBoxBlurFragmentShader);
    auto step = [](bool across) {
        return std::vector<std::pair<std::string, float>>{{"texelWidthOffset", across ? 1.f / 256 : 0.f},
                                                          {"texelHeightOffset", across ? 0.f : 1.f / 256}};
    };
    raw.add({box, a, g, g, {{kInput1, raw.input}}, step(true)});
    raw.add({box, mean, g, g, {{kInput1, a}}, step(false)});
    raw.add({raw.makeProgram(VQE::kPassThroughVertexShader, VQE::OQTGuideFilter::kVarianceFragmentShader), variance,
             g, g, {{kInput1, raw.input}, {kInput2, mean}}, {}});
    raw.add({box, a, g, g, {{kInput1, variance}}, step(true)});
    raw.add({box, variance, g, g, {{kInput1, a}}, step(false)});
    raw.add({raw.makeProgram(VQE::kPassThroughVertexShader, VQE::OQTGuideFilter::kSmoothFragmentShader), output, W, H,
             {{kInput1, raw.input}, {kInput2, mean}, {kInput3, variance}, {kInput4, table}},
             {{"smoothIntensity", smooth}, {"brightenIntensity", brighten}, {"vividIntensity", vivid}}});
}

// The Tolvane Live passes.
void tolvaneLivePasses(RawRun& raw, float smooth, float sharp, float brighten) {
    const VQE::TolvaneShaders::Names names{"textureCoord", "texBlurShift", "texBlurWidthOffset", "texBlurHeightOffset"};
    const int sw = VQE::TolvaneBeautyFilterBase::kSmallWidth, sh = VQE::TolvaneBeautyFilterBase::kSmallHeight;
    const GLuint a = raw.makeTexture(sw, sh), b = raw.makeTexture(sw, sh), output = raw.makeTexture(W, H);
    const std::string vs = VQE::TolvaneShaders::blurVertex(names);
    auto step = [&](bool across) {
        return std::vector<std::pair<std::string, float>>{{"texBlurWidthOffset", across ? 1.5f / sw : 0.f},
                                                          {"texBlurHeightOffset", across ? 0.f : 1.5f / sh}};
    };
    const GLuint alphaBox = raw.makeProgram(vs, VQE::TolvaneLiveBeautyFilter::alphaBoxFragmentShader());
    raw.add({raw.makeProgram(vs, VQE::TolvaneShaders::boxFragment(names, "srcImageTex")), a, sw, sh,
             {{"srcImageTex", raw.input}}, step(false)});
    raw.add({raw.makeProgram(vs, VQE::TolvaneLiveBeautyFilter::varianceFragmentShader()), b, sw, sh,
             {{"srcImageTex", raw.input}, {"blurImageTex", a}}, step(true)});
    raw.add({alphaBox, a, sw, sh, {{"varImageTex", b}}, step(false)});
    raw.add({alphaBox, b, sw, sh, {{"varImageTex", a}}, step(true)});
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/Tolvane/";
    raw.add({raw.makeProgram(VQE::TolvaneShaders::finalVertex("textureCoord"), VQE::TolvaneShaders::finalFragment(true)),
             output, W, H,
             {{"srcImageTex", raw.input}, {"blurImageTex", b}, {"lookUp", raw.loadTexture(dir + "lookup.png")},
              {"lookUpCustom", raw.loadTexture(dir + "custom.png")}, {"lookUpGray", raw.loadTexture(dir + "gray.png")},
              {"lookUpOrigin", raw.loadTexture(dir + "origin.png")}, {"lookUpSkin", raw.loadTexture(dir + "skin.png")}},
             {{"texEpmWidthOffset", 1.f / W}, {"texEpmHeightOffset", 1.f / H}, {"blurAlpha", smooth},
              {"sharpen", sharp}, {"brighten", brighten}}});
}

// Filter and raw GL side by side; the iteration time is the filter's.
template <class MakeFilter, class MakePasses>
void sideBySide(benchmark::State& state, MakeFilter makeFilter, MakePasses makePasses, size_t rawPasses = 0) {
    bench::OwnContext context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    FilterRun filter(makeFilter());
    RawRun raw;
    makePasses(raw);
    for (int i = 0; i < 3; ++i) {
        filter.frame();
        raw.frame(rawPasses);
    }
    const bench::SideBySide t = bench::timeSideBySide(state, [&] { filter.frame(); }, [&] { raw.frame(rawPasses); });
    bench::reportSideBySide(state, t, "filter_ms", "raw_gl_ms");
    state.SetItemsProcessed(state.iterations() * W * H);
}

OQTBeauty12OptimizeFilter* beauty12(float smooth, float brighten) {
    auto* f = new OQTBeauty12OptimizeFilter();
    f->switchLUT(kTable);
    f->setSmoothIntensity(smooth);
    f->setBrightenIntensity(brighten);
    return f;
}

void BM_Beauty12_Smooth06_Brighten03(benchmark::State& state) {
    sideBySide(state, [] { return beauty12(0.6f, 0.3f); }, [](RawRun& raw) { beauty12Passes(raw, 0.6f, 0.3f); });
}
BENCHMARK(BM_Beauty12_Smooth06_Brighten03)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Beauty12_LookupOnly_Smooth0005(benchmark::State& state) {
    // Below smooth 0.01 only the last pass runs, in the filter and in raw GL.
    sideBySide(state, [] { return beauty12(0.005f, 0.3f); }, [](RawRun& raw) { beauty12Passes(raw, 0.005f, 0.3f); },
               1);
}
BENCHMARK(BM_Beauty12_LookupOnly_Smooth0005)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GuideFilter_Smooth06_Brighten03_Vivid05(benchmark::State& state) {
    sideBySide(
        state,
        [] {
            auto* f = new VQE::OQTGuideFilter();
            f->switchLUT(kTable);
            f->setSmoothIntensity(0.6f);
            f->setBrightenIntensity(0.3f);
            f->setVividIntensity(0.5f);
            return f;
        },
        [](RawRun& raw) { guidePasses(raw, 0.6f, 0.3f, 0.5f); });
}
BENCHMARK(BM_GuideFilter_Smooth06_Brighten03_Vivid05)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TolvaneLive_Smooth06_Sharp07_Brighten05(benchmark::State& state) {
    sideBySide(
        state,
        [] {
            const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/Beauty/resources/Tolvane/";
            auto* f = new VQE::TolvaneLiveBeautyFilter();
            f->setLutPath(dir + "lookup.png");
            f->setLutExtPath({{"lookUpGray", dir + "gray.png"},
                              {"lookUpOrigin", dir + "origin.png"},
                              {"lookUpSkin", dir + "skin.png"},
                              {"lookUpCustom", dir + "custom.png"}});
            f->setSmoothIntensity(0.6f);
            f->setSharpIntensity(0.7f);
            f->setBrightenIntensity(0.5f);
            return f;
        },
        [](RawRun& raw) { tolvaneLivePasses(raw, 0.6f, 0.7f, 0.5f); });
}
BENCHMARK(BM_TolvaneLive_Smooth06_Sharp07_Brighten05)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef CALV_BENCH_XIMGPROC
// CPU yardstick of the guided filter: the frame guiding itself, radius 4, eps 0.01.
void BM_OpenCvGuidedFilter_r4(benchmark::State& state) {
    const auto pixels = demoFrame();
    cv::Mat rgba(H, W, CV_8UC4, const_cast<unsigned char*>(pixels.data()));
    cv::Mat rgb, out;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) {
        cv::ximgproc::guidedFilter(rgb, rgb, out, 4, 0.01 * 255 * 255);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_OpenCvGuidedFilter_r4)->Unit(benchmark::kMillisecond);
#endif

void BM_OpenCvBilateral_d9(benchmark::State& state) {
    const auto pixels = demoFrame();
    cv::Mat rgba(H, W, CV_8UC4, const_cast<unsigned char*>(pixels.data()));
    cv::Mat rgb, out;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) {
        cv::bilateralFilter(rgb, out, 9, 30.0, 5.0);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_OpenCvBilateral_d9)->Unit(benchmark::kMillisecond);

}  // namespace
