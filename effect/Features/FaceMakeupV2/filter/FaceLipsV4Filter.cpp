#include "effect/Features/FaceMakeupV2/filter/FaceLipsV4Filter.h"

#include <algorithm>

#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/effect_framework/res/ProgramAsset.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {
namespace EM = LustrinEngine::EffectMakeupV2;
const char* const kPrefix = "LipsV4Intensity";
const char* const kSmoothPrefix = "uSoomthIntensity";
constexpr size_t kMouthFirst = 146, kMouthCount = 30;

VRC::Vec4 firstFour(const std::vector<float>& v) {
    std::vector<float> c = v;
    c.resize(4, 0.f);
    return VRC::Vec4(c[0], c[1], c[2], c[3]);
}

void setTarget(VRC::RenderPipeline* pipeline, VRC::Texture* texture, bool clear) {
    auto* single = static_cast<VRC::RenderPipelineSingleAtt*>(pipeline);
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(single->m_colorTarget.get())) {
        colour->setTexture(texture);
        colour->m_clearMask = clear ? 1u : 0u;
    }
}
}  // namespace

FaceLipsV4Filter::FaceLipsV4Filter()
    : m_glossState(new VRC::RenderState("")), m_glossMesh(new VRC::RenderObject()), m_samples(kSamples) {
    m_className = "FaceLipsV4Filter";
    m_segMatrix = VRC::Mat4::IDENTITY;
    m_stMatrix = VRC::Mat4::IDENTITY;
}

FaceLipsV4Filter::~FaceLipsV4Filter() = default;

VRC::SharePtr<VRC::Program> FaceLipsV4Filter::loadProgram(const std::string& vertexFile,
                                                          const std::string& fragmentFile, std::string* vertexText) {
    ProgramAsset asset(m_className, m_resourcePath + vertexFile, m_resourcePath + fragmentFile);
    if (!asset.loadContent()) return nullptr;
    if (vertexText) *vertexText = asset.getVertexSource();
    // Two package programs per part: not shared under the class name.
    VRC::SharePtr<VRC::Program> program = m_renderEngine->getProgramManager()->createProgram(
        m_className, asset.getVertexSource(), asset.getFragmentSource());
    // Built now, so that a package text that does not compile is known
    // before any pass would run without a program.
    if (program && !program->prepare()) return nullptr;
    return program;
}

bool FaceLipsV4Filter::buildOnce(const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face) {
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    if (!textures || !m_renderEngine->getProgramManager()) return false;
    VRC::SharePtr<VRC::Program> gloss = loadProgram("gloss_vert.glsl", "gloss_frag.glsl", nullptr);
    std::string vertexText;
    VRC::SharePtr<VRC::Program> colour = gloss ? loadProgram("vert.glsl", "frag.glsl", &vertexText) : nullptr;
    if (!gloss || !colour) {
        // Without its programs the part has nothing sound to draw.
        VQE_LOG(6, "%s: the package shaders could not be loaded or built; the part is not drawn",
                m_className.c_str());
        m_broken = true;
        return false;
    }
    m_glossState->m_program = gloss;
    m_glossState->m_graphicsState.m_blend = false;
    MakeupV2::bindSampler(*m_glossState, "inputImageTexture", nullptr);
    MakeupV2::bindSampler(*m_glossState, "prevGlossTexture", nullptr);
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> glossPipeline(new VRC::RenderPipelineSingleAtt(""));
    glossPipeline->m_colorTarget = m_renderEngine->createTextureTarget(m_className + "gloss_target", nullptr, true,
                                                                       VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!glossPipeline->m_colorTarget) return false;
    m_glossPipeline = glossPipeline;
    MakeupV2::setUniform(*m_glossState, "uMVPMatrix", m_mvpMatrix);
    m_glossState->addUniform(VRC::ShaderUniform::create("samplePoints", m_samples));

    const auto w = static_cast<unsigned>(std::max(face->getWidth(), 1));
    const auto h = static_cast<unsigned>(std::max(face->getHeight(), 1));
    m_glossTextures[0] = textures->createTexture(m_className + "light_gloss01", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
    m_glossTextures[1] = textures->createTexture(m_className + "light_gloss02", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
    if (!m_glossTextures[0] || !m_glossTextures[1]) return false;
    m_glossPair.reset(m_glossTextures[0].get(), m_glossTextures[1].get());

    m_renderState->m_program = colour;
    m_renderState->m_graphicsState.m_blend = false;
    m_hasOpacity = vertexText.find("attOpacity") != std::string::npos;
    m_hasSmoothOpacity = vertexText.find("attOpacitySmooth") != std::string::npos;

    m_maskTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath, m_resourcePath + "mask.png");
    if (param->blendSequence.imageCount > 0)
        m_shimmerTexture = MakeupV2::loadImage(
            m_renderEngine, m_resourcePath, m_resourcePath + param->blendSequence.path + param->blendSequence.name + "000.png");
    m_lutTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath, m_resourcePath + "lut512.png");
    MakeupV2::bindSampler(*m_renderState, "maskTexture", m_maskTexture.get());
    MakeupV2::bindSampler(*m_renderState, "shimmerTexture", m_shimmerTexture.get());
    MakeupV2::bindSampler(*m_renderState, "lutImageTexture", m_lutTexture.get());
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", nullptr);
    MakeupV2::bindSampler(*m_renderState, "glossTexture", nullptr);
    MakeupV2::bindSampler(*m_renderState, "segMaskTexture", nullptr);

    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = m_renderEngine->createTextureTarget(m_className + "step2_target", nullptr, false,
                                                                  VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!pipeline->m_colorTarget) return false;
    m_renderPipeline = pipeline;

    const MakeupV2::LipV4Param& lip = param->lipV4;
    MakeupV2::setUniform(*m_renderState, "uMouthColor", firstFour(lip.uMouthColor));
    MakeupV2::setUniform(*m_renderState, "uSpecularColor", firstFour(lip.uSpecularColor));
    MakeupV2::setUniform(*m_renderState, "uShimmerColor", firstFour(lip.uShimmerColor));
    MakeupV2::setUniform(*m_renderState, "uThreshold", lip.uThreshold);
    MakeupV2::setUniform(*m_renderState, "uShift", lip.uShift);
    MakeupV2::setUniform(*m_renderState, "uScale", lip.uScale);
    MakeupV2::setUniform(*m_renderState, "uSoomthIntensity", lip.uSoomthIntensity);
    MakeupV2::setUniform(*m_renderState, "uShimmerColorMode", lip.uShimmerColorMode);
    MakeupV2::setUniform(*m_renderState, "uLipstickType", static_cast<int>(lip.uLipstickType));
    MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);
    MakeupV2::setUniform(*m_renderState, "uSegMatrix", m_segMatrix);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_glossMesh->setBeginMode(VRC::BM_TRIANGLES);
    return true;
}

bool FaceLipsV4Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face) {
    if (!m_renderEngine || !param || !face || m_broken) return false;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    m_stMatrix = VRC::Mat4::IDENTITY;
    if (param->rectWidth > 0 && param->rectHeight > 0)
        m_stMatrix = MakeupPart::rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);
    if (!m_isInit) {
        if (!buildOnce(param, face)) return false;
        m_isInit = true;
    }
    MakeupV2::setUniform(*m_glossState, "uMVPMatrix", m_mvpMatrix);
    MakeupV2::setUniform(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);
    return true;
}

bool FaceLipsV4Filter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param* face) {
    MakeupV2::face_extra_info* extra = face ? face->getFaceExtra() : nullptr;
    int side = 0;
    const uint8_t* mask = MakeupV2::usableMouthMask(extra, side);
    if (!mask) {
        if (extra && extra->mouth_mask_width <= 0) m_segTexture.reset();
        return false;
    }
    if (!MakeupV2::uploadMask(m_renderEngine, m_segTexture, mask, side, side)) return false;
    MakeupV2::bindSampler(*m_renderState, "segMaskTexture", m_segTexture.get());
    const float ax = static_cast<float>(face->getWidth()) / static_cast<float>(face->getDetectWidth());
    const float ay = static_cast<float>(face->getHeight()) / static_cast<float>(face->getDetectHeight());
    const auto s = static_cast<float>(side);
    m_segMatrix = MakeupV2::maskWindowMatrix(extra->mouth_warp_mat, ax, ay, 1.f, 0.f, 0.f, s, s);
    MakeupV2::setUniform(*m_renderState, "uSegMatrix", m_segMatrix);
    return true;
}

bool FaceLipsV4Filter::drawGloss(const VRC::CBundle&, const MakeupV2::makeup_base_param*, FaceBaseV2Param* face,
                                 BufferedTextureV2* buffer) {
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    if (!points || points->size() < kMouthFirst + kMouthCount) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> previous = m_glossPair.getInputTexture();
    VRC::SharePtr<VRC::Texture> target = m_glossPair.getOutputTexture();
    MakeupV2::bindSampler(*m_glossState, "inputImageTexture", input.get());
    MakeupV2::bindSampler(*m_glossState, "prevGlossTexture", previous.get());
    // The samples are in 0..1 of the face-point frame.
    const float w = static_cast<float>(face->getDetectWidth()), h = static_cast<float>(face->getDetectHeight());
    for (int i = 0; i < kSamples; ++i) {
        const VRC::Vec2& p = (*points)[static_cast<size_t>(EM::kLipv4SampleIndex[static_cast<size_t>(i)])];
        const VRC::Vec2& q = (*points)[static_cast<size_t>(EM::kLipv4SampleIndex[static_cast<size_t>(kSamples + i)])];
        const float ax = p.x + 0.3f * (q.x - p.x), ay = p.y + 0.3f * (q.y - p.y);
        const float bx = p.x + 0.7f * (q.x - p.x), by = p.y + 0.7f * (q.y - p.y);
        m_samples[static_cast<size_t>(i)] = VRC::Vec4(ax / w, ay / h, bx / w, by / h);
    }
    if (VRC::ShaderUniform* u = m_glossState->getShaderUniform("samplePoints")) u->setData(m_samples.data(), m_samples.size());
    m_mouth.assign(points->begin() + kMouthFirst, points->begin() + kMouthFirst + kMouthCount);
    m_glossMesh->setAttributeArray("attPosition", m_mouth, VRC::BU_DYNAMIC);
    m_glossMesh->setIndexArray(EM::kMouthIndex);
    setTarget(m_glossPipeline.get(), target.get(), true);
    m_glossPipeline->m_viewport = VRC::Viewport(0, 0, target->getWidth(), target->getHeight());
    VRC::RenderCommand command(m_glossState.get(), m_glossMesh.get(), m_glossPipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    // What was just drawn is the gloss of the colour pass and the previous
    // gloss of the next gloss pass.
    m_glossPair.swap();
    return true;
}

bool FaceLipsV4Filter::hasAttribute(const std::string& name) const {
    return std::find(m_attributesSet.begin(), m_attributesSet.end(), name) != m_attributesSet.end();
}

bool FaceLipsV4Filter::drawStep2(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    MakeupV2::bindSampler(*m_renderState, "glossTexture", m_glossPair.getInputTexture().get());
    if (!updateTexture(frame, param, face)) return false;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* indices = face->getFaceTriangle(3);
    if (!points || !uv || !indices || points->size() != uv->size()) return false;
    m_attributesSet.clear();
    const auto opacity = [&](const char* prefix, const char* name) {
        updateOpacityAttr(prefix + std::to_string(m_zPosition), 0, faceIndex, static_cast<int>(uv->size()), m_opacity,
                          0);
        m_renderObject->setAttributeArray(name, m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                          VRC::BU_DYNAMIC);
        m_attributesSet.push_back(name);
    };
    if (m_hasOpacity) opacity(kPrefix, "attOpacity");
    if (m_hasSmoothOpacity) opacity(kSmoothPrefix, "attOpacitySmooth");
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", *uv, VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*indices, VRC::BU_DYNAMIC);
    setTarget(m_renderPipeline.get(), output.get(), false);
    VRC::Viewport viewport = m_viewport;
    if (viewport.m_width == 0 || viewport.m_height == 0) viewport = VRC::Viewport(0, 0, output->getWidth(), output->getHeight());
    static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get())->m_viewport = viewport;
    auto active = m_activeIntensityMap.find(kPrefix + std::to_string(m_zPosition));
    if (active != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", active->second);
    auto smooth = m_activeIntensityMap.find(kSmoothPrefix + std::to_string(m_zPosition));
    if (smooth != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "uSoomthIntensity", smooth->second);
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), m_renderPipeline.get());
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool FaceLipsV4Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !face || !buffer || !initialize(frame, param, face)) return false;
    int side = 0;
    if (!MakeupV2::usableMouthMask(face->getFaceExtra(), side)) return false;
    if (!buffer->getInputTexture() || !buffer->getOutputTexture()) return false;
    drawGloss(frame, param, face, buffer);
    drawStep2(frame, param, face, buffer, faceIndex);
    return true;
}

bool FaceLipsV4Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(kPrefix + std::to_string(zPosition), faceCount);
}

bool FaceLipsV4Filter::checkExclusiveFlag(int zPosition) { return exclusiveFlag(kPrefix + std::to_string(zPosition)); }

}  // namespace VQE
