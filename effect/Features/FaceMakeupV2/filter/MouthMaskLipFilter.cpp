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
    VRC::SharePtr<VRC::Texture> input, output;
    const FaceBaseV2Param::Points* points = nullptr;
    if (!beginMeshDraw(frame, param, face, buffer, input, output, points)) return false;
    updateMvp(*face);
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!updateTexture(frame, param, face)) return false;

    uploadFace(*points, faceIndex);
    applyActiveIntensity();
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
