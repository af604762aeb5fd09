// The skin-tone filter on a 720 x 1280 frame with one and with five faces,
// through the filter and its render engine, against the same 145-vertex
// meshes drawn with the same program as raw GLES calls (the input copied
// first, then per face: positions uploaded, uniforms set, one indexed draw).
// Both finish the frame (glFinish).  Also the standard-profile face points of
// one face with every organ value set and 60 control points (CPU only), and
// the scene engine's four face point generators on the same input.
// The V3 reshape filter with three faces against raw GLES drawing the same
// three meshes with the same program through the same ping-pong of two
// framebuffers (every face but the last into a work texture, the last into
// the output).
// The keypoint distortion filter with 20 items on each of two faces (40
// slots, the 15,000-vertex grid) and the fixed two-face reshape pass, each
// against raw GLES drawing the same grid or quad with the same program and
// the same uniforms uploaded every frame.
// The parametric distortions of one face (80 Bulges in two passes, and 25
// distortions in colour-mover mode) through their distortion group, against
// raw GLES running the same generated programs over the same passes with the
// same parameter blocks uploaded every frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/FaceDistortionV6/FaceDeformationIndices.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"
#include "effect/Features/BigMouth/BigMouthPickFilter.h"
#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"
#include "effect/Features/BigMouth/PartsPick/PartsTextureDrawer.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Filter.h"
#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/Features/FaceDistortionV3/parser/FaceDistortionV3Parser.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"
#include "effect/Features/FaceDistortion/FaceDistortionCoords.h"
#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceDistortionShaders.h"
#include "effect/Features/FaceDistortionV2/DistortionFilter.h"
#include "effect/Features/FaceDistortionV2/DistortionGroup.h"
#include "effect/Features/FaceDistortionV2/DistortionPrimitives.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2FilterGroup.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Types.h"
#include "effect/Features/FaceReshape/FaceReshapeFilter.h"
#include "effect/Features/HairColor/HairColorFilter.h"
#include "effect/Features/HairColor/parser/HairColorParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/Features/FaceStretch/FaceControl.h"
#include "effect/Features/FaceStretch/FaceStretchFilter.h"
#include "effect/Features/FaceStretch/parser/FaceStretchParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/res/BlurPartsTextureDrawer.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"
#include "render_core/util/image/Image.h"

namespace {

using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::SkinToneFilter;
using VRC::Vec2;

constexpr int W = 720;
constexpr int H = 1280;
const std::string kFolder = std::string(CALV_SOURCE_DIR) + "/effect/Features/SkinTone/resources/SkinToneExample";

// A frame of seeded random RGBA bytes.
std::vector<uint8_t> framePixels() { return bench::randomBytes(static_cast<size_t>(W) * H * 4); }

std::vector<FixedFace> faces(int n) {
    std::vector<FixedFace> out;
    for (int i = 0; i < n; ++i)
        out.push_back(FixedFaceSource::syntheticFace(W, H, 120.f, Vec2(180.f + 360.f * (i % 2), 160.f + 240.f * i),
                                                     10.f * i));
    return out;
}

// The faces of `source` as the face algorithm hands them to the filters,
// with the display size when `displaySize`.
VRC::CBundle faceBundle(FixedFaceSource& source, bool displaySize = false) {
    VqeRequirement need;
    need.setAlgorithm(0);
    source.refreshAlgorithm(need);
    VRC::CBundle bundle;
    source.processWithBuffer(nullptr, W, H, 0, 0, bundle, 1.f, 1.f);
    if (displaySize) {
        bundle.SetInt("display_width", W);
        bundle.SetInt("display_height", H);
    }
    return bundle;
}

// The meshes in clip space and the standard mesh, as the filter makes them.
struct Meshes {
    std::vector<std::vector<Vec2>> faces;
    std::vector<Vec2> uv;
};

Meshes meshes(int n, const VQE::vqe_skin_tone_config_st& config) {
    FixedFaceSource source(faces(n));
    VRC::CBundle bundle = faceBundle(source);
    SkinToneFilter filter;
    filter.setFrameSize(W, H);
    filter.calculateStandFacePoint(config);
    filter.calculateDetectFacePoint(source.record().face_info, config);
    return {filter.getFaceMeshes(), filter.getStandardMesh()};
}

std::unique_ptr<VQE::vqe_skin_tone_config_st> config() {
    VQE::SkinToneParser parser(kFolder + "/");
    return parser.parseSkinTone(kFolder + "/content.json");
}

// An engine with a frame of random pixels as its input and `faceCount`
// faces in the bundle (with the display size when `displaySize`), ready for
// a filter's frames.
struct EngineFrame : bench::EngineInput {
    FixedFaceSource source;
    VRC::CBundle bundle;

    explicit EngineFrame(int faceCount, bool displaySize = false)
        : bench::EngineInput(W, H, framePixels().data()),
          source(faces(faceCount)),
          bundle(faceBundle(source, displaySize)) {}
    // The filter on this engine, over the whole frame.
    template <class F>
    void attach(F& filter) {
        filter.attachRenderEngine(engine.get());
        filter.setViewport(VRC::Viewport(0, 0, W, H));
    }
    template <class F>
    void frame(F& filter) {
        bench::EngineInput::frame(filter, bundle);
    }
};

void BM_SkinToneFilter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    const int n = static_cast<int>(state.range(0));
    EngineFrame run(n);
    auto filter = std::make_unique<SkinToneFilter>();
    run.attach(*filter);
    filter->setParam(config().release());
    filter->setIntensity(0.8f);
    bench::timeFrames(
        state, [&] { run.frame(*filter); }, [&] { return filter->getLastFaceDraws() == n; },
        "the filter did not draw every face");
    filter.reset();
}

// The raw yardsticks' frame: the input (random pixels), `workCount` work
// textures, the output, and a framebuffer over each: fbo[i] over work[i],
// fbo[workCount] (outFbo()) over the output.
struct RawTargets {
    GLuint input = 0, output = 0;
    std::vector<GLuint> work, fbo;

    explicit RawTargets(int workCount = 0) {
        const std::vector<uint8_t> pixels = framePixels();
        input = bench::linearTexture(W, H, pixels.data());
        for (int i = 0; i < workCount; ++i) work.push_back(bench::linearTexture(W, H, nullptr));
        output = bench::linearTexture(W, H, nullptr);
        for (GLuint texture : work) fbo.push_back(bench::framebufferOver(texture));
        fbo.push_back(bench::framebufferOver(output));
    }
    ~RawTargets() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(static_cast<GLsizei>(fbo.size()), fbo.data());
        glDeleteTextures(1, &input);
        glDeleteTextures(static_cast<GLsizei>(work.size()), work.data());
        glDeleteTextures(1, &output);
    }
    RawTargets(const RawTargets&) = delete;
    RawTargets& operator=(const RawTargets&) = delete;
    GLuint outFbo() const { return fbo.back(); }
};

// The quad (x, y, u, v) the raw yardsticks copy their input with.
const float kCopyQuad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};

// `texture` over the bound framebuffer with the textured-quad program `copy`
// from `quad`, a buffer of kCopyQuad; attributes 0 and 1 stay enabled.
void drawCopy(GLuint copy, GLuint texture, GLuint quad) {
    glUseProgram(copy);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, quad);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Whatever state an engine left behind does not count against the raw side.
