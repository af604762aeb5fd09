#include "effect/Features/FaceMakeupV2/filter/LipPartFilter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"

namespace VQE {

bool LipPartFilter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    return intensityIsZero(m_keyPrefix + std::to_string(zPosition), faceCount);
}

bool LipPartFilter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(m_keyPrefix + std::to_string(zPosition));
}

bool LipPartFilter::useProgram(const VRC::SharePtr<VRC::Program>& program) {
    if (!program) {
        VQE_LOGE("%s: program could not be made", m_className.c_str());
        return false;
    }
    m_renderState->m_program = program;
    m_renderState->m_graphicsState.m_blend = false;
    return true;
}

bool LipPartFilter::installProgram(const std::string& vertex, const std::string& fragment) {
    return useProgram(m_renderEngine->getProgramManager()->getOrCreateProgram(m_className, vertex, fragment));
}

bool LipPartFilter::makePipeline(const std::string& targetName) {
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget =
        m_renderEngine->createTextureTarget(targetName, nullptr, false, VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!pipeline->m_colorTarget) return false;
    m_renderPipeline = pipeline;
    return true;
}

void LipPartFilter::updateMvp(const FaceBaseV2Param& face) {
    m_mvpMatrix = pixelToClip(static_cast<float>(face.getDetectWidth()), static_cast<float>(face.getDetectHeight()));
    MakeupV2::setUniform(*m_renderState, "uMVPMatrix", m_mvpMatrix);
}

bool LipPartFilter::finishInit(const FaceBaseV2Param::Indices* indices) {
    if (!indices || indices->empty()) return false;
    m_renderObject->setIndexArray(*indices);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

bool LipPartFilter::beginMeshDraw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face, BufferedTextureV2* buffer,
                                  VRC::SharePtr<VRC::Texture>& input, VRC::SharePtr<VRC::Texture>& output,
                                  const FaceBaseV2Param::Points*& points) {
    if (!param || !face || !buffer || !initialize(frame, param, face)) return false;
    input = buffer->getInputTexture();
    output = buffer->getOutputTexture();
    points = face->getFaceVertex(3);
    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(3);
    return input && output && points && uv && points->size() == uv->size();
}

void LipPartFilter::uploadFace(const FaceBaseV2Param::Points& points, int faceIndex) {
    updateOpacityAttr(intensityKey(), 0, faceIndex, static_cast<int>(points.size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition", points, VRC::BU_DYNAMIC);
}

void LipPartFilter::applyActiveIntensity() {
    auto active = m_activeIntensityMap.find(intensityKey());
    if (active != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", active->second);
}

void LipPartFilter::drawInto(VRC::Texture& output) {
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get())) {
        colour->setTexture(&output);
        colour->m_clearMask = 0;
    }
    pipeline->m_viewport = VRC::Viewport(0, 0, output.getWidth(), output.getHeight());
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
}

}  // namespace VQE
