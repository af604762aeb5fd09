#include "effect/Features/FaceMakeupV2/filter/FaceMaskV2Filter.h"

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

FaceMaskV2Filter::FaceMaskV2Filter() {
    m_className = "FaceMaskV2Filter";
    m_keyPrefix = "MaskIntensity";
}

std::string FaceMaskV2Filter::getBlendFuncString(EffectBlendMode mode) const {
    return MakeupMeshShaders::blendFragment(mode, MakeupMeshShaders::MaterialRule::OpaqueFrameOnly);
}

bool FaceMaskV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face) return false;
    if (!installProgram(MakeupMeshShaders::vertex(false),
                        getBlendFuncString(static_cast<EffectBlendMode>(param->blendMode))))
        return false;
    m_renderState->m_graphicsState.m_blend = false;
    m_firstMaterial = loadImage(param->sequence, "000.png", param->sequence.hdrTransType);
    m_material = m_firstMaterial.get();
    bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, m_material);
    updateFloat(param->intensity, "intensity");
    if (!makePipeline()) return false;
    updateMvp(*face);
    m_stMatrix = rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);
    setMatrix("uSTMatrix", m_stMatrix);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

bool FaceMaskV2Filter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                     FaceBaseV2Param*) {
    ImageBaseProcessor* player = getSequenceProcessor(MakeupV2::RESOURCES_SEQUENCE);
    const bool shown = !param || param->triggerLua == 0 || m_isShow;
    if (player && shown) {
        if (VRC::Texture* texture = player->getFrame(false)) {
            m_material = texture;
            bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, m_material);
            return true;
        }
    }
    VQE_LOGI("%s: getFrame() FAILED.", "updateTexture");
    return false;
}

bool FaceMaskV2Filter::buildMesh(const FaceList& faces, int faceCount) {
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!uv || !triangles || uv->empty()) return false;
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    for (int i = 0; i < n; ++i) {
        const FaceBaseV2Param::Points* points = faces[static_cast<size_t>(i)]->getFaceVertex(3);
        // A face whose mesh does not match the standard face's cannot take its UVs.
        if (!points || points->size() != uv->size()) {
            VQE_LOGI("%s: face %d has %zu mesh points, the standard face %zu; skipped", m_className.c_str(), i,
                     points ? points->size() : 0, uv->size());
            continue;
        }
        const size_t base = m_positions.size();
        if (base + points->size() > 65536) break;
        m_positions.insert(m_positions.end(), points->begin(), points->end());
        m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
        for (uint16_t index : *triangles) m_indices.push_back(static_cast<uint16_t>(index + base));
    }
    return !m_indices.empty();
}

bool FaceMaskV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || faces.empty() || !buffer) return false;
    if (!initialize(frame, param, faces[0].get())) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (!updateTexture(frame, param, faces[0].get())) return false;
    if (!m_material) return false;
    if (faceCount < 1 || !buildMesh(faces, faceCount)) return false;

    const int n = static_cast<int>(m_standardFace->getFaceVertex(3)->size());
    updateOpacityAttr(intensityKey(), faceCount, n, m_opacities, static_cast<int>(m_positions.size()));
    m_opacities.resize(m_positions.size(), 1.0f);
    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);

    auto stored = m_intensityMap.find(intensityKey());
    if (stored != m_intensityMap.end()) updateFloat(stored->second, "intensity");
    updateMvp(*faces[0]);
    auto active = m_activeIntensityMap.find(intensityKey());
    if (active != m_activeIntensityMap.end()) updateFloat(active->second, "intensity");
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    return true;
}

bool FaceMaskV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (!updateTexture(frame, param, face) || !m_material) return false;
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    if (!uv || !triangles || !points || points->size() != uv->size() || triangles->empty()) return false;
    updateOpacityAttr(intensityKey(), 1, faceIndex, static_cast<int>(points->size()), m_opacities, 0);
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", *uv, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*triangles, VRC::BU_DYNAMIC);
    auto stored = m_intensityMap.find(intensityKey());
    if (stored != m_intensityMap.end()) updateFloat(stored->second, "intensity");
    updateMvp(*face);
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    return true;
}

}  // namespace VQE
