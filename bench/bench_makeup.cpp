// One 720 x 1280 frame of the demo makeup package's mesh parts (mask, eye
// part, mouth part, teeth, blend layer; one face) through the makeup filter,
// against the same draws issued as raw GL calls in the same run: the frame
// copies (the chain's copy into the output included), each part's mesh through its own shader text, the eye part's
// copy-back and the blend layer's quad, with the meshes uploaded every frame.
// Counters: both times, their ratio and the heap allocations per frame after
// warm-up.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchAllocations.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Params.h"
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
        // The chain input the blend layer restores from.
        m_source = m_engine->getTextureManager()->createTexture("src_texture", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8,
                                                                pixels.data(), false);
        // The layer finds it by name, as it finds the render manager's copy.
        m_engine->getTextureManager()->addTexture(m_source);
        const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/demo/";
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        // Only the mesh parts are measured; the demo's other parts have their own benchmarks.
        if (auto* config = dynamic_cast<VQE::MakeupV2::face_makeup_config*>(record.get())) {
            static const std::set<std::string> kMeasured = {"mask", "eye_part", "mouth_part", "teeth", "makeup_blend"};
            auto& parts = config->filters;
            parts.erase(std::remove_if(parts.begin(), parts.end(),
                                       [](const auto& part) { return kMeasured.count(part->filterType) == 0; }),
                        parts.end());
        }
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
        m_source.reset();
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
    VRC::SharePtr<VRC::Texture> m_input, m_source;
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

// The mesh a raw step draws: pixel positions, material UVs, triangles.
struct RawMesh {
    std::vector<VRC::Vec2> positions, uvs;
    std::vector<uint16_t> indices;
};

// The blend layer's mixing of the chain input and the makeup by the mask.
const char* const kBlendFragment =
    "precision highp float;\n"
    "varying highp vec2 texCoord;\n"
    "varying highp vec2 sucaiTexCoord;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D srcImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "void main() {\n"
    "    vec4 src = texture2D(srcImageTexture, texCoord);\n"
    "    vec4 made = texture2D(inputImageTexture, texCoord);\n"
    "    float m = texture2D(maskImageTexture, sucaiTexCoord).r;\n"
    "    gl_FragColor = mix(src, made, m);\n"
    "}\n";

// A copy of the frame restricted to a mesh in pixel coordinates.
const char* const kMeshCopyVertex =
    "attribute vec2 attPosition;\n"
    "uniform mat4 uMVPMatrix;\n"
    "varying vec2 texCoord;\n"
    "void main() { gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0); texCoord = 0.5 * gl_Position.xy + 0.5; }\n";
const char* const kMeshCopyFragment =
    "precision mediump float;\nvarying vec2 texCoord;\nuniform sampler2D inputImageTexture;\n"
    "void main() { gl_FragColor = texture2D(inputImageTexture, texCoord); }\n";

// The filter's draws in raw GL: the chain's copy of the input into the
// output, then part by part in package order: mask (copy, face mesh), eye
// part (copy, eye mesh, copy-back of the eye mesh into the input), mouth
// part and teeth (copy, face mesh), blend layer (full-frame quad and face
// mesh in one draw, no copy).  Meshes are uploaded every frame
// as the filter uploads them.
class RawRun {
public:
    RawRun(const RawMesh& face, const RawMesh& eyes) : m_face(face), m_eyes(eyes) {
        m_blend.positions = {VRC::Vec2(0, H), VRC::Vec2(W, H), VRC::Vec2(0, 0), VRC::Vec2(W, 0)};
        m_blend.uvs.assign(4, VRC::Vec2(0, 0));
        m_blend.indices = {0, 1, 2, 1, 2, 3};
        m_blend.positions.insert(m_blend.positions.end(), face.positions.begin(), face.positions.end());
        m_blend.uvs.insert(m_blend.uvs.end(), face.uvs.begin(), face.uvs.end());
        for (uint16_t i : face.indices) m_blend.indices.push_back(static_cast<uint16_t>(i + 4));
        m_opacity.assign(std::max(face.positions.size(), eyes.positions.size()), 1.f);
        m_textures[0] = bench::randomTexture(W, H);
        m_textures[1] = bench::randomTexture(W, H);
        m_source = bench::randomTexture(W, H);
        m_material = bench::randomTexture(512, 512);
        // Sampled as the filter's bindings sample: linear, no mipmaps.  The
        // default minifying filter wants mipmaps these textures lack, and an
        // incomplete texture would read as black at no cost.
        for (GLuint t : {m_textures[0], m_textures[1], m_source, m_material}) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        m_fbo[0] = bench::framebufferOver(m_textures[0]);
        m_fbo[1] = bench::framebufferOver(m_textures[1]);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_copy = bench::texturedQuadProgram();
        m_meshCopy = linkProgram(kMeshCopyVertex, kMeshCopyFragment);
        const std::string vs = VQE::MakeupMeshShaders::vertex(false);
        using Rule = VQE::MakeupMeshShaders::MaterialRule;
        m_mask = linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::OpaqueFrameOnly));
        m_eye = linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::Everywhere));
        m_mouth = linkProgram(vs, VQE::MakeupMeshShaders::blendFragment(EFFECT_BLEND_NORMAL, Rule::SkipEmptyTexels));
        m_teeth = linkProgram(vs, VQE::MakeupMeshShaders::teethFragment());
        m_blendProgram = linkProgram(vs, kBlendFragment);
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
        for (GLuint p : {m_mask, m_eye, m_mouth, m_teeth, m_blendProgram, m_meshCopy, m_copy}) glDeleteProgram(p);
        glDeleteFramebuffers(2, m_fbo);
        glDeleteTextures(2, m_textures);
        glDeleteTextures(1, &m_source);
        glDeleteTextures(1, &m_material);
    }
    void frame() {
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        m_in = 0;
        // The filter chain's copy of the input into the filter's output
        // before the filter draws, which the makeup filter keeps on so that
        // a frame without faces still leaves the frame in its output.
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo[1]);
        copy(m_textures[0]);
        step(m_mask, m_face, true, false);
        step(m_eye, m_eyes, true, true);
        step(m_mouth, m_face, true, false);
        step(m_teeth, m_face, true, false);
        step(m_blendProgram, m_blend, false, false);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
    }

private:
    static constexpr float kMvp[16] = {2.f / W, 0, 0, 0, 0, 2.f / H, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

    void step(GLuint program, const RawMesh& mesh, bool copyFirst, bool copyBack) {
        const int out = 1 - m_in;
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo[out]);
        // The copy that starts the output from the input.
        if (copyFirst) copy(m_textures[m_in]);
        glUseProgram(program);
        const float st[16] = {1.f / 512, 0, 0, 0, 0, 1.f / 512, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(program, "uMVPMatrix"), 1, GL_FALSE, kMvp);
        glUniformMatrix4fv(glGetUniformLocation(program, "uSTMatrix"), 1, GL_FALSE, st);
        glUniform1f(glGetUniformLocation(program, "intensity"), 0.8f);
        glUniform1f(glGetUniformLocation(program, "openMouth"), 1.f);
        glBindTexture(GL_TEXTURE_2D, m_textures[m_in]);
        glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, m_material);
        glUniform1i(glGetUniformLocation(program, "sucaiImageTexture"), 1);
        glUniform1i(glGetUniformLocation(program, "lutImageTexture"), 1);
        glUniform1i(glGetUniformLocation(program, "maskImageTexture"), 1);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, m_source);
        glUniform1i(glGetUniformLocation(program, "srcImageTexture"), 2);
        upload(0, m_buffers[0], mesh.positions.data(), mesh.positions.size() * sizeof(VRC::Vec2), 2);
        upload(1, m_buffers[1], mesh.uvs.data(), mesh.uvs.size() * sizeof(VRC::Vec2), 2);
        upload(2, m_buffers[2], m_opacity.data(), mesh.positions.size() * sizeof(float), 1);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[3]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 2), mesh.indices.data(),
                     GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glActiveTexture(GL_TEXTURE0);
        if (copyBack) {
            // The drawn mesh copied back into the input, so both textures agree.
            glBindFramebuffer(GL_FRAMEBUFFER, m_fbo[m_in]);
            glUseProgram(m_meshCopy);
            glBindTexture(GL_TEXTURE_2D, m_textures[out]);
            glUniform1i(glGetUniformLocation(m_meshCopy, "inputImageTexture"), 0);
            glUniformMatrix4fv(glGetUniformLocation(m_meshCopy, "uMVPMatrix"), 1, GL_FALSE, kMvp);
            glDisableVertexAttribArray(1);
            glDisableVertexAttribArray(2);
            upload(0, m_buffers[0], mesh.positions.data(), mesh.positions.size() * sizeof(VRC::Vec2), 2);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[3]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 2),
                         mesh.indices.data(), GL_DYNAMIC_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        m_in = out;
    }

    // The whole bound target replaced by the texture.
    void copy(GLuint texture) {
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(m_copy);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(m_copy, "tex"), 0);
        glBindBuffer(GL_ARRAY_BUFFER, m_quad);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glDisableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    static void upload(GLuint slot, GLuint buffer, const void* data, size_t bytes, GLint components) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    }

    RawMesh m_face, m_eyes, m_blend;
    std::vector<float> m_opacity;
    int m_in = 0;
    GLuint m_textures[2] = {}, m_fbo[2] = {}, m_source = 0, m_material = 0, m_copy = 0, m_meshCopy = 0, m_quad = 0,
           m_buffers[4] = {};
    GLuint m_mask = 0, m_eye = 0, m_mouth = 0, m_teeth = 0, m_blendProgram = 0;
};

void BM_MakeupDemoFrame(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    MakeupRun makeup;
    for (int i = 0; i < 5; ++i) makeup.frame();
    VQE::FaceBaseV2Param* face = makeup.filter().getFaceParams().empty() ? nullptr
                                                                          : makeup.filter().getFaceParams()[0].get();
    VQE::FaceBaseV2Param* standard = makeup.filter().getStandardFace();
    if (!face || !standard || !face->getFaceVertex(3) || !standard->getFaceTriangle(3) || !face->getEyePartVertex() ||
        !standard->getEyePartVertex() || !standard->getEyePartTriangle()) {
        state.SkipWithError("no face model");
        return;
    }
    const RawMesh faceMesh{*face->getFaceVertex(3), *standard->getFaceVertex(3), *standard->getFaceTriangle(3)};
    const RawMesh eyeMesh{*face->getEyePartVertex(), *standard->getEyePartVertex(), *standard->getEyePartTriangle()};
    RawRun raw(faceMesh, eyeMesh);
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
    bench::reportSideBySide(state, t, "filter_ms", "raw_gl_ms");
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_MakeupDemoFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace


