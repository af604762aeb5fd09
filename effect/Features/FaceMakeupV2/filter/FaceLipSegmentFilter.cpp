#include "effect/Features/FaceMakeupV2/filter/FaceLipSegmentFilter.h"

#include <string>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const char* const kPrefix = "LipsSegIntensity";

// The mask coordinate comes from the face point itself through the warp.
const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "attribute float attOpacity;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float varOpacity;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    sucaiTexCoord = (uSTMatrix * vec4(attPosition, 0.0, 1.0)).xy;\n"
    "    varOpacity = attOpacity;\n"
    "}\n";
const char* const kFragmentMain =
    "void main() {\n"
    "    vec4 mask = texture2D(maskImageTexture, sucaiTexCoord);\n"
    "    if (sucaiTexCoord.x < 0.0 || sucaiTexCoord.x > 1.0 || sucaiTexCoord.y < 0.0 || sucaiTexCoord.y > 1.0)\n"
    "        mask = vec4(0.0);\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 dst = mix(src, addLipColor(src), mask.r);\n"
    "    gl_FragColor = mix(src, dst, intensity * varOpacity);\n"
    "}\n";

}  // namespace

FaceLipSegmentFilter::FaceLipSegmentFilter() : MouthMaskLipFilter(kPrefix) {
    m_className = "FaceLipSegmentFilter";
}

bool FaceLipSegmentFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                      FaceBaseV2Param* face) {
    if (m_isInit) return true;
    if (!m_renderEngine || !m_renderEngine->getProgramManager() || !param || !face || !m_standardFace) return false;
    if (!installProgram(kVertex, std::string(MakeupV2::kLipMaskHead) + MakeupV2::kAddLipColorGlsl + kFragmentMain))
        return false;
    if (param->lookup.imageCount > 0)
        m_lutTexture = MakeupV2::loadImage(m_renderEngine, m_resourcePath,
                                           m_resourcePath + param->lookup.path + param->lookup.name + "000.png");
    MakeupV2::bindSampler(*m_renderState, "lutImageTexture", m_lutTexture.get());
    MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);
    return finishMaskInit(*face, m_standardFace->getFaceTriangle(3));
}

bool FaceLipSegmentFilter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*,
                                         FaceBaseV2Param* face) {
    MakeupV2::face_extra_info* extra = face ? face->getFaceExtra() : nullptr;
    int side = 0;
    const uint8_t* mask = MakeupV2::usableMouthMask(extra, side);
    if (!mask) {
        // A frame without a mask drops the old one rather than drawing with it.
        if (extra && extra->mouth_mask_width <= 0) m_maskTexture.reset();
        return false;
    }
    if (!MakeupV2::uploadMask(m_renderEngine, m_maskTexture, mask, side, side)) return false;
    MakeupV2::bindSampler(*m_renderState, "maskImageTexture", m_maskTexture.get());
    const float ax = static_cast<float>(face->getWidth()) / static_cast<float>(face->getDetectWidth());
    const float ay = static_cast<float>(face->getHeight()) / static_cast<float>(face->getDetectHeight());
    const auto s = static_cast<float>(side);
    m_stMatrix = MakeupV2::maskWindowMatrix(extra->mouth_warp_mat, ax, ay, 1.f, 0.f, 0.f, s, s);
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);
    return true;
}

}  // namespace VQE
