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
    m_material = loadMaterial(*param);
    return finishInit(*face, packageMatrix(param->stMatrix, m_className.c_str()));
}

bool FaceMaskPomelV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!beginDraw(frame, param, faces.empty() ? nullptr : faces[0].get(), buffer, input, output)) return false;
    if (!m_material || !m_background) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (param->shaderTypeParam == 2) bindSampler("videoImageTexture", m_firstTexture.get());

    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(295) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!uv || !triangles || uv->empty() || faceCount < 1) return false;
    const auto skipped = [&](int i, size_t count) {
        VQE_LOGI("%s: face %d has %zu mesh points and %zu texture coordinates; skipped", m_className.c_str(), i,
                 count, uv->size());
    };
    if (!joinFaces(faces, faceCount, *uv, *triangles, [](FaceBaseV2Param& face) { return face.getFaceVertex(3); },
                   skipped, param->posXOffset, param->posYOffset))
        return false;
    uploadJoinedMesh();
    updateMvp(*faces[0]);
    if (!renderOverFrame(*buffer, output.get())) return false;
    m_background->drawRect(output.get(), input.get(), m_positions, m_indices, m_mvpMatrix);
    return true;
}

bool FaceMaskPomelV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!beginDraw(frame, param, face, buffer, input, output) || !m_material) return false;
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
    uploadMesh(*points, *uv, *triangles);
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
