// The body box and leg filters on a 720 x 1280 frame with an upright
// skeleton, each through the filter and its render engine against its
// built-in shader issued as raw GLES calls (own program, textures and
// framebuffer) with the same uniforms.  Both finish the frame (glFinish);
// the ratio is a counter.  The whole-body slimming filter runs the example
// package's shader: a full frame (tracking, regions, uniforms, pass) against
// the raw pass with the uniforms computed beforehand, and its CPU part alone.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionShaders.h"
#include "effect/Features/BodyDistortion/LegDistortionFilter.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "render_core/core/CBundle.h"

namespace {

constexpr int W = 720;
constexpr int H = 1280;

std::vector<unsigned char> frame() {
    std::vector<unsigned char> out(static_cast<size_t>(W) * H * 4, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &out[(static_cast<size_t>(y) * W + x) * 4];
            p[0] = static_cast<unsigned char>(x % 256);
            p[1] = static_cast<unsigned char>(y % 256);
            p[2] = static_cast<unsigned char>((x / 40 + y / 40) % 2 ? 200 : 40);
        }
    return out;
}

algorithm_result_skeleton_st skeleton() {
    static const float kPoints[18][2] = {{360, 200}, {360, 300}, {440, 310}, {470, 450}, {480, 580}, {280, 310},
                                         {250, 450}, {240, 580}, {420, 640}, {425, 880}, {430, 1120}, {300, 640},
                                         {295, 880}, {290, 1120}, {375, 185}, {345, 185}, {390, 195}, {330, 195}};
    algorithm_result_skeleton_st sk;
    sk.body_count = 1;
    sk.width = W;
    sk.height = H;
    for (int i = 0; i < 18; ++i) sk.bodies[0].key_points[i] = {kPoints[i][0], kPoints[i][1], true, 0.9f};
    return sk;
}

// The whole-body slimming example: the figure seen from the front with a
// face on its head, every slimming strength set.
const char* const kSlimShader = CALV_SOURCE_DIR "/effect/Features/BodyDistortion/resources/allslim/distortion/allslim.frag";

algorithm_result_skeleton_st frontal() {
    algorithm_result_skeleton_st sk = skeleton();
    SkeletonKeyPoint* k = sk.bodies[0].key_points;
    static const int kPairs[][2] = {{2, 5}, {3, 6}, {4, 7}, {8, 11}, {9, 12}, {10, 13}, {14, 15}, {16, 17}};
    for (const auto& p : kPairs) std::swap(k[p[0]], k[p[1]]);
    return sk;
}

algorithm_result_face_st face() {
    const VQE::FixedFace f = VQE::FixedFaceSource::syntheticFace(W, H, 30.0f, VRC::Vec2(360.0f, 192.0f));
    algorithm_result_face_st rec;
    rec.face_info.face_count = 1;
    AIFaceInfoBase& b = rec.face_info.base_infos[0];
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < 106; ++i) {
        b.points_array[i].x = f.points[i].x;
        b.points_array[i].y = f.points[i].y;
        x0 = std::min(x0, f.points[i].x);
        x1 = std::max(x1, f.points[i].x);
        y0 = std::min(y0, f.points[i].y);
        y1 = std::max(y1, f.points[i].y);
    }
    b.rect = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
    return rec;
}

void setSlimStrengths(VQE::beautify_of_body_st& b) {
    for (const char* name : {"SLIM_LEG", "SLIM_WAIST", "SLIM_HIP", "SLIM_ARM", "SLIM_SHO", "SLIM_BREAST"})
        VQE::applyBodyIntensity(b, name, 0.2f);
    VQE::applyBodyIntensity(b, "SMALL_HEAD", 0.15f);
    VQE::applyBodyIntensity(b, "All_SLIM_BODY", 0.1f);
    VQE::applyBodyIntensity(b, "STRETCH_LEG", 0.1f);
}

std::string readText(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class F>
class FilterRun {
public:
    explicit FilterRun(float scale, const std::string& shader = "default")
        : m_side(W, H, frame().data()), m_filter(new F()) {
        auto* record = new VQE::vqe_filter_body_distortion_st();
        VQE::vqe_body_distortion_item_st item;
        item.scale = scale;
        item.fragmentShader = shader;
        record->items.push_back(item);
        m_filter->setParam(record);
        m_filter->attachRenderEngine(m_side.engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, W, H));
        m_skeleton = skeleton();
    }
    void run() {
        VRC::CBundle bundle;
        bundle.SetHandle("skeletondetect", &m_skeleton);
        bundle.SetHandle("facedetect", &m_face);
        bundle.SetInt("display_width", W);
        bundle.SetInt("display_height", H);
        m_side.frame(*m_filter, bundle);
    }
    F& filter() { return *m_filter; }
    void setSkeleton(const algorithm_result_skeleton_st& sk) { m_skeleton = sk; }

private:
    bench::EngineInput m_side;
    std::unique_ptr<F> m_filter;  // goes before the engine
    algorithm_result_skeleton_st m_skeleton;
    algorithm_result_face_st m_face = face();
};

// One full-screen pass as raw GL calls.
class RawPass {
public:
    explicit RawPass(const char* fragment) {
        const auto pixels = frame();
        m_input = bench::linearTexture(W, H, pixels.data());
        m_output = bench::linearTexture(W, H, nullptr);
        m_fbo = bench::framebufferOver(m_output);
        m_program = bench::filterProgram(VQE::VQEImageProcessFilter::kDefaultVertexShader, fragment);
    }
    ~RawPass() {
        glDeleteProgram(m_program);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_input);
        glDeleteTextures(1, &m_output);
    }
    GLuint program() const { return m_program; }
    // Binds the pass; the caller sets its uniforms, then draw() runs it.
    void bind() {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glViewport(0, 0, W, H);
        glUseProgram(m_program);
    }
    void draw() {
        m_quad.bind();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_input);
        glUniform1i(glGetUniformLocation(m_program, "inputImageTexture1"), 0);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    }

private:
    bench::IndexedQuad m_quad;
    GLuint m_input = 0, m_output = 0, m_fbo = 0, m_program = 0;
};

// The filter's frames against `fragment` as one raw pass with the uniforms
// `setUniforms(program)` sends, side by side; the ratio and the raw side's
// milliseconds are counters.
template <class F, class SetUniforms>
void timeAgainstRawPass(benchmark::State& state, FilterRun<F>& ours, const char* fragment,
                        SetUniforms&& setUniforms) {
    RawPass raw(fragment);
    const auto t = bench::timeSideBySide(state, [&] { ours.run(); }, [&] {
        raw.bind();
        setUniforms(raw.program());
        raw.draw();
    });
    state.SetItemsProcessed(state.iterations() * W * H);
    state.counters["raw_ms"] = 1000.0 * t.theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
}

