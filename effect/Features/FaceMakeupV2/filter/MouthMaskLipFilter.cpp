#include "effect/Features/FaceMakeupV2/filter/MouthMaskLipFilter.h"

#include <string>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"

namespace VQE {

bool MouthMaskLipFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !face || !buffer || !initialize(frame, param, face)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(3);
    if (!input || !output || !points || !uv || points->size() != uv->size()) return false;
    m_mvpMatrix = pixelToClip(static_cast<float>(face->getDetectWidth()), static_cast<float>(face->getDetectHeight()));
    MakeupV2::setUniform(*m_renderState, "uMVPMatrix", m_mvpMatrix);
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!updateTexture(frame, param, face)) return false;

    const std::string key = m_keyPrefix + std::to_string(m_zPosition);
    updateOpacityAttr(key, 0, faceIndex, static_cast<int>(uv->size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    auto* pipeline = static_cast<VRC::RenderPipelineSingleAtt*>(m_renderPipeline.get());
    if (auto* colour = dynamic_cast<VRC::TextureTarget*>(pipeline->m_colorTarget.get())) {
        colour->setTexture(output.get());
        colour->m_clearMask = 0;
    }
    pipeline->m_viewport = VRC::Viewport(0, 0, output->getWidth(), output->getHeight());
    auto active = m_activeIntensityMap.find(key);
    if (active != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", active->second);
    VRC::RenderCommand command(m_renderState.get(), m_renderObject.get(), pipeline);
    m_renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

bool MouthMaskLipFilter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    if (m_activeIntensityMap.empty() && m_opacityMap.empty()) return false;
    return checkIntensityMap(m_keyPrefix + std::to_string(zPosition), faceCount);
}

bool MouthMaskLipFilter::checkExclusiveFlag(int zPosition) {
    return exclusiveFlag(m_keyPrefix + std::to_string(zPosition));
}

}  // namespace VQE
