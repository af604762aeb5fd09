#include "effect/Features/FaceMakeupV2/filter/FaceEyePartFilter.h"

#include "effect/Features/Base/ImageBaseProcessor.h"
#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupMeshShaders.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

FaceEyePartFilter::FaceEyePartFilter() {
    m_className = "FaceEyePartFilter";
    m_keyPrefix = "EyePartIntensity";
}

std::string FaceEyePartFilter::getBlendFuncString(EffectBlendMode mode) const {
    return MakeupMeshShaders::blendFragment(mode, MakeupMeshShaders::MaterialRule::Everywhere);
}

bool FaceEyePartFilter::installPrograms(const MakeupV2::makeup_base_param& param) {
    if (!installOpaqueProgram(MakeupMeshShaders::vertex(false),
                              getBlendFuncString(static_cast<EffectBlendMode>(param.blendMode))))
        return false;
    return true;
}

VRC::Mat4 FaceEyePartFilter::materialMatrix(const MakeupV2::makeup_base_param& param) const {
    return rectMatrix(param.rectX, param.rectY, param.rectWidth, param.rectHeight);
}

bool FaceEyePartFilter::useDenseMesh(const MakeupV2::makeup_base_param& param) const {
    return !param.eyePart.useSparsePoint;
}

const std::vector<VRC::Vec2>* FaceEyePartFilter::templateUVs(bool dense) const {
    return dense ? m_standardFace->getDenseEyePartVertex() : m_standardFace->getEyePartVertex();
}

bool FaceEyePartFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                   FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !param || !face || !m_standardFace) return false;
    if (!installPrograms(*param)) return false;
    m_firstMaterial = loadMaterial(*param);
    m_material = m_firstMaterial.get();
    return finishInit(*face, materialMatrix(*param));
}

bool FaceEyePartFilter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                      FaceBaseV2Param*) {
    // A hidden part keeps its sequence moving while it plays.
    if (takeSequenceFrame(param, m_material, true)) return true;
    VQE_LOGI("%s: getFrame() FAILED.", "updateTexture");
    return false;
}

bool FaceEyePartFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!m_background || !beginDraw(frame, param, faces.empty() ? nullptr : faces[0].get(), buffer, input, output))
        return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    bindExtraFrames(*param);
    if (!updateTexture(frame, param, faces[0].get()) || !m_material) return false;
    updateMvp(*faces[0]);

    const bool dense = useDenseMesh(*param);
    const std::vector<VRC::Vec2>* uv = templateUVs(dense);
    const FaceBaseV2Param::Indices* triangles =
        dense ? m_standardFace->getDenseEyePartTriangle() : m_standardFace->getEyePartTriangle();
    if (!uv || !triangles || uv->empty() || faceCount < 1) return false;
    const auto eyePoints = [dense](FaceBaseV2Param& face) -> const FaceBaseV2Param::Points* {
        return dense ? face.getDenseEyePartVertex() : face.getEyePartVertex();
    };
    const auto skipped = [&](int i, size_t count) {
        VQE_LOGI("%s: face %d has %zu eye points, the template %zu; skipped", m_className.c_str(), i, count,
                 uv->size());
    };
    if (!joinFaces(faces, faceCount, *uv, *triangles, eyePoints, skipped)) return false;
    uploadJoinedMesh();
    if (!renderOverFrame(*buffer, output.get())) return false;
    m_background->drawRect(output.get(), input.get(), m_positions, m_indices, m_mvpMatrix);
    return true;
}

bool FaceEyePartFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                             FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    VRC::SharePtr<VRC::Texture> input, output;
    if (!beginDraw(frame, param, face, buffer, input, output)) return false;
    bindSampler(MakeupMeshShaders::INPUT_SAMPLER, input.get());
    bindExtraFrames(*param);
    if (!updateTexture(frame, param, face) || !m_material) return false;
    updateMvp(*face);
    const std::vector<VRC::Vec2>* uv = templateUVs(false);
    const FaceBaseV2Param::Indices* triangles = m_standardFace->getEyePartTriangle();
    const FaceBaseV2Param::Points* points = face->getEyePartVertex();
    if (!uv || !triangles || !points || points->size() != uv->size()) return false;
    updateOpacityAttr(intensityKey(), 1, faceIndex, static_cast<int>(points->size()), m_opacities, 0);
    uploadMesh(*points, *uv, *triangles);
    if (!copyInputToOutput(*buffer)) return false;
    renderInto(output.get());
    return true;
}

// ---------------------------------------------------------------- Pomel

FaceEyePartPomelFilter::FaceEyePartPomelFilter() {
    m_className = "FaceEyePartPomelFilter";
    m_keyPrefix = "EyePomelIntensity";
}

VRC::Mat4 FaceEyePartPomelFilter::defaultMatrix() {
    VRC::Mat4 m;
    m.set(2, 0, 0, -0.5f, 0, 4, 0, -1.75f, 0, 0, 1, 0, 0, 0, 0, 1);
    return m;
}

bool FaceEyePartPomelFilter::installPrograms(const MakeupV2::makeup_base_param& param) {
    return installPackageProgram(param, MakeupMeshShaders::vertex(true),
                                 getBlendFuncString(static_cast<EffectBlendMode>(param.blendMode)));
}

VRC::Mat4 FaceEyePartPomelFilter::materialMatrix(const MakeupV2::makeup_base_param& param) const {
    return packageMatrix(param.stMatrix, defaultMatrix(), m_className.c_str());
}

const std::vector<VRC::Vec2>* FaceEyePartPomelFilter::templateUVs(bool) const {
    return m_standardFace->getUVDataByType(1);
}

void FaceEyePartPomelFilter::bindExtraFrames(const MakeupV2::makeup_base_param& param) {
    if (param.shaderTypeParam == 2) bindSampler("videoImageTexture", m_firstTexture.get());
}

}  // namespace VQE
