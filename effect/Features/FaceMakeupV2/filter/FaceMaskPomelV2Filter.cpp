#include "effect/Features/FaceMakeupV2/filter/FaceMaskPomelV2Filter.h"

#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

FaceMaskPomelV2Filter::FaceMaskPomelV2Filter() {
    m_className = "FaceMaskPomelV2Filter";
    m_keyPrefix = "MaskPomelIntensity";
}

std::string FaceMaskPomelV2Filter::getBlendFuncString(EffectBlendMode mode, int) const {
    return MakeupMeshShaders::blendFragment(mode, MakeupMeshShaders::MaterialRule::Everywhere);
}

VRC::Mat4 FaceMaskPomelV2Filter::packageMatrix(const std::vector<float>& values, const char* owner) {
    VRC::Mat4 identity;
    identity.set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return MakeupMeshPartFilter::packageMatrix(values, identity, owner);
}

bool FaceMaskPomelV2Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                       FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face) return false;
    if (!installPackageProgram(*param, MakeupMeshShaders::vertex(true),
                               getBlendFuncString(static_cast<EffectBlendMode>(param->blendMode), 0)))
        return false;
    m_material = loadImage(param->sequence, "000.png", param->sequence.hdrTransType);
    bindSampler(MakeupMeshShaders::MATERIAL_SAMPLER, m_material.get());
    updateFloat(param->intensity, "intensity");
    if (!makePipeline()) return false;
    updateMvp(*face);
    m_stMatrix = packageMatrix(param->stMatrix, m_className.c_str());
    setMatrix("uSTMatrix", m_stMatrix);
    m_renderObject->setBeginMode(VRC::BM_TRIANGLES);
    m_isInit = true;
    return true;
}

bool FaceMaskPomelV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    if (!param || !m_renderEngine || faces.empty() || !buffer) return false;
    if (!initialize(frame, param, faces[0].get())) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output || !m_material || !m_background) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (param->shaderTypeParam == 2) bindSampler("videoImageTexture", m_firstTexture.get());

    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(295) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!uv || !triangles || uv->empty() || faceCount < 1) return false;
    m_positions.clear();
    m_uvs.clear();
    m_indices.clear();
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    for (int i = 0; i < n; ++i) {
        const FaceBaseV2Param::Points* points = faces[static_cast<size_t>(i)]->getFaceVertex(3);
        // Positions and UVs pair up one to one; a face that does not match cannot be drawn.
        if (!points || points->size() != uv->size()) {
            VQE_LOGI("%s: face %d has %zu mesh points and %zu texture coordinates; skipped", m_className.c_str(), i,
                     points ? points->size() : 0, uv->size());
            continue;
        }
        const size_t base = m_positions.size();
        if (base + points->size() > 65536) break;
        for (const VRC::Vec2& p : *points) m_positions.emplace_back(p.x * param->posXOffset, p.y * param->posYOffset);
        m_uvs.insert(m_uvs.end(), uv->begin(), uv->end());
        for (uint16_t index : *triangles) m_indices.push_back(static_cast<uint16_t>(index + base));
    }
    if (m_indices.empty()) return false;
    m_opacities.assign(m_positions.size(), 1.0f);
    const int perFace = static_cast<int>(uv->size());
    updateOpacityAttr(intensityKey(), static_cast<int>(m_positions.size()) / perFace, perFace, m_opacities,
                      static_cast<int>(m_positions.size()));
    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", m_uvs, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(m_indices, VRC::BU_DYNAMIC);
    updateMvp(*faces[0]);
    auto active = m_activeIntensityMap.find(intensityKey());
    if (active != m_activeIntensityMap.end()) updateFloat(active->second, "intensity");
    // Blend factors combine with the frame, not with what the texture held before.
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    m_background->drawRect(output.get(), input.get(), m_positions, m_indices, m_mvpMatrix);
    return true;
}

bool FaceMaskPomelV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !m_renderEngine || !face || !buffer) return false;
    if (!initialize(frame, param, face)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    if (!input || !output || !m_material) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (param->shaderTypeParam == 2) {
        VRC::TextureManager* textures = m_renderEngine->getTextureManager();
        bindSampler("videoImageTexture", textures ? textures->getTexture("src_texture") : nullptr);
    }
    // The one-face form fills its own UVs and triangles so it draws without
    // an all-faces draw before it.
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(295) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    if (!uv || !triangles || !points || points->size() != uv->size() || triangles->empty()) {
        VQE_LOGI("%s: face mesh and texture coordinates differ in length; skipped", m_className.c_str());
        return false;
    }
    updateOpacityAttr(intensityKey(), 1, faceIndex, static_cast<int>(points->size()), m_opacities, 0);
    m_renderObject->setAttributeArray("attPosition", *points, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attUV", *uv, VRC::BU_DYNAMIC);
    m_renderObject->setAttributeArray("attOpacity", m_opacities.data(), static_cast<unsigned>(m_opacities.size()), 1,
                                      VRC::BU_DYNAMIC);
    m_renderObject->setIndexArray(*triangles, VRC::BU_DYNAMIC);
    auto stored = m_intensityMap.find(intensityKey());
    if (stored != m_intensityMap.end()) updateFloat(stored->second, "intensity");
    m_renderState->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                    VRC::BF_ONE_MINUS_SRC_ALPHA);
    updateMvp(*face);
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    return true;
}

}  // namespace VQE
