#include "effect/Features/FaceMakeupV2/filter/FaceTeethV2Filter.h"

#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

FaceTeethV2Filter::FaceTeethV2Filter() {
    m_className = "FaceTeethV2Filter";
    m_keyPrefix = "TeethIntensity";
}

bool FaceTeethV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                   FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face || !m_standardFace) return false;
    if (!installOpaqueProgram(MakeupMeshShaders::vertex(false), MakeupMeshShaders::teethFragment())) return false;
    m_lookup = loadImage(param->lookup, "000.png", param->lookup.hdrTransType);
    m_mask = loadImage(param->mask, "000.png", 0);
    bindSampler("lutImageTexture", m_lookup.get());
    bindSampler("maskImageTexture", m_mask.get());
    updateFloat(param->intensity, "intensity");
    if (!placeMaterial(*face, rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight)))
        return false;
    updateFloat(0.f, "openMouth");
    return finishStandardMesh();
}

bool FaceTeethV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    if (!param || !buffer || faces.empty() || !initialize(frame, param, faces[0].get())) return false;
    if (!m_lookup || !m_mask || !copyInputToOutput(*buffer)) return false;
    return MakeupBaseV2Filter::draw(frame, param, faces, faceCount, buffer);
}

bool FaceTeethV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face) || !m_lookup || !m_mask) return false;
    updateMvp(*face);
    updateFloat(face->isMouthOpen() ? 1.f : 0.f, "openMouth");
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    return drawFaceMesh(*face, faceIndex, output.get());
}

}  // namespace VQE
