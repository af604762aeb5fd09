#include "effect/Features/FaceMakeupV2/filter/FaceLipKeypointPomelFilter.h"

#include <opencv2/imgproc.hpp>
#include <string>

#include "effect/Features/FaceMakeupV2/filter/BackgroundV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const char* const kPrefix = "LipsPomelIntensity";

const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "attribute float attOpacity;\n"
    "uniform mat4 uMVPMatrix;\n"
    "uniform mat4 uSTMatrix;\n"
    "uniform mat4 uMaskMatrix;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying vec2 maskCoord;\n"
    "varying float varOpacity;\n"
    "void main() {\n"
    "    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "    texCoord = 0.5 * gl_Position.xy + 0.5;\n"
    "    vec2 coord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;\n"
    "    sucaiTexCoord = vec2(coord.x, 1.0 - coord.y);\n"
    "    maskCoord = (uMaskMatrix * vec4(attPosition, 0.0, 1.0)).xy;\n"
    "    varOpacity = attOpacity;\n"
    "}\n";

const char* const kFragmentHead =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying vec2 maskCoord;\n"
    "varying float varOpacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "uniform sampler2D combineTexture;\n"
    "uniform float intensity;\n"
    "uniform float uHasMask;\n"
    "uniform int openMouth;\n";
// The detector's lip mask caps the mask image's weight; outside its window
// there is no lip.
const char* const kFragmentMain =
    "void main() {\n"
    "    vec4 src = texture2D(inputImageTexture, texCoord);\n"
    "    vec4 mask = texture2D(maskImageTexture, sucaiTexCoord);\n"
    "    float m = 1.0;\n"
    "    if (uHasMask == 1.0) {\n"
    "        m = texture2D(combineTexture, maskCoord).r;\n"
    "        if (maskCoord.x < 0.0 || maskCoord.x > 1.0 || maskCoord.y < 0.0 || maskCoord.y > 1.0) m = 0.0;\n"
    "    }\n"
    "    float alpha = openMouth > 0 ? mask.g : mask.r;\n"
    "    vec3 colour = src.rgb;\n"
    "    if (alpha > 0.0) colour = mix(src.rgb, addLipColor(src).rgb, min(m, alpha));\n"
    "    colour = mix(src.rgb, colour, intensity * varOpacity);\n"
    "    gl_FragColor = vec4(colour, src.a);\n"
    "}\n";

bool allBlendFactors(const MakeupV2::makeup_base_param& p) {
    const auto ok = [](int32_t f) { return f >= VRC::BF_ZERO && f <= VRC::BF_ONE_MINUS_DST_ALPHA; };
    return ok(p.SrcBlendFunc) && ok(p.DstBlendFunc) && ok(p.AlphaSrcBlendFunc) && ok(p.AlphaDstBlendFunc);
}

// The copy-back mesh pairs the standard face's triangles with this face's
// points; an index past the points would make GL read past the vertex data.
bool indicesFit(const FaceBaseV2Param::Indices& indices, size_t count) {
    for (uint16_t i : indices)
        if (i >= count) return false;
    return true;
}

}  // namespace

FaceLipKeypointPomelFilter::FaceLipKeypointPomelFilter() : LipPartFilter(kPrefix) {
    m_className = "FaceLipKeypointPomelFilter";
    m_maskMatrix = VRC::Mat4::IDENTITY;
    m_stMatrix = VRC::Mat4::IDENTITY;
}

bool FaceLipKeypointPomelFilter::isLookupMode() const {
    return m_lookupMode;
}

