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
    if (!installOpaqueProgram(MakeupMeshShaders::vertex(false),
                              getBlendFuncString(static_cast<EffectBlendMode>(param->blendMode))))
        return false;
    m_firstMaterial = loadMaterial(*param);
    m_material = m_firstMaterial.get();
    return finishInit(*face, rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight));
}

bool FaceMaskV2Filter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                     FaceBaseV2Param*) {
    if (takeSequenceFrame(param, m_material, false)) return true;
    VQE_LOGI("%s: getFrame() FAILED.", "updateTexture");
    return false;
}

bool FaceMaskV2Filter::buildMesh(const FaceList& faces, int faceCount) {
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    if (!uv || !triangles || uv->empty()) return false;
    // A face whose mesh does not match the standard face's cannot take its UVs.
    const auto skipped = [&](int i, size_t count) {
        VQE_LOGI("%s: face %d has %zu mesh points, the standard face %zu; skipped", m_className.c_str(), i, count,
                 uv->size());
    };
    return joinFaces(faces, faceCount, *uv, *triangles, [](FaceBaseV2Param& face) { return face.getFaceVertex(3); },
                     skipped);
}

bool FaceMaskV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!beginDraw(frame, param, faces.empty() ? nullptr : faces[0].get(), buffer, input, output)) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (!updateTexture(frame, param, faces[0].get())) return false;
    if (!m_material) return false;
    if (faceCount < 1 || !buildMesh(faces, faceCount)) return false;

    uploadJoinedMesh();
    auto stored = m_intensityMap.find(intensityKey());
    if (stored != m_intensityMap.end()) updateFloat(stored->second, "intensity");
    updateMvp(*faces[0]);
    return renderOverFrame(*buffer, output.get());
}

bool FaceMaskV2Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                            FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!beginDraw(frame, param, face, buffer, input, output)) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    if (!updateTexture(frame, param, face) || !m_material) return false;
    const FaceBaseV2Param::Points* uv = m_standardFace ? m_standardFace->getFaceVertex(3) : nullptr;
    const FaceBaseV2Param::Indices* triangles = m_standardFace ? m_standardFace->getFaceTriangle(3) : nullptr;
    const FaceBaseV2Param::Points* points = face->getFaceVertex(3);
    if (!uv || !triangles || !points || points->size() != uv->size() || triangles->empty()) return false;
    updateOpacityAttr(intensityKey(), 1, faceIndex, static_cast<int>(points->size()), m_opacities, 0);
    uploadMesh(*points, *uv, *triangles);
    auto stored = m_intensityMap.find(intensityKey());
    if (stored != m_intensityMap.end()) updateFloat(stored->second, "intensity");
    updateMvp(*face);
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    return true;
}

}  // namespace VQE
