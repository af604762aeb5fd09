#include "effect/Features/FaceMakeupV2/filter/FaceMouthPartFilter.h"

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

FaceMouthPartFilter::FaceMouthPartFilter() {
    m_className = "FaceMouthPartFilter";
    m_keyPrefix = "MouthPartIntensity";
}

std::string FaceMouthPartFilter::getBlendFuncString(EffectBlendMode mode) const {
    return MakeupMeshShaders::blendFragment(mode, MakeupMeshShaders::MaterialRule::SkipEmptyTexels);
}

bool FaceMouthPartFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                     FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face || !m_standardFace) return false;
    if (!installOpaqueProgram(MakeupMeshShaders::vertex(false),
                              getBlendFuncString(static_cast<EffectBlendMode>(param->blendMode))))
        return false;
    const int hdr = param->sequence.hdrTransType;
    if (param->version > 1.5f) {
        m_openMaterial = loadImage(param->sequence, "000.png", hdr);
        m_closedMaterial =
            param->blendSequence.imageCount >= 1 ? loadImage(param->blendSequence, "000.png", hdr) : m_openMaterial;
    } else {
        m_openMaterial = loadImage(param->blendSequence, "000.png", hdr);
        m_closedMaterial = loadImage(param->blendSequence, "001.png", hdr);
    }
    if (!m_closedMaterial) m_closedMaterial = m_openMaterial;
    bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, m_openMaterial.get());
    updateFloat(param->intensity, "intensity");
    if (!placeMaterial(*face, rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight)))
        return false;
    return finishStandardMesh();
}

bool FaceMouthPartFilter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                        FaceBaseV2Param* face) {
    ImageBaseProcessor* open = getSequenceProcessor(MakeupV2::RESOURCES_SEQUENCE);
    ImageBaseProcessor* closed = getSequenceProcessor(MakeupV2::RESOURCES_BLEND);
    if (open) {
        if (!param || param->triggerLua == 0 || m_isShow) {
            m_openMaterial = open->getFrame(false);
            m_closedMaterial = closed ? VRC::SharePtr<VRC::Texture>(closed->getFrame(false)) : m_openMaterial;
        } else {
            m_openMaterial.reset();
            m_closedMaterial.reset();
            if (m_isPlay) {
                open->getFrame(false);
                if (closed) closed->getFrame(false);
            }
        }
    }
    VRC::Texture* chosen = face && face->isMouthOpen() ? m_openMaterial.get() : m_closedMaterial.get();
    if (!chosen) return false;
    bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, chosen);
    return true;
}

bool FaceMouthPartFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                               const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    if (!param || !buffer || faces.empty() || !initialize(frame, param, faces[0].get())) return false;
    if (!copyInputToOutput(*buffer)) return false;
    return MakeupBaseV2Filter::draw(frame, param, faces, faceCount, buffer);
}

bool FaceMouthPartFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                               FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face)) return false;
    updateMvp(*face);
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (!updateTexture(frame, param, face)) return false;
    return drawFaceMesh(*face, faceIndex, output.get());
}

}  // namespace VQE