void clearEngineState() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

// The full-frame strip (x, y, z) and its uv uploaded into buffers[0] and
// buffers[1] as attributes 0 and 1, and drawn.
void drawUploadedQuad(const GLuint buffers[2]) {
    static const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    static const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof uv, uv, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void BM_RawGlesMeshes(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    const int n = static_cast<int>(state.range(0));
    auto cfg = config();
    const Meshes m = meshes(n, *cfg);
    RawTargets t;
    std::unique_ptr<VRC::Image> maskImage = VRC::Image::loadFile(cfg->maskPath, 1);
    const GLuint mask = maskImage && maskImage->isValid()
                            ? bench::linearTexture(maskImage->getWidth(), maskImage->getHeight(), maskImage->getData())
                            : bench::linearTexture(1, 1, "\xff\xff\xff\xff");
    const GLuint copy = bench::texturedQuadProgram();
    const GLuint skin = bench::filterProgram(SkinToneFilter::vertexShader(), SkinToneFilter::fragmentShader());
    GLuint buffers[4];
    glGenBuffers(4, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCopyQuad, kCopyQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uv.size() * sizeof(Vec2)), m.uv.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof SkinToneFilter::kTriangles, SkinToneFilter::kTriangles,
                 GL_STATIC_DRAW);
    glUseProgram(skin);
    glUniform1i(glGetUniformLocation(skin, "inputImageTexture1"), 0);
    glUniform1i(glGetUniformLocation(skin, "inputImageTexture2"), 1);
    const GLint intensity = glGetUniformLocation(skin, "intensity");
    const GLint resolution = glGetUniformLocation(skin, "bgResolution");
    const auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glViewport(0, 0, W, H);
        // The input under the faces.
        drawCopy(copy, t.input, buffers[0]);
        glUseProgram(skin);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mask);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        for (const auto& mesh : m.faces) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.size() * sizeof(Vec2)), mesh.data(),
                         GL_DYNAMIC_DRAW);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glUniform1f(intensity, 0.8f);
            glUniform2f(resolution, static_cast<float>(W), static_cast<float>(H));
            glDrawElements(GL_TRIANGLES, SkinToneFilter::kTriangleCount * 3, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(4, buffers);
    glDeleteProgram(skin);
    glDeleteProgram(copy);
    glDeleteTextures(1, &mask);
}


// Big mouth: the pick pass (mouth polygon, three blur passes) and the
// emplace pass on one face, through the engine and in raw GLES with the
// same programs.
VRC::Mat4 scaleAbout(const Vec2& c, float s) {
    return VRC::Mat4::translation(VRC::Vec3(c.x, c.y, 0.f)) * VRC::Mat4::scale(VRC::Vec3(s, s, 0.f)) *
           VRC::Mat4::translation(VRC::Vec3(-c.x, -c.y, 0.f));
}

void BM_BigMouthPickEmplace(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(1, true);
    const std::vector<uint8_t> pixels = framePixels();
    VRC::TextureManager* textures = run.engine->getTextureManager();
    VRC::SharePtr<VRC::Texture> source(
        textures->createTexture("src_texture", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8, pixels.data(), false));
    textures->addTexture(source);
    VRC::SharePtr<VRC::Texture> output(
        textures->createTexture("bench_output", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8, nullptr, false));
    VQE::BigMouthPickFilter pick;
    run.attach(pick);
    VQE::BigMouthEmplaceFilter emplace;
    run.attach(emplace);
    emplace.setParam(new VQE::vqe_filter_big_mouth_st());
    emplace.setOutputTexture(output.get());
    bool drawn = true;
    const auto frame = [&] {
        run.engine->getRenderDevice()->prepare();
        pick.draw(run.bundle);
        emplace.setInputTexture(run.input.get(), 0);
        emplace.processNewFrame(run.bundle, 0);
        drawn = drawn && run.bundle.GetHandle("mouth_0") != nullptr;
        glFinish();
    };
    bench::timeFrames(state, frame, [&] { return drawn; }, "the mouth was not picked");
    textures->removeTexture("src_texture");
}

void BM_RawGlesBigMouth(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    FixedFaceSource faceSource(faces(1));
    VRC::CBundle bundle = faceBundle(faceSource);
    VQE::MouthPickPolicy policy;
    policy.init();
    policy.apply(faceSource.record().face_info.base_infos[0], W, H);
    const float* box = policy.getPartsBoundBox();
    const Vec2 c = policy.getPartsCenter();

    // The mouth mask and its three blurs in the work textures.
    RawTargets t(4);
    const std::vector<uint8_t> pixels = framePixels();
    const GLuint source = bench::linearTexture(W, H, pixels.data());
    const GLuint copy = bench::texturedQuadProgram();
    const GLuint parts = bench::filterProgram(VQE::PartsTextureDrawer::vertexShader(), VQE::PartsTextureDrawer::fragmentShader());
    const GLuint blur =
        bench::filterProgram(VQE::BlurPartsTextureDrawer::vertexShader(), VQE::BlurPartsTextureDrawer::fragmentShader());
    const GLuint emplace =
        bench::filterProgram(VQE::BigMouthEmplaceFilter::vertexShader(), VQE::BigMouthEmplaceFilter::fragmentShader());

    // Vertex data: the fan (x, y, z, u, v), the box quad, the full quad.
    std::vector<float> fan;
    for (size_t i = 0; i < policy.getPartsPointPos().size(); ++i) {
        const auto& p = policy.getPartsPointPos()[i];
        const auto& t = policy.getPartsPointUV()[i];
        fan.insert(fan.end(), {p.x, p.y, 0.f, t.x, t.y});
    }
    const VRC::Mat4 cut = scaleAbout(c, 1.8f);
    std::vector<float> boxQuad;
    for (const Vec2& p : {Vec2(box[0], box[3]), Vec2(box[2], box[3]), Vec2(box[0], box[1]), Vec2(box[2], box[1])}) {
        const VRC::Vec4 q = cut * VRC::Vec4(p.x, p.y, 0.f, 1.f);
        boxQuad.insert(boxQuad.end(), {p.x, p.y, 0.f, q.x * 0.5f + 0.5f, q.y * 0.5f + 0.5f});
    }
    const unsigned short boxIndices[] = {0, 1, 2, 2, 3, 1};
    GLuint buffers[4];
    glGenBuffers(4, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fan.size() * 4), fan.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(boxQuad.size() * 4), boxQuad.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCopyQuad, kCopyQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof boxIndices, boxIndices, GL_STATIC_DRAW);

    const VRC::Mat4 partModel = scaleAbout(c, 1.1f), blurModel = scaleAbout(c, 2.f),
                    transform = scaleAbout(c, 3.5f);
    const auto attributes = [](GLsizei stride, int uvOffset, int positionSize) {
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(static_cast<intptr_t>(uvOffset)));
    };
    const auto frame = [&] {
        glViewport(0, 0, W, H);
        glClearColor(0.f, 0.f, 0.f, 0.f);
        // The polygon, enlarged, as opaque black.
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[0]);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(parts);
        glUniform1f(glGetUniformLocation(parts, "uIsAlphaPick"), 1.f);
        glUniformMatrix4fv(glGetUniformLocation(parts, "uModel"), 1, GL_FALSE, partModel.ptr());
        glUniformMatrix4fv(glGetUniformLocation(parts, "uProjection"), 1, GL_FALSE, VRC::Mat4::IDENTITY.ptr());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        attributes(20, 12, 3);
        glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(fan.size() / 5));
        // Three blurs over twice the box.
        glUseProgram(blur);
        glUniform1i(glGetUniformLocation(blur, "uniImage"), 0);
        glUniform1i(glGetUniformLocation(blur, "uOneCh"), 0);
        glUniform2f(glGetUniformLocation(blur, "uniResolution"), 1.f / 720.f, 1.f / 1280.f);
        glUniform1f(glGetUniformLocation(blur, "uniBlurRadius"), 12.f);
        glUniformMatrix4fv(glGetUniformLocation(blur, "uModel"), 1, GL_FALSE, blurModel.ptr());
        glUniformMatrix4fv(glGetUniformLocation(blur, "uProjection"), 1, GL_FALSE, VRC::Mat4::IDENTITY.ptr());
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[3]);
        attributes(20, 12, 3);
        for (int pass = 0; pass < 3; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[pass + 1]);
            glClear(GL_COLOR_BUFFER_BIT);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t.work[pass]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // The input, then the scaled mouth through the mask.
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        drawCopy(copy, t.input, buffers[2]);
        glUseProgram(emplace);
        glUniform1i(glGetUniformLocation(emplace, "uniImage"), 0);
        glUniform1i(glGetUniformLocation(emplace, "uniBackground"), 1);
        glUniform1i(glGetUniformLocation(emplace, "uniMask"), 2);
        glUniformMatrix4fv(glGetUniformLocation(emplace, "uniTransform"), 1, GL_FALSE, transform.ptr());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t.input);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, t.work[3]);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        attributes(20, 12, 3);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glActiveTexture(GL_TEXTURE0);
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(4, buffers);
    for (GLuint p : {parts, blur, emplace, copy}) glDeleteProgram(p);
    glDeleteTextures(1, &source);
}

