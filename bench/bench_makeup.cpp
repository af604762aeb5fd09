// One 720 x 1280 frame of the demo makeup package (mask, eye part, mouth
// part, teeth, blend layer; one face) through the makeup filter, against the
// same draws issued as raw GL calls in the same run: per part a copy of the
// frame and the face mesh through the part's own shader texts, with the
// mesh uploaded every frame.  Counters: both times, their ratio and the heap
// allocations per frame after warm-up.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchAllocations.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/base/ImageManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/render/RenderFactory.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace {

constexpr int W = 720;
constexpr int H = 1280;

class ImageEffect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    VQE::ImageManager* getImageManager() override { return &images; }
    VQE::ImageManager images;
};

// The makeup filter on its own engine with the astronaut's face, moved into the frame.
class MakeupRun {
public:
    MakeupRun() {
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        m_engine->init(true);
        m_engine->getRenderDevice()->prepare();
        m_effect.images.setTextureManager(m_engine->getTextureManager());
        const auto pixels = bench::randomBytes(static_cast<size_t>(W) * H * 4);
        m_input = m_engine->getTextureManager()->createTexture("bench_input", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8,
                                                               pixels.data(), false);
        const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/demo/";
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        m_filter.reset(new VQE::FaceMakeupV2Filter());
        m_filter->setEffectInterface(&m_effect);
        m_filter->setTag("makeup");
        m_filter->attachRenderEngine(m_engine.get());
        m_filter->setViewport(VRC::Viewport(0, 0, W, H));
        m_filter->setParam(record.release());
        m_filter->buildParam();

        makeup_test::AstronautFixture a;
        makeup_test::loadAstronaut(a);
        m_faces.face_info.face_count = 1;
        m_faces.image_width = W;
        m_faces.image_height = H;
        AIFaceInfoBase& base = m_faces.face_info.base_infos[0];
        for (size_t i = 0; i < 106 && i < a.landmarks.size(); ++i)
            base.points_array[i] = AIPoint{a.landmarks[i].x + 100.f, a.landmarks[i].y + 400.f};
        base.id = 1;
        AIFaceInfoExtra& extra = m_faces.face_info.extra_infos[0];
        extra.eye_count = 2, extra.eyebrow_count = 2, extra.lips_count = 1, extra.iris_count = 2;
        m_bundle.SetHandle("facedetect", &m_faces);
        m_bundle.SetHandle("mouth_mask", &m_masks);
        m_bundle.SetBool("force_draw", true);
    }
    ~MakeupRun() {
        m_filter.reset();
        m_effect.images.forceCleanUp();
        m_input.reset();
        m_engine.reset();
    }
    void frame() {
        m_engine->getRenderDevice()->prepare();
        m_filter->setInputTexture(m_input.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        glFinish();
    }
    VQE::FaceMakeupV2Filter& filter() { return *m_filter; }

private:
    std::unique_ptr<VRC::RenderEngine> m_engine;
    ImageEffect m_effect;
    VRC::SharePtr<VRC::Texture> m_input;
    std::unique_ptr<VQE::FaceMakeupV2Filter> m_filter;
    algorithm_result_face_st m_faces;
    algorithm_result_mouth_mask_info_st m_masks;
    VRC::CBundle m_bundle;
};

GLuint linkProgram(const std::string& vs, const std::string& fs) {
    const GLuint p = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs.c_str()},
                              {GL_FRAGMENT_SHADER, fs.c_str()}}) {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        glAttachShader(p, s);
        glDeleteShader(s);
    }
    glBindAttribLocation(p, 0, "attPosition");
    glBindAttribLocation(p, 1, "attUV");
    glBindAttribLocation(p, 2, "attOpacity");
    glLinkProgram(p);
    return p;
}

// The same work in raw GL: per part a full-frame copy, then the face mesh.
class RawRun {
public:
    RawRun(const std::vector<VRC::Vec2>& positions, const std::vector<VRC::Vec2>& uvs,
           const std::vector<uint16_t>& indices)
        : m_positions(positions), m_uvs(uvs), m_indices(indices), m_opacity(positions.size(), 1.f) {
        m_textures[0] = bench::randomTexture(W, H);
        m_textures[1] = bench::randomTexture(W, H);
        m_material = bench::randomTexture(512, 512);
        m_fbo[0] = bench::framebufferOver(m_textures[0]);
        m_fbo[1] = bench::framebufferOver(m_textures[1]);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_copy = bench::texturedQuadProgram();
        const std::string vs = VQE::MakeupMeshShaders::vertex(false);
        using Rule = VQE::MakeupMeshShaders::MaterialRule;
        m_programs = {linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::OpaqueFrameOnly)),
                      linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::Everywhere)),
                      linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::SkipEmptyTexels)),
                      linkProgram(vs, VQE::MakeupMeshShaders::teethFragment()),
                      linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::Everywhere))};
        glGenBuffers(4, m_buffers);
        glGenBuffers(1, &m_quad);
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~RawRun() {
        glDeleteBuffers(4, m_buffers);
        glDeleteBuffers(1, &m_quad);
        for (GLuint p : m_programs) glDeleteProgram(p);
        glDeleteProgram(m_copy);
        glDeleteFramebuffers(2, m_fbo);
        glDeleteTextures(2, m_textures);
        glDeleteTextures(1, &m_material);
    }
    void frame() {
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        int in = 0;
        for (GLuint program : m_programs) {
            const int out = 1 - in;
            glBindFramebuffer(GL_FRAMEBUFFER, m_fbo[out]);
            // The copy that starts the output from the input.
            glUseProgram(m_copy);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m_textures[in]);
            glUniform1i(glGetUniformLocation(m_copy, "tex"), 0);
            glBindBuffer(GL_ARRAY_BUFFER, m_quad);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glDisableVertexAttribArray(2);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // The mesh, uploaded as the filter uploads it.
            glUseProgram(program);
            const float mvp[16] = {2.f / W, 0, 0, 0, 0, 2.f / H, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
            const float st[16] = {1.f / 512, 0, 0, 0, 0, 1.f / 512, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            glUniformMatrix4fv(glGetUniformLocation(program, "uMVPMatrix"), 1, GL_FALSE, mvp);
            glUniformMatrix4fv(glGetUniformLocation(program, "uSTMatrix"), 1, GL_FALSE, st);
            glUniform1f(glGetUniformLocation(program, "intensity"), 0.8f);
            glUniform1f(glGetUniformLocation(program, "openMouth"), 1.f);
            glBindTexture(GL_TEXTURE_2D, m_textures[in]);
            glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, m_material);
            glUniform1i(glGetUniformLocation(program, "sucaiImageTexture"), 1);
            glUniform1i(glGetUniformLocation(program, "lutImageTexture"), 1);
            glUniform1i(glGetUniformLocation(program, "maskImageTexture"), 1);
            upload(0, m_buffers[0], m_positions.data(), m_positions.size() * sizeof(VRC::Vec2), 2);
            upload(1, m_buffers[1], m_uvs.data(), m_uvs.size() * sizeof(VRC::Vec2), 2);
            upload(2, m_buffers[2], m_opacity.data(), m_opacity.size() * sizeof(float), 1);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[3]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * 2), m_indices.data(),
                         GL_DYNAMIC_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_SHORT, nullptr);
            glActiveTexture(GL_TEXTURE0);
            in = out;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }

private:
    static void upload(GLuint slot, GLuint buffer, const void* data, size_t bytes, GLint components) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    }

    std::vector<VRC::Vec2> m_positions, m_uvs;
    std::vector<uint16_t> m_indices;
    std::vector<float> m_opacity;
    GLuint m_textures[2] = {}, m_fbo[2] = {}, m_material = 0, m_copy = 0, m_quad = 0, m_buffers[4] = {};
    std::vector<GLuint> m_programs;
};

void BM_MakeupDemoFrame(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    MakeupRun makeup;
    for (int i = 0; i < 5; ++i) makeup.frame();
    VQE::FaceBaseV2Param* face = makeup.filter().getFaceParams().empty() ? nullptr
                                                                          : makeup.filter().getFaceParams()[0].get();
    VQE::FaceBaseV2Param* standard = makeup.filter().getStandardFace();
    if (!face || !standard || !face->getFaceVertex(3) || !standard->getFaceTriangle(3)) {
        state.SkipWithError("no face model");
        return;
    }
    RawRun raw(*face->getFaceVertex(3), *standard->getFaceVertex(3), *standard->getFaceTriangle(3));
    for (int i = 0; i < 3; ++i) raw.frame();
    const long before = g_allocations.load();
    long frames = 0;
    const bench::SideBySide t = bench::timeSideBySide(state,
                                                      [&] {
                                                          makeup.frame();
                                                          ++frames;
                                                      },
                                                      [&] { raw.frame(); });
    const long allocations = g_allocations.load() - before;
    state.counters["filter_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["raw_gl_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["ratio"] = t.theirs > 0 ? t.ours / t.theirs : 0;
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_MakeupDemoFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace


