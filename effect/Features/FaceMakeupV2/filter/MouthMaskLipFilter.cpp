#include "effect/Features/FaceMakeupV2/filter/MouthMaskLipFilter.h"

#include <string>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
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
    updateMvp(*face);
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!updateTexture(frame, param, face)) return false;

    const std::string key = intensityKey();
    updateOpacityAttr(key, 0, faceIndex, static_cast<int>(uv->size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    auto active = m_activeIntensityMap.find(key);
    if (active != m_activeIntensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", active->second);
    drawInto(*output);
    return true;
}

bool MouthMaskLipFilter::finishMaskInit(const FaceBaseV2Param& face, const FaceBaseV2Param::Indices* indices) {
    if (!makePipeline("makeupv2_mask_target")) return false;
    updateMvp(face);
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);
    return finishInit(indices);
}

}  // namespace VQE