// The standard face's landmarks and 60 control points, as the mesh
// generators take them.
struct GeneratorInput {
    std::vector<VQE::Point2f_> landmarks;
    std::vector<VQE::RepresentInfo> controls;

    GeneratorInput() {
        const std::vector<FixedFace> one = faces(1);
        for (const Vec2& p : one[0].points) landmarks.push_back({p.x, p.y});
        for (int i = 0; i < 60; ++i) controls.push_back({i % 33, 0.01f * (i % 7), -0.01f * (i % 5)});
    }
    int controlCount() const { return static_cast<int>(controls.size()); }
};

void BM_ComputeMeshVertex(benchmark::State& state) {
    GeneratorInput in;
    VQE::Lmfiveorgan_st organs;
    organs.setAllToValue(0.3f);
    VQE::facepoints generator;
    std::vector<VQE::BasicMeshVertex> vertices(VQE::facepoints::kVertexCount);
    for (auto _ : state) {
        generator.setOrganParameter(organs, 2);
        generator.computeMeshVertex_SDK(in.landmarks.data(), in.controls.data(), in.controlCount(), 10.f,
                                        vertices.data(), W, H);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The Tolvane profile's generator on the same face and values.
void BM_ComputeMeshVertexTolvane(benchmark::State& state) {
    namespace TN = VQE::namespace_tolvane_new;
    GeneratorInput in;
    TN::Lmfiveorgan_st organs;
    organs.setAllToValue(0.3f);
    TN::facepoints generator;
    std::vector<VQE::BasicMeshVertex> vertices(TN::facepoints::kVertexCount);
    for (auto _ : state) {
        generator.setOrganParameter(organs, 2, 1, 1);
        generator.computeMeshVertex_SDK(in.landmarks.data(), in.controls.data(), in.controlCount(), 10.f,
                                        vertices.data(), W, H, 5.f);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The scene engine's four generators on the same face, every organ value
// 0.3 and the same 60 infos.  Argument: 0 tolvane, 1 sevik, 2 tolvane_new,
// 3 pomel.
void BM_ComputeMeshVertexEngine(benchmark::State& state) {
    namespace LE = LustrinEngine;
    GeneratorInput in;
    std::vector<VQE::BasicMeshVertex> vertices(300);
    const auto run = [&](auto& generator, auto&& compute) {
        for (auto _ : state) {
            compute(generator);
            benchmark::DoNotOptimize(vertices.data());
        }
    };
    LE::namespace_tolvane::Lmfiveorgan organs;
    organs.setAllToValue(0.3f);
    const LE::namespace_tolvane::LEYEType eye = LE::namespace_tolvane::LEYE_THREE;
    switch (state.range(0)) {
        case 0: {
            LE::namespace_tolvane::facepoints g;
            run(g, [&](auto& x) {
                x.setOrganParameter(organs, eye, LE::namespace_tolvane::LCHEEKBONE_TWO,
                                    LE::namespace_tolvane::LJAWBONE_TWO);
                x.computeMeshVertex_SDK(in.landmarks.data(), in.controls.data(), in.controlCount(), 10.f,
                                        vertices.data(), W, H);
            });
            break;
        }
        case 1: {
            LE::namespace_sevik::facepoints g;
            run(g, [&](auto& x) {
                x.setOrganParameter(organs, eye);
                x.computeMeshVertex_SDK(in.landmarks.data(), in.controls.data(), in.controlCount(), 10.f,
                                        vertices.data(), W, H);
            });
            break;
        }
        case 2: {
            LE::namespace_tolvane_new::LmfiveorganNew o;
            o.setAllToValue(0.3f);
            LE::namespace_tolvane_new::facepoints_new g;
            run(g, [&](auto& x) {
                x.setOrganParameter(o, eye, LE::namespace_tolvane::LCHEEKBONE_TWO, LE::namespace_tolvane::LJAWBONE_TWO);
                x.computeMeshVertex_SDK(in.landmarks.data(), in.controls, in.controlCount(), 10.f, vertices.data(), W,
                                        H);
            });
            break;
        }
        default: {
            LE::namespace_pomel::Lmfiveorgan o;
            o.setAllToValue(0.3f);
            LE::namespace_pomel::facepoints g;
            run(g, [&](auto& x) {
                x.setOrganParameter(o, LE::namespace_pomel::LEYE_THREE);
                x.computeMeshVertex_SDK(in.landmarks.data(), in.controls.data(), in.controlCount(), 10.f,
                                        vertices.data(), W, H);
            });
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ComputeMeshVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeMeshVertexTolvane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeMeshVertexEngine)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinToneFilter)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesMeshes)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BigMouthPickEmplace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesBigMouth)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- V3 reshape -----------------------------------------------------------------

// Argument 0: the standard profile's package; 1: the Tolvane profile's.
std::unique_ptr<VQE::vqe_filter_face_distortion_v3_st> v3Config(int64_t profile) {
    const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortionV3/resources/" +
                               (profile == 1 ? "dsv3_tolvane" : "dsv3_standard") + "/reshape";
    std::unique_ptr<VQE::vqe_filter_face_distortion_v3_st> c(new VQE::vqe_filter_face_distortion_v3_st());
    c->pointsFile = folder + "/points.txt";
    c->organsFile = folder + "/organs.txt";
    c->maxFaceNum = 3;
    c->reshapeType = profile == 1 ? 1 : 0;
    return c;
}

void BM_FaceDistortionV3Filter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(3);
    auto filter = std::make_unique<VQE::FaceDistortionV3Filter>();
    run.attach(*filter);
    filter->setParam(v3Config(state.range(0)).release());  // the filter owns its record
    bench::timeFrames(
        state, [&] { run.frame(*filter); }, [&] { return filter->getLastFaceDraws() == 3; },
        "the filter did not draw every face");
    filter.reset();
}

// Raw GLES yardstick of the mesh reshapes: each face's mesh (x, y, z, u, v)
// uploaded every frame and drawn with one program and index list, from the
// previous result into the two work textures in turn, the last face into
// the output.
void timeRawMeshPingPong(benchmark::State& state, const char* vertexShader, const char* fragmentShader,
                         const std::vector<std::vector<VQE::BasicMeshVertex>>& meshes,
                         const std::vector<uint16_t>& indices) {
    RawTargets t(2);
    const GLuint program = bench::filterProgram(vertexShader, fragmentShader);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
    const GLint texWidth = glGetUniformLocation(program, "texWidth");
    const GLint texHeight = glGetUniformLocation(program, "texHeight");
    const size_t last = meshes.size() - 1;
    const auto frame = [&] {
        glUseProgram(program);
        glViewport(0, 0, W, H);
        glActiveTexture(GL_TEXTURE0);
        GLuint source = t.input;
        for (size_t f = 0; f <= last; ++f) {
            glBindFramebuffer(GL_FRAMEBUFFER, f == last ? t.outFbo() : t.fbo[f % 2]);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindTexture(GL_TEXTURE_2D, source);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshes[f].size() * 20), meshes[f].data(),
                         GL_DYNAMIC_DRAW);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
            glUniform1f(texWidth, static_cast<float>(W));
            glUniform1f(texHeight, static_cast<float>(H));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
            if (f < last) source = t.work[f % 2];
        }
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
}

void BM_RawGlesDistortionV3(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    // The same vertices the filter computes, one array per face.
    VQE::FaceDistortionV3Filter generator;
    generator.setParam(v3Config(state.range(0)).release());
    generator.loadFiles();
    FixedFaceSource source(faces(3));
    VRC::CBundle bundle = faceBundle(source);
    std::vector<std::vector<VQE::BasicMeshVertex>> meshes;
    for (int f = 0; f < 3; ++f) {
        generator.updateVertices(source.record().face_info.base_infos[f], W, H);
        meshes.emplace_back(generator.getVertices(), generator.getVertices() + generator.activeVertexCount());
    }
    timeRawMeshPingPong(state, VQE::FaceDistortionV3Filter::meshVertexShader(),
                        VQE::FaceDistortionV3Filter::meshFragmentShader(), meshes, generator.activeIndices());
}

BENCHMARK(BM_FaceDistortionV3Filter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDistortionV3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- hair colour ----------------------------------------------------------------
// The hair pass with a new byte mask every frame (the largest the hair record
// holds, 256 x 512), through the filter, against raw GLES: the input copied,
// the mask re-specified with glTexSubImage2D, the box quad uploaded and drawn
// with the same program.

constexpr int kHairMaskW = 256;
constexpr int kHairMaskH = 512;
constexpr float kHairBox[4] = {0.2f, 0.05f, 0.8f, 0.45f};  // x0, y0, x1, y1

std::unique_ptr<algorithm_result_hair_color_st> hairRecord() {
    auto hair = std::make_unique<algorithm_result_hair_color_st>();
    const std::vector<uint8_t> mask = bench::randomBytes(static_cast<size_t>(kHairMaskW) * kHairMaskH);
    std::copy(mask.begin(), mask.end(), hair->mask);
    hair->width = kHairMaskW;
    hair->height = kHairMaskH;
    hair->reflection = 1.1f;
    hair->rect.left = kHairBox[0];
    hair->rect.top = kHairBox[1];
    hair->rect.right = kHairBox[2];
    hair->rect.bottom = kHairBox[3];
    return hair;
}

void BM_HairColorFilter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    const std::vector<uint8_t> pixels = framePixels();
    bench::EngineInput side(W, H, pixels.data());
    VRC::SharePtr<VRC::Texture> output(side.engine->getTextureManager()->createTexture(
        "bench_output", VRC::TT_2D, W, H, 0, VRC::PF_RGBA8, nullptr, false));
    auto filter = std::make_unique<VQE::HairColorFilter>();
    filter->attachRenderEngine(side.engine.get());
    filter->setViewport(VRC::Viewport(0, 0, W, H));
    auto* config = new VQE::vqe_filter_haircolor_st();
    config->fill = std::make_unique<VQE::vqe_hair_color_fill_st>();
    config->fill->colors.push_back(VRC::Color(0.7f, 0.2f, 0.4f, 1.f));
    filter->setParam(config);
    filter->setOutputTexture(output.get());
    auto hair = hairRecord();
    VRC::CBundle bundle;
    bundle.SetHandle("haircolor", hair.get());
    unsigned char frameNumber = 0;
    const auto frame = [&] {
        hair->mask[0] = ++frameNumber;  // new bytes every frame
        side.frame(*filter, bundle);
    };
    bench::timeFrames(state, frame, [&] { return filter->fillUsable(); }, "the filter has no fill");
    state.SetBytesProcessed(state.iterations() * kHairMaskW * kHairMaskH);
    filter.reset();
}

void BM_RawGlesHairColor(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    auto hair = hairRecord();
    RawTargets t;
    GLuint mask = 0;
    glGenTextures(1, &mask);
    glBindTexture(GL_TEXTURE_2D, mask);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kHairMaskW, kHairMaskH, 0, GL_ALPHA, GL_UNSIGNED_BYTE, hair->mask);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLuint copy = bench::texturedQuadProgram();
    const GLuint program = bench::filterProgram(VQE::HairColorFilter::vertexShader(), VQE::HairColorFilter::fragmentShader());
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "inputImageTexture1"), 0);
    glUniform1i(glGetUniformLocation(program, "hairColorMaskTexture"), 1);
    glUniform4f(glGetUniformLocation(program, "uHairColor"), 0.7f, 0.2f, 0.4f, 1.f);
    glUniform1f(glGetUniformLocation(program, "strength"), 0.3f);
    glUniform1i(glGetUniformLocation(program, "hairColorFillType"), 0);
    const GLint reflector = glGetUniformLocation(program, "reflector");
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCopyQuad, kCopyQuad, GL_STATIC_DRAW);
    const unsigned short indices[] = {0, 1, 2, 2, 3, 1};
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    const float x0 = kHairBox[0], y0 = kHairBox[1], x1 = kHairBox[2], y1 = kHairBox[3];
    // x, y, z, u, v of the box's corners.
    const float box[] = {x0, y1, 0, 0, 0, x1, y1, 0, 1, 0, x0, y0, 0, 0, 1, x1, y0, 0, 1, 1};
    unsigned char frameNumber = 0;
    const auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glViewport(0, 0, W, H);
        drawCopy(copy, t.input, buffers[0]);
        hair->mask[0] = ++frameNumber;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mask);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kHairMaskW, kHairMaskH, GL_ALPHA, GL_UNSIGNED_BYTE, hair->mask);
        glUseProgram(program);
        glUniform1f(reflector, hair->reflection);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, sizeof box, box, GL_DYNAMIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        glActiveTexture(GL_TEXTURE0);
        glFinish();
    };
    bench::timeFrames(state, frame);
    state.SetBytesProcessed(state.iterations() * kHairMaskW * kHairMaskH);
    glDeleteBuffers(3, buffers);
    glDeleteProgram(program);
    glDeleteProgram(copy);
    glDeleteTextures(1, &mask);
}

BENCHMARK(BM_HairColorFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesHairColor)->Unit(benchmark::kMillisecond)->UseRealTime();


// ---- keypoint distortion grid and the fixed reshape --------------------------------

// Twenty items over eyes, cheeks, jaw, nose and mouth, both kinds.
std::vector<VQE::vqe_face_distortion_item_st> twentyItems() {
    const int landmarks[20] = {74, 77, 4, 28, 16, 46, 93, 55, 61, 9, 23, 35, 40, 87, 98, 102, 44, 13, 19, 84};
    std::vector<VQE::vqe_face_distortion_item_st> items;
    for (int i = 0; i < 20; ++i) {
        VQE::vqe_face_distortion_item_st it;
        it.type = 1 + i % 2;
        it.pos = landmarks[i];
        it.scale = it.type == 1 ? 4.f : 0.8f;
        it.radiusX = 2.5f;
        it.radiusY = 3.f;
        it.angle = 45 * i;
        items.push_back(it);
    }
    return items;
}

void BM_FaceDistortionFilter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(2, true);
    if (!run.ok) return state.SkipWithError("no render engine");
    auto filter = std::make_unique<VQE::FaceDistortionFilter>();
    run.attach(*filter);
    auto* record = new VQE::vqe_filter_face_distortion_st();
    record->items = twentyItems();
    record->needblend = false;  // the grid covers the frame; no copy first
    filter->setParam(record);
    bench::timeFrames(
        state, [&] { run.frame(*filter); },
        [&] { return filter->lastDrew() && filter->getLastUniforms().counts[1] == 20; },
        "the filter did not distort both faces");
}

void BM_RawGlesDistortionGrid(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    // The uniforms the filter computes for the same faces and items.
    VQE::FaceDistortionUniforms u;
    {
        EngineFrame run(2, true);
        if (!run.ok) return state.SkipWithError("no render engine");
        VQE::FaceDistortionFilter filter;
        run.attach(filter);
        auto* record = new VQE::vqe_filter_face_distortion_st();
        record->items = twentyItems();
        filter.setParam(record);
        run.frame(filter);
        u = filter.getLastUniforms();
        run.input.reset();
    }
    const std::vector<float>& grid = VQE::FaceDistortionCoords::getFaceDistortionCoords();
    RawTargets t;
    const GLuint program = bench::filterProgram(VQE::face_distortion_shaders::kMeshVertex,
                                   VQE::face_distortion_shaders::kSampleFragment);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "inputImageTexture1"), 0);
    const auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    const GLint shape = at("u_shape"), ease = at("u_ease"), mix = at("u_mix"), facesAt = at("u_faces"),
                aspect = at("u_aspectRatio");
    const int slots = VQE::FaceDistortionUniforms::kSlots;
    VQE::FaceDistortionUniforms::Packed packed;
    u.pack(packed);
    const auto frame = [&] {
        clearEngineState();
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glViewport(0, 0, W, H);
        glUseProgram(program);
        glUniform4fv(shape, slots, &packed.shape[0].x);
        glUniform4fv(ease, slots, &packed.ease[0].x);
        glUniform4fv(mix, slots / 2, &packed.mix[0].x);
        glUniform4fv(facesAt, 1, &packed.faces.x);
        glUniform1f(aspect, packed.aspectRatio);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.input);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, VQE::FaceDistortionCoords::kVertexCount);
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
}

void BM_FaceReshapeV1Filter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(2, true);
    if (!run.ok) return state.SkipWithError("no render engine");
    auto filter = std::make_unique<VQE::FaceReshapeFilter>();
    run.attach(*filter);
    filter->setIntensity(0.8f);
    bench::timeFrames(
        state, [&] { run.frame(*filter); }, [&] { return filter->lastDrew(); }, "the filter did not draw");
}

void BM_RawGlesReshapeV1(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    const std::vector<FixedFace> two = faces(2);
    float locations[48] = {};
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < VQE::FaceReshapeFilter::kSlotsPerFace; ++j) {
            const Vec2& p = two[static_cast<size_t>(f)].points[static_cast<size_t>(VQE::FaceReshapeFilter::kLandmarks[j])];
            locations[(f * 12 + j) * 2] = p.x / W;
            locations[(f * 12 + j) * 2 + 1] = p.y / H;
        }
    RawTargets t;
    const GLuint program = bench::filterProgram(VQE::face_distortion_shaders::kQuadVertex,
                                   VQE::face_distortion_shaders::kReshapeFragment);
    GLint slots[24];
    for (int i = 0; i < 24; ++i) slots[i] = glGetUniformLocation(program, ("location" + std::to_string(i)).c_str());
    const GLint intensity = glGetUniformLocation(program, "intensity");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "inputImageTexture1"), 0);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    const auto frame = [&] {
        clearEngineState();
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glViewport(0, 0, W, H);
        glUseProgram(program);
        for (int i = 0; i < 24; ++i) glUniform2f(slots[i], locations[i * 2], locations[i * 2 + 1]);
        glUniform1f(intensity, 0.8f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.input);
        drawUploadedQuad(buffers);
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
}

BENCHMARK(BM_FaceDistortionFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDistortionGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceReshapeV1Filter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesReshapeV1)->Unit(benchmark::kMillisecond)->UseRealTime();
// ---- face stretch -----------------------------------------------------------------
// The stretch pass with 256 control pairs on one face at 720 x 1280 through
// the filter, against the same 47 x 81 mesh and program drawn as raw GLES
// with the filter's control vectors.  And the template carried onto the live
// face: update_face through the cache (60 controls, 512 stretch points)
// against a plain per-point affine moving least squares without caches, on
// the same points (the ratio is the counter "speedup").

// The standard face and 256 pairs scattered over it (seeded).
VQE::vqe_filter_face_stretch_st* stretchRecord() {
    auto* r = new VQE::vqe_filter_face_stretch_st();
    const FixedFace face = faces(1)[0];
    for (const Vec2& p : face.points) r->info.face.insert(r->info.face.end(), {p.x, p.y});
    r->info.width = W;
    r->info.height = H;
    r->info.type = 0;
    r->info.normalized = 0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> along(-1.f, 1.f);
    const Vec2 centre = face.points[46];
    for (int j = 0; j < 256; ++j) {
        const Vec2 s(centre.x + 110.f * along(rng), centre.y + 140.f * along(rng));
        r->info.src.insert(r->info.src.end(), {s.x, s.y});
        r->info.dst.insert(r->info.dst.end(), {s.x + 6.f * along(rng), s.y + 6.f * along(rng)});
    }
    r->info.count = 256;
    return r;
}

void BM_FaceStretchFilter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(1, true);
    auto filter = std::make_unique<VQE::FaceStretchFilter>();
    run.attach(*filter);
    filter->setParam(stretchRecord());
    bench::timeFrames(
        state, [&] { run.frame(*filter); }, [&] { return filter->getControlCount() == 256; },
        "the filter did not use 256 controls");
    filter.reset();
}

void BM_RawGlesFaceStretch(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    // The control vectors the filter computes for the same face.
    std::vector<VRC::Vec4> controls;
    {
        bench::EngineInput side(4, 4, nullptr);
        VQE::FaceStretchFilter filter;
        filter.attachRenderEngine(side.engine.get());
        filter.setViewport(VRC::Viewport(0, 0, W, H));
        filter.setParam(stretchRecord());
        FixedFaceSource source(faces(1));
        VRC::CBundle bundle = faceBundle(source, true);
        filter.setInputTexture(side.input.get(), 0);
        filter.processNewFrame(bundle, 0);
        controls.assign(filter.getControlVectors(), filter.getControlVectors() + filter.getControlCount());
    }
    if (controls.size() != 256) {
        state.SkipWithError("no controls");
        return;
    }
    VQE::FaceStretchFilter meshSource;
    std::vector<float> vertices;
    for (size_t i = 0; i < meshSource.meshPositions().size(); ++i) {
        const auto& p = meshSource.meshPositions()[i];
        const Vec2& t = meshSource.meshUVs()[i];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, t.x, t.y});
    }
    const std::vector<uint16_t>& indices = meshSource.meshIndices();
    RawTargets t;
    const std::string vs = VQE::FaceStretchFilter::vertexShaderSource(256);
    const GLuint program = bench::filterProgram(vs.c_str(), VQE::FaceStretchFilter::fragmentShaderSource());
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    const GLint position = glGetAttribLocation(program, "attPosition"), uv = glGetAttribLocation(program, "attUV");
    const auto frame = [&] {
        glUseProgram(program);
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glViewport(0, 0, W, H);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.input);
        glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
        glUniform4fv(glGetUniformLocation(program, "u_ctrl_vec"), 256, &controls[0].x);
        glUniform1i(glGetUniformLocation(program, "u_ctrl_count"), 256);
        glUniform1f(glGetUniformLocation(program, "u_width"), static_cast<float>(W));
        glUniform1f(glGetUniformLocation(program, "u_height"), static_cast<float>(H));
        glUniform1f(glGetUniformLocation(program, "u_ratio"), 1.f);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        glEnableVertexAttribArray(static_cast<GLuint>(uv));
        glVertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
}

// Affine moving least squares of one point, from scratch.
Vec2 plainAffineMls(const std::vector<Vec2>& p, const std::vector<Vec2>& q, const Vec2& v) {
    const size_t n = p.size();
    std::vector<double> w(n);
    double ws = 0, psx = 0, psy = 0, qsx = 0, qsy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = double(p[i].x) - v.x, dy = double(p[i].y) - v.y;
        w[i] = 1.0 / (std::pow(dx * dx + dy * dy, 1.0) + 1e-5);
        ws += w[i], psx += w[i] * p[i].x, psy += w[i] * p[i].y, qsx += w[i] * q[i].x, qsy += w[i] * q[i].y;
    }
    psx /= ws, psy /= ws, qsx /= ws, qsy /= ws;
    double a = 0, b = 0, c = 0, e = 0, f = 0, g = 0, h = 0;
    for (size_t i = 0; i < n; ++i) {
        const double px = p[i].x - psx, py = p[i].y - psy, qx = q[i].x - qsx, qy = q[i].y - qsy;
        a += w[i] * px * px, b += w[i] * px * py, c += w[i] * py * py;
        e += w[i] * px * qx, f += w[i] * px * qy, g += w[i] * py * qx, h += w[i] * py * qy;
    }
    const double det = a * c - b * b;
    const double dx = v.x - psx, dy = v.y - psy;
    const double ex = (dx * c - dy * b) / det, ey = (-dx * b + dy * a) / det;
    return Vec2(static_cast<float>(ex * e + ey * g + qsx), static_cast<float>(ex * f + ey * h + qsy));
}

void BM_UpdateFaceCachedVsPlain(benchmark::State& state) {
    const FixedFace templ = faces(1)[0];
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> along(-1.f, 1.f);
    std::vector<Vec2> a, b;
    for (int j = 0; j < 256; ++j) {
        a.emplace_back(templ.points[46].x + 110.f * along(rng), templ.points[46].y + 140.f * along(rng));
        b.emplace_back(a.back().x + 5.f, a.back().y - 5.f);
    }
    FaceControl control;
    control.init_template(templ.points, a, b);
    std::vector<Vec2> live = templ.points;
    for (Vec2& p : live) p = Vec2(p.x * 1.05f + 3.f, p.y * 0.98f - 2.f);
    const std::vector<Vec2> p = FaceControl::selectControls(templ.points);
    const std::vector<Vec2> q = FaceControl::selectControls(live);
    std::vector<Vec2> points = a;
    points.insert(points.end(), b.begin(), b.end());
    std::vector<Vec2> plain(points.size());
    const bench::SideBySide t = bench::timeSideBySide(
        state, [&] { control.update_face(live); benchmark::DoNotOptimize(control.getDeformedPoints().data()); },
        [&] {
            for (size_t j = 0; j < points.size(); ++j) plain[j] = plainAffineMls(p, q, points[j]);
            benchmark::DoNotOptimize(plain.data());
        });
    if (control.getDeformedPoints().size() != 512 || p.size() != 60) state.SkipWithError("wrong sizes");
    state.counters["speedup"] = t.ours > 0 ? t.theirs / t.ours : 0.0;
    state.SetItemsProcessed(state.iterations() * 512);
}

BENCHMARK(BM_FaceStretchFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesFaceStretch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateFaceCachedVsPlain)->Unit(benchmark::kMicrosecond)->UseManualTime();

// ---- Pomel and V6 reshape -------------------------------------------------------
// The Pomel filter with three faces (370-vertex meshes) and the V6 filter
// with 40 actions on five faces (2,270-vertex meshes), each against raw GLES
// drawing the same meshes with the same programs through the same ping-pong
// of two framebuffers (Pomel: the last face into the output; V6: every face
// into a work texture, then a copy into the output).


const std::string kPomelFolder =
    std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceDistortionPomel/resources/dspomel/reshape";

VQE::vqe_filter_face_distortion_pomel_st* pomelConfig() {
    auto* c = new VQE::vqe_filter_face_distortion_pomel_st();
    c->pointsFile = kPomelFolder + "/points.txt";
    c->organsFile = kPomelFolder + "/organs.txt";
    c->maxFaceNum = 3;
    return c;
}

// Forty actions of every kind spread over the face.
std::string v6ParamFile() {
    static const std::string path = [] {
        const std::string p = "/tmp/calv_bench_v6_params_" + std::to_string(::getpid()) + ".txt";
        std::ofstream out(p);
        const int anchors[] = {74, 77, 46, 16, 4, 28, 84, 90, 43, 8, 24, 52, 61, 0, 32, 98, 102, 66, 69, 45};
        for (int i = 0; i < 40; ++i)
            out << (i % 3) << "," << i << ",0.1,-0.1,0.3,0.2," << anchors[i % 20] << ",0.3," << (i % 3 == 2 ? 0.1 : 0.2)
                << "\n";
        return p;
    }();
    return path;
}

VQE::vqe_filter_face_distortion_V6_st* v6Config() {
    auto* c = new VQE::vqe_filter_face_distortion_V6_st();
    c->paramFile = v6ParamFile();
    c->maxFaceNum = 5;
    return c;
}

void BM_FaceDistortionPomelFilter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(3);
    VQE::FaceDistortionPomelFilter filter;
    filter.setParam(pomelConfig());
    run.attach(filter);
    bench::timeFrames(
        state, [&] { run.frame(filter); },
        [&] { return filter.getLastPingPongDraws() + filter.getLastOutputDraws() == 3; },
        "the filter did not draw every face");
}

void BM_RawGlesDistortionPomel(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    VQE::FaceDistortionPomelFilter generator;
    generator.setParam(pomelConfig());
    int32_t eyeType = 2;
    VQE::FaceDistortionPomelFilter::readOrgansFile(kPomelFolder + "/organs.txt", generator.organValues(), eyeType);
    FixedFaceSource source(faces(3));
    VRC::CBundle bundle = faceBundle(source);
    std::vector<std::vector<VQE::BasicMeshVertex>> meshes;
    for (int f = 0; f < 3; ++f) {
        generator.updateVertex(source.record().face_info.base_infos[f], W, H);
        meshes.emplace_back(generator.getVertices(), generator.getVertices() + VQE::FaceDistortionPomelFilter::kVertexCount);
    }
    timeRawMeshPingPong(state, VQE::FaceDistortionPomelFilter::warpVertexShader(),
                        VQE::FaceDistortionPomelFilter::warpFragmentShader(), meshes,
                        VQE::FaceDistortionPomelFilter::indices());
}

void BM_FaceDistortionV6Filter(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    EngineFrame run(5);
    VQE::FaceDistortionV6Filter filter;
    filter.setParam(v6Config());
    run.attach(filter);
    bench::timeFrames(
        state, [&] { run.frame(filter); }, [&] { return filter.getLastFaceDraws() == 5; },
        "the filter did not draw every face");
    if (filter.getActions().size() != 40) state.SkipWithError("the filter did not read 40 actions");
}

void BM_RawGlesDistortionV6(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    namespace old = VQE::namespace_pomelold;
    std::vector<old::LmRepresentParam_st> actions;
    VQE::FaceDistortionV6Filter::readParamFile(v6ParamFile(), actions);
    FixedFaceSource source(faces(5));
    VRC::CBundle bundle = faceBundle(source);
    struct Face {
        std::vector<float> vertices;  // x, y, 0, u, v
        std::vector<VRC::Vec4> points, actions;
        int steps = 0;
    };
    std::vector<Face> meshes(5);
    for (int f = 0; f < 5; ++f) {
        const AIFaceInfoBase& info = source.record().face_info.base_infos[f];
        old::VPoint2f_ px[106], norm[106];
        for (int i = 0; i < 106; ++i) {
            px[i] = {info.points_array[i].x, info.points_array[i].y};
            norm[i] = {px[i].x / W, px[i].y / H};
        }
        std::vector<old::VPoint2f_> mesh(old::kMeshPoints);
        old::lm_compute_interpolation_points(norm, mesh.data(), info.yaw);
        std::vector<old::LmAction_st> placed;
        old::calcDeformationV6(actions, px, info.yaw, placed);
        Face& m = meshes[static_cast<size_t>(f)];
        for (const auto& q : mesh) m.vertices.insert(m.vertices.end(), {q.x, q.y, 0.f, q.x, q.y});
        m.points.resize(placed.size());
        m.actions.resize(placed.size());
        m.steps = VQE::FaceDistortionV6Filter::packActions(placed, m.points, m.actions);
    }
    const std::vector<uint16_t>& indices = LustrinEngine::s_faceDeformationIndex;
    RawTargets t(2);
    const GLuint program = bench::filterProgram(VQE::FaceDistortionV6Filter::actionVertexShader(),
                                   VQE::FaceDistortionV6Filter::actionFragmentShader());
    const GLuint copy = bench::filterProgram(VQE::VQEImageProcessFilter::kDefaultVertexShader,
                                VQE::VQEImageProcessFilter::kDefaultFragmentShader);
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "inputImageTexture"), 0);
    const GLint loc[] = {glGetUniformLocation(program, "points"), glGetUniformLocation(program, "actions"),
                         glGetUniformLocation(program, "RealStep"), glGetUniformLocation(program, "texWidth"),
                         glGetUniformLocation(program, "texHeight")};
    glUseProgram(copy);
    glUniform1i(glGetUniformLocation(copy, "inputImageTexture1"), 0);
    const GLint copyPos = glGetAttribLocation(copy, "attPosition"), copyUv = glGetAttribLocation(copy, "attUV");
    const GLint pos = glGetAttribLocation(program, "attPosition"), uv = glGetAttribLocation(program, "attUV");
    const auto frame = [&] {
        glViewport(0, 0, W, H);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(program);
        GLuint src = t.input;
        for (int f = 0; f < 5; ++f) {
            const Face& m = meshes[static_cast<size_t>(f)];
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[f % 2]);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindTexture(GL_TEXTURE_2D, src);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * 4), m.vertices.data(),
                         GL_DYNAMIC_DRAW);
            glEnableVertexAttribArray(static_cast<GLuint>(pos));
            glEnableVertexAttribArray(static_cast<GLuint>(uv));
            glVertexAttribPointer(static_cast<GLuint>(pos), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
            const GLsizei n = static_cast<GLsizei>(m.steps);
            if (n > 0) {
                glUniform4fv(loc[0], n, &m.points[0].x);
                glUniform4fv(loc[1], n, &m.actions[0].x);
            }
            glUniform1i(loc[2], n);
            glUniform1f(loc[3], static_cast<float>(W));
            glUniform1f(loc[4], static_cast<float>(H));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
            src = t.work[f % 2];
        }
        glUseProgram(copy);
        glBindFramebuffer(GL_FRAMEBUFFER, t.outFbo());
        glBindTexture(GL_TEXTURE_2D, src);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
        glEnableVertexAttribArray(static_cast<GLuint>(copyPos));
        glEnableVertexAttribArray(static_cast<GLuint>(copyUv));
        glVertexAttribPointer(static_cast<GLuint>(copyPos), 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        glVertexAttribPointer(static_cast<GLuint>(copyUv), 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(3, buffers);
    glDeleteProgram(program);
    glDeleteProgram(copy);
}

BENCHMARK(BM_FaceDistortionPomelFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDistortionPomel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceDistortionV6Filter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDistortionV6)->Unit(benchmark::kMillisecond)->UseRealTime();


// ---- parametric distortions of one face ------------------------------------------

// Arg 0: 80 Bulges (73 in a colour-mover pass, 7 direct); arg 1: 25 mixed
// distortions in one colour-mover pass.
std::vector<VQE::vqe_face_distortionV2_item_st> v2Items(int kind) {
    const int centres[] = {74, 77, 46, 16, 93, 4, 28, 52, 61, 84, 90, 43};
    const int kinds[] = {1, 2, 4, 5, 1, 3, 8, 2};
    std::vector<VQE::vqe_face_distortionV2_item_st> items;
    const int n = kind == 0 ? 80 : 25;
    for (int i = 0; i < n; ++i) {
        VQE::vqe_face_distortionV2_item_st it;
        it.type = kind == 0 ? 1 : kinds[i % 8];
        it.c_idx1 = it.c_idx2 = it.c_idx3 = centres[i % 12];
        it.rx_cood = it.ry_cood = 2;
        it.rx_idx1 = it.ry_idx1 = 74;
        it.rx_idx2 = it.ry_idx2 = 77;
        it.rx_scale = it.ry_scale = 0.25f;
        it.scale_x = it.scale_y = 0.15f;
        it.range_min = -1.f;
        it.range_max = 1.f;
        it.ext_s0_x = it.ext_s0_y = 0.5f;
        it.ext_px = it.ext_py = 0.8f;
        it.ext_curve0_x = it.ext_curve0_y = it.ext_curve1_x = it.ext_curve1_y = 2.f;
        it.curve = 1.5f;
        it.t_scale = 0.2f;
        it.t_idx1 = it.c_idx1;
        it.t_idx2 = it.t_idx3 = 46;
        it.t_lamda2 = 0.1f;
        items.push_back(it);
    }
    return items;
}

// One face's distortion group on an engine, drawn once, ready for frames.
struct V2Group {
    EngineFrame run{2, true};
    VQE::vqe_filter_face_distortionV2_st record;
    std::unique_ptr<VQE::DistortionGroup> group;
    std::vector<float> points;

    bool init(int kind) {
        if (!run.ok) return false;
        VQE::FaceDistortionV2FilterGroup::registerDistortions();
        record.items = v2Items(kind);
        group.reset(new VQE::DistortionGroup());
        group->setTag("bench_v2");
        group->setParam(&record);
        run.attach(*group);
        group->buildFilterChain(0);
        const FixedFace face = faces(1)[0];
        for (const Vec2& p : face.points) {
            points.push_back(p.x / W);
            points.push_back(p.y / H);
        }
        group->setFacePoints(points.data(), static_cast<int>(points.size() / 2));
        for (int i = 0; i < 3; ++i) run.frame(*group);
        return group->firstFilter() != nullptr;
    }
};

void BM_DistortionGroupV2(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    V2Group g;
    if (!g.init(static_cast<int>(state.range(0)))) return state.SkipWithError("no distortion group");
    for (auto _ : state) g.run.frame(*g.group);
    state.SetItemsProcessed(state.iterations());
}

void BM_RawGlesDistortionV2(benchmark::State& state) {
    if (!bench::ensureContext(state)) return;
    // The programs and parameter blocks the group made for the same face and items.
    struct RawPass {
        std::string fragment;
        bool mover = false;
        std::vector<std::pair<std::string, std::vector<float>>> blocks;
    };
    std::vector<RawPass> passes;
    std::string moverFragment;
    {
        V2Group g;
        if (!g.init(static_cast<int>(state.range(0)))) return state.SkipWithError("no distortion group");
        for (VQE::DistortionFilter* f : {g.group->firstFilter(), g.group->secondFilter()}) {
            if (!f) continue;
            RawPass pass{f->getFragmentShader(), f->usingColorMover(), {}};
            for (VQE::DistortionBase* d : f->getDistortions()) {
                const VQE::vqe_distortion_param_st& p = d->GetParams();
                pass.blocks.emplace_back(p.name, std::vector<float>(p.buffer.get(), p.buffer.get() + 4 * d->GetUniformUsed()));
            }
            passes.push_back(std::move(pass));
        }
        if (g.group->firstMover()) moverFragment = g.group->firstMover()->getFragmentShader();
        g.group.reset();
        g.run.input.reset();
    }
    const std::vector<uint8_t> pixels = framePixels();
    const GLuint input = bench::linearTexture(W, H, pixels.data());
    const GLuint full[2] = {bench::linearTexture(W, H, nullptr), bench::linearTexture(W, H, nullptr)};
    const GLuint map = bench::linearTexture(W / 2, H / 2, nullptr);
    const GLuint fullFbo[2] = {bench::framebufferOver(full[0]), bench::framebufferOver(full[1])};
    const GLuint mapFbo = bench::framebufferOver(map);
    struct Program {
        GLuint id;
        std::vector<GLint> blocks;
        GLint aspect;
    };
    std::vector<Program> programs;
    for (const RawPass& pass : passes) {
        Program p{bench::filterProgram(VQE::VQEImageProcessFilter::kDefaultVertexShader, pass.fragment.c_str()), {}, 0};
        glUseProgram(p.id);
        glUniform1i(glGetUniformLocation(p.id, "inputImageTexture1"), 0);
        p.aspect = glGetUniformLocation(p.id, "aspectRatio");
        for (const auto& b : pass.blocks) p.blocks.push_back(glGetUniformLocation(p.id, b.first.c_str()));
        programs.push_back(p);
    }
    const GLuint mover = moverFragment.empty() ? 0 : bench::filterProgram(VQE::VQEImageProcessFilter::kDefaultVertexShader,
                                                             moverFragment.c_str());
    GLint mapSize = -1;
    if (mover) {
        glUseProgram(mover);
        glUniform1i(glGetUniformLocation(mover, "inputImageTexture1"), 0);
        glUniform1i(glGetUniformLocation(mover, "inputImageTexture2"), 1);
        mapSize = glGetUniformLocation(mover, "mapSize");
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    const auto drawQuad = [&] { drawUploadedQuad(buffers); };
    const auto frame = [&] {
        clearEngineState();
        GLuint current = input;
        int next = 0;
        for (size_t i = 0; i < passes.size(); ++i) {
            const Program& p = programs[i];
            glUseProgram(p.id);
            glUniform1f(p.aspect, static_cast<float>(H) / W);
            for (size_t k = 0; k < p.blocks.size(); ++k)
                glUniform4fv(p.blocks[k], static_cast<GLsizei>(passes[i].blocks[k].second.size() / 4),
                             passes[i].blocks[k].second.data());
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, current);
            if (passes[i].mover) {
                // Coordinate map at half size, then the mover over the pass's input.
                glBindFramebuffer(GL_FRAMEBUFFER, mapFbo);
                glViewport(0, 0, W / 2, H / 2);
                drawQuad();
                glBindFramebuffer(GL_FRAMEBUFFER, fullFbo[next]);
                glViewport(0, 0, W, H);
                glUseProgram(mover);
                glUniform2f(mapSize, W / 2, H / 2);
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, map);
                drawQuad();
            } else {
                glBindFramebuffer(GL_FRAMEBUFFER, fullFbo[next]);
                glViewport(0, 0, W, H);
                drawQuad();
            }
            current = full[next];
            next = 1 - next;
        }
        glFinish();
    };
    bench::timeFrames(state, frame);
    glDeleteBuffers(2, buffers);
    for (const Program& p : programs) glDeleteProgram(p.id);
    if (mover) glDeleteProgram(mover);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint fbos[] = {fullFbo[0], fullFbo[1], mapFbo};
    glDeleteFramebuffers(3, fbos);
    const GLuint textures[] = {input, full[0], full[1], map};
    glDeleteTextures(4, textures);
}

BENCHMARK(BM_DistortionGroupV2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGlesDistortionV2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
