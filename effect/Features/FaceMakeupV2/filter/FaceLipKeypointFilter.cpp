#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointFilter.h"

#include <string>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartCommon.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const char* const kPrefix = "LipsKeypointIntensity";
// The built-in makeup sets its lips under this key.
const char* const kBuiltinPrefix = "LipKeypointIntensity";

const char* const kOpenMouth = "uniform int openMouth;\n";
const char* const kFragmentMain =
    "void main() {\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 mask = texture2D(maskImageTexture, sucaiTexCoord);\n"
    "    float alpha = openMouth > 0 ? mask.g : mask.r;\n"
    "    gl_FragColor = mix(src, addLipColor(src), alpha * intensity * varOpacity);\n"
    "}\n";

std::string imagePath(const std::string& root, const MakeupV2::vqe_resource_detail_st& r, const char* file) {
    return root + r.path + r.name + file;
}

}  // namespace

FaceLipKeypointFilter::FaceLipKeypointFilter() : LipPartFilter(kPrefix) { m_className = "FaceLipKeypointFilter"; }

bool FaceLipKeypointFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                       FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face || !m_standardFace) return false;
    if (!installProgram(MakeupPart::kMaterialVertex,
                        std::string(MakeupV2::kLipMaskHead) + kOpenMouth + MakeupV2::kAddLipColorGlsl + kFragmentMain))
        return false;

    m_lutTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath, imagePath(m_resourcePath, param->lookup, "000.png"));
    m_maskTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath, imagePath(m_resourcePath, param->mask, "000.png"));
    MakeupV2::bindSampler(*m_renderState, "lutImageTexture", m_lutTexture.get());
    MakeupV2::bindSampler(*m_renderState, "maskImageTexture", m_maskTexture.get());
    MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);
    MakeupV2::setUniform(*m_renderState, "openMouth", 1);

    if (!makePipeline(m_className + "makeupv2_mask_target")) return false;
    updateMvp(*face);
    // A rect without an area cannot place the mask; the mask then keeps the
    // standard-face coordinates as they are.
    m_stMatrix = VRC::Mat4::IDENTITY;
    if (param->rectWidth > 0 && param->rectHeight > 0) {
        m_stMatrix = MakeupPart::rectMatrix(param->rectX, param->rectY, param->rectWidth, param->rectHeight);
    } else {
        VQE_LOG(4, "%s: rect %dx%d has no area", m_className.c_str(), param->rectWidth, param->rectHeight);
    }
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);

    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(3);
    const FaceBaseV2Param::Indices* indices = m_standardFace->getFaceTriangle(3);
    if (!uv || !indices || uv->empty() || indices->empty()) return false;
    m_renderObject->setAttributeArray("attUV", *uv);
    return finishInit(indices);
}

bool FaceLipKeypointFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                 FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    VRC::SharePtr<VRC::Texture> input, output;
    const FaceBaseV2Param::Points* points = nullptr;
    if (!beginMeshDraw(frame, param, face, buffer, input, output, points)) return false;
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    updateTexture(frame, param, face);

    MakeupV2::setUniform(*m_renderState, "openMouth", face->isMouthOpen() ? 1 : 0);
    updateMvp(*face);

    uploadFace(*points, faceIndex);

    auto builtin = m_intensityMap.find(kBuiltinPrefix + std::to_string(m_zPosition));
    if (builtin != m_intensityMap.end()) MakeupV2::setUniform(*m_renderState, "intensity", builtin->second);
    // The app's value wins over the built-in one.
    applyActiveIntensity();
    drawInto(*output);
    return true;
}

}  // namespace VQE