void BM_BodyBox_Scale08(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) return state.SkipWithError("no GL context");
    FilterRun<VQE::BodyDistortionFilter> ours(0.8f);
    for (int i = 0; i < 30; ++i) ours.run();  // settles the scale and the box
    auto& f = ours.filter();
    timeAgainstRawPass(state, ours, VQE::BodyDistortionShaders::kBodyFragmentShader, [&](GLuint p) {
        glUniform2f(glGetUniformLocation(p, "left_top"), f.getLeftTop().x, f.getLeftTop().y);
        glUniform2f(glGetUniformLocation(p, "right_bottom"), f.getRightBottom().x, f.getRightBottom().y);
        glUniform1f(glGetUniformLocation(p, "scale"), f.getScale());
        glUniform1i(glGetUniformLocation(p, "orient"), f.getOrient());
        glUniform1f(glGetUniformLocation(p, "xstd"), f.getXstd());
        glUniform1f(glGetUniformLocation(p, "head_rate"), 0.33333f);
    });
}
BENCHMARK(BM_BodyBox_Scale08)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Leg_Scale12(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) return state.SkipWithError("no GL context");
    FilterRun<VQE::LegDistortionFilter> ours(1.2f);
    for (int i = 0; i < 40; ++i) ours.run();  // past the presence wait, scale at its bound
    auto& f = ours.filter();
    timeAgainstRawPass(state, ours, VQE::BodyDistortionShaders::kLegFragmentShader, [&](GLuint p) {
        glUniform2f(glGetUniformLocation(p, "range_weight_mean"), f.getRangeWeightMean().x, f.getRangeWeightMean().y);
        glUniform1f(glGetUniformLocation(p, "scale"), f.getScale());
        glUniform1i(glGetUniformLocation(p, "orient"), f.getOrient());
    });
}
BENCHMARK(BM_Leg_Scale12)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every uniform of the slimming contract, as raw GL calls.
void sendSlimUniforms(GLuint p, const VQE::AllSlimUniforms& u) {
    auto mat = [&](const char* name, const VQE::SlimMat4& m) {
        glUniformMatrix4fv(glGetUniformLocation(p, name), 1, GL_FALSE, m.m);
    };
    auto v4 = [&](const char* name, const VRC::Vec4& v) { glUniform4f(glGetUniformLocation(p, name), v.x, v.y, v.z, v.w); };
    auto f1 = [&](const char* name, float v) { glUniform1f(glGetUniformLocation(p, name), v); };
    glUniform2f(glGetUniformLocation(p, "resolution"), u.resolution.x, u.resolution.y);
    glUniform2f(glGetUniformLocation(p, "resolution_inv"), u.resolution_inv.x, u.resolution_inv.y);
    glUniform1i(glGetUniformLocation(p, "orient"), u.orient);
    f1("scale", u.scale);
    f1("ratio_flag", u.ratio_flag);
    mat("legs_param", u.legs_param);
    v4("legs_centre_n_scale", u.legs_centre_n_scale);
    mat("stretch_legs_param", u.stretch_legs_param);
    v4("stretch_legs_centre_n_scale", u.stretch_legs_centre_n_scale);
    glUniform1i(glGetUniformLocation(p, "stretch_legs_is_detect"), u.stretch_legs_is_detect);
    glUniform2f(glGetUniformLocation(p, "stretch_legs_center_point"), u.stretch_legs_center_point.x,
                u.stretch_legs_center_point.y);
    v4("stretch_legs_cross_point_param_x", u.stretch_legs_cross_point_param_x);
    v4("stretch_legs_cross_point_param_y", u.stretch_legs_cross_point_param_y);
    v4("stretch_legs_process_param", u.stretch_legs_process_param);
    mat("head_param", u.head_param);
    v4("head_centre_n_scale", u.head_centre_n_scale);
    mat("whole_body_param", u.whole_body_param);
    mat("whole_body_centre_n_scale", u.whole_body_centre_n_scale);
    mat("waist_param", u.waist_param);
    v4("waist_centre_n_scale", u.waist_centre_n_scale);
    mat("breast_param1", u.breast_param1);
    v4("breast_centre_n_scale1", u.breast_centre_n_scale1);
    mat("breast_param2", u.breast_param2);
    v4("breast_centre_n_scale2", u.breast_centre_n_scale2);
    mat("hip_param", u.hip_param);
    v4("hip_centre_n_scale", u.hip_centre_n_scale);
    mat("stretch_hip_param", u.stretch_hip_param);
    v4("stretch_hip_centre_n_scale", u.stretch_hip_centre_n_scale);
    mat("arm_param1", u.arm_param1);
    mat("arm_param2", u.arm_param2);
    mat("sho_param1", u.sho_param1);
    mat("sho_param2", u.sho_param2);
    v4("sho_centre_n_scale", u.sho_centre_n_scale);
    glUniform1i(glGetUniformLocation(p, "face_is_detected"), u.face_is_detected);
    glUniform1i(glGetUniformLocation(p, "body_is_detected"), u.body_is_detected);
    f1("sho_dis_between_sho_and_hip_smooth_hard", u.sho_dis_between_sho_and_hip_smooth_hard);
    f1("sho_target_x_ratio_1", u.sho_target_x_ratio_1);
    f1("sho_target_x_ratio_2", u.sho_target_x_ratio_2);
    f1("sho_scale", u.sho_scale);
}

void BM_AllSlim_Frame(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) return state.SkipWithError("no GL context");
    FilterRun<VQE::AllSlimFilter> ours(1.0f, kSlimShader);
    ours.setSkeleton(frontal());
    setSlimStrengths(*ours.filter().getBeatifyBodyParam());
    for (int i = 0; i < 30; ++i) ours.run();  // regions found, strengths at their targets
    if (!ours.filter().usesPackageShader()) return state.SkipWithError("the example shader did not build");
    const std::string fragment = readText(kSlimShader);
    const VQE::AllSlimUniforms uniforms = ours.filter().uniforms();
    timeAgainstRawPass(state, ours, fragment.c_str(), [&](GLuint p) { sendSlimUniforms(p, uniforms); });
}
BENCHMARK(BM_AllSlim_Frame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The CPU part of a frame: tracking, regions, strengths and the uniform set.
void BM_AllSlim_CpuPart(benchmark::State& state) {
    VQE::AllSlimFilter filter;
    setSlimStrengths(*filter.getBeatifyBodyParam());
    algorithm_result_skeleton_st sk = frontal();
    const algorithm_result_face_st faces = face();
    for (int i = 0; i < 30; ++i) filter.update(&sk, &faces, true, W, H);
    int n = 0;
    for (auto _ : state) {
        // A small sway keeps the smoothing at work.
        sk.bodies[0].key_points[4].x = 240.0f + static_cast<float>(n++ % 5);
        filter.update(&sk, &faces, true, W, H);
        benchmark::DoNotOptimize(filter.uniforms().legs_centre_n_scale);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllSlim_CpuPart)->Unit(benchmark::kMicrosecond);

}  // namespace