bool FaceLipKeypointPomelFilter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                            FaceBaseV2Param* face) {
    if (m_isInit) return true;
    VRC::ProgramManager* programs = m_renderEngine ? m_renderEngine->getProgramManager() : nullptr;
    if (!programs || !param || !face || !m_standardFace) return false;
    const MakeupPartType type = makeupPartTypeOf(param->filterType);
    if (type == MAKEUP_PART_NONE) {
        VQE_LOG(4, "%s [%s %d] type not support error", m_className.c_str(), __FUNCTION__, __LINE__);
        return false;
    }

    const bool factors = allBlendFactors(*param);
    VRC::SharePtr<VRC::Program> program;
    if (!param->vertexShader.empty() && !param->fragmentShader.empty()) {
        const std::string head = factors ? "#define BLENDFUN_USEABLE 1\n" : "";
        // Package texts differ between packages, so they are not shared
        // under the class name.
        program = programs->createProgram(m_className, head + param->vertexShader, head + param->fragmentShader);
    } else {
        const std::string head = "#define VQE_POMEL_MAKEUP_LIPSEG\n";
        program = programs->getOrCreateProgram(
            m_className, head + kVertex,
            head + kFragmentHead + MakeupV2::kAddLipColorGlsl + kFragmentMain);
    }
    if (!useProgram(program)) return false;
    if (factors) {
        VRC::GraphicsState& g = m_renderState->m_graphicsState;
        g.m_blend = true;
        g.m_separateAlpha = true;
        g.m_srcBlend = static_cast<VRC::BlendFactor>(param->SrcBlendFunc);
        g.m_dstBlend = static_cast<VRC::BlendFactor>(param->DstBlendFunc);
        g.m_srcAlphaBlend = static_cast<VRC::BlendFactor>(param->AlphaSrcBlendFunc);
        g.m_dstAlphaBlend = static_cast<VRC::BlendFactor>(param->AlphaDstBlendFunc);
    }

    if (param->mask.imageCount > 0)
        m_maskTexture =
            MakeupV2::loadImage(m_renderEngine, m_resourcePath, m_resourcePath + param->mask.path + param->mask.name + "000.png");
    MakeupV2::bindSampler(*m_renderState, "maskImageTexture", m_maskTexture.get());
    m_sequenceRoot = m_resourcePath + param->sequence.path + param->sequence.name;
    if (param->sequence.imageCount > 0) m_material = MakeupV2::loadImage(m_renderEngine, m_resourcePath, m_sequenceRoot + "000.png");
    if (!m_material && param->lookup.imageCount > 0)
        m_material = MakeupV2::loadImage(m_renderEngine, m_resourcePath,
                                         m_resourcePath + param->lookup.path + param->lookup.name + "000.png");
    else
        m_openMaterial = m_material;
    m_lookupMode = static_cast<bool>(m_maskTexture);
    MakeupV2::bindSampler(*m_renderState, m_lookupMode ? "lutImageTexture" : "sucaiImageTexture", m_material.get());

    MakeupV2::setUniform(*m_renderState, "intensity", param->intensity);
    MakeupV2::setUniform(*m_renderState, "openMouth", 0);

    if (!makePipeline(m_className + "makeupv2_mask_target")) return false;
    updateMvp(*face);
    if (param->stMatrix.size() >= 16) {
        const std::vector<float>& s = param->stMatrix;
        m_stMatrix.set(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14],
                       s[15]);
    } else {
        // Too few numbers for a matrix: the standard lip window instead of
        // reading past the list.
        if (!param->stMatrix.empty())
            VQE_LOG(4, "%s: stMatrix of %zu numbers ignored", m_className.c_str(), param->stMatrix.size());
        m_stMatrix.set(4, 0, 0, -1.5f, 0, 8, 0, -1.8f, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    MakeupV2::setUniform(*m_renderState, "uSTMatrix", m_stMatrix);
    m_maskMatrix = VRC::Mat4::IDENTITY;
    MakeupV2::setUniform(*m_renderState, "uMaskMatrix", m_maskMatrix);
    MakeupV2::setUniform(*m_renderState, "uHasMask", 0.f);
    m_segmented = type == MAKEUP_PART_LIPS_KEYPOINT_POMEL_SEG;

    const FaceBaseV2Param::Points* uv = m_standardFace->getFaceVertex(1);
    const FaceBaseV2Param::Indices* indices = m_standardFace->getFaceTriangle(3);
    if (!uv || !indices || uv->empty() || indices->empty()) return false;
    m_renderObject->setAttributeArray("attUV", *uv);
    return finishInit(indices);
}

bool FaceLipKeypointPomelFilter::updateTexture(const VRC::CBundle&, const MakeupV2::makeup_base_param*,
                                               FaceBaseV2Param* face) {
    if (!face) return false;
    int side = 0;
    const uint8_t* mask = m_segmented ? MakeupV2::usableMouthMask(face->getFaceExtra(), side) : nullptr;
    if (mask && side == MakeupV2::kMaxMouthMaskSide) {
        const cv::Mat whole(side, side, CV_8UC1, const_cast<uint8_t*>(mask));
        whole(cv::Rect(kWindowX, 0, kWindowWidth, kWindowHeight)).copyTo(m_maskWindow);
        cv::GaussianBlur(m_maskWindow, m_maskWindow, cv::Size(9, 9), 0, 0, cv::BORDER_REFLECT_101);
        if (MakeupV2::uploadMask(m_renderEngine, m_lipMaskTexture, m_maskWindow.data, kWindowWidth, kWindowHeight)) {
            MakeupV2::bindSampler(*m_renderState, "combineTexture", m_lipMaskTexture.get());
            const float ax = static_cast<float>(face->getWidth()) / static_cast<float>(face->getDetectWidth());
            const float ay = static_cast<float>(face->getHeight()) / static_cast<float>(face->getDetectHeight());
            m_maskMatrix = MakeupV2::maskWindowMatrix(face->getFaceExtra()->mouth_warp_mat, ax, ay, 1.f,
                                                      static_cast<float>(kWindowX), 0.f, kWindowWidth, kWindowHeight);
            MakeupV2::setUniform(*m_renderState, "uMaskMatrix", m_maskMatrix);
            MakeupV2::setUniform(*m_renderState, "uHasMask", 1.f);
        } else {
            MakeupV2::setUniform(*m_renderState, "uHasMask", 0.f);
        }
    } else {
        MakeupV2::setUniform(*m_renderState, "uHasMask", 0.f);
    }
    if (m_lookupMode) return true;

    // Material mode: the material follows the mouth, switched only when the
    // state changes.
    const bool open = face->isMouthOpen();
    if (open == m_lastMouthOpen) return true;
    m_lastMouthOpen = open;
    VRC::SharePtr<VRC::Texture>& cached = open ? m_openMaterial : m_closedMaterial;
    if (!cached) cached = MakeupV2::loadImage(m_renderEngine, m_resourcePath, m_sequenceRoot + (open ? "000.png" : "001.png"));
    if (cached) MakeupV2::bindSampler(*m_renderState, "sucaiImageTexture", cached.get());
    return true;
}

bool FaceLipKeypointPomelFilter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                      FaceBaseV2Param* face, BufferedTextureV2* buffer, int faceIndex) {
    if (!param || !face || !buffer || !initialize(frame, param, face)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    VRC::SharePtr<VRC::Texture> output = buffer->getOutputTexture();
    const FaceBaseV2Param::Points* points = face->getFaceVertex(0);
    const FaceBaseV2Param::Indices* copyIndices = m_standardFace->getFaceTriangle(3);
    if (!input || !output || !points || points->empty()) return false;
    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!updateTexture(frame, param, face)) return false;

    MakeupV2::setUniform(*m_renderState, "openMouth", face->isMouthOpen() ? 1 : 0);
    updateMvp(*face);

    m_positions.resize(points->size());
    for (size_t i = 0; i < points->size(); ++i)
        m_positions[i] = VRC::Vec2((*points)[i].x * param->posXOffset, (*points)[i].y * param->posYOffset);
    m_renderObject->setAttributeArray("attPosition", m_positions, VRC::BU_DYNAMIC);

    applyActiveIntensity();
    updateOpacityAttr(intensityKey(), 0, faceIndex, static_cast<int>(m_positions.size()), m_opacity, 0);
    m_renderObject->setAttributeArray("attOpacity", m_opacity.data(), static_cast<unsigned>(m_opacity.size()), 1,
                                      VRC::BU_DYNAMIC);
    drawInto(*output);

    // The lips go back into the input, which the makeup filter keeps as the
    // frame after this part.
    if (m_background && copyIndices && indicesFit(*copyIndices, m_positions.size()))
        m_background->drawRect(output.get(), input.get(), m_positions, *copyIndices, m_mvpMatrix);
    return true;
}

}  // namespace VQE
