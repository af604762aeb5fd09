#include "effect/Features/FaceMakeupV2/filter/FaceEyeDetailsV3Filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {
const char* const kPouch = "removePouchIntensity";
const char* const kFolds = "removeNasolabialFoldsIntensity";
const char* const kEyeDetail = "eyeDetailIntensity";
constexpr float kPouchFoldScale = 0.8f;

const char* const kScaleVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 textureCoordinate;\n"
    "void main() {\n"
    "    gl_Position = vec4(attPosition, 0.0, 1.0);\n"
    "    textureCoordinate = attUV;\n"
    "}\n";
const char* const kScaleFragment =
    "precision highp float;\n"
    "uniform sampler2D inputImageTexture;\n"
    "varying vec2 textureCoordinate;\n"
    "void main() { gl_FragColor = vec4(texture2D(inputImageTexture, textureCoordinate).rgb, 1.0); }\n";
const char* const kBlurFragment =
    "precision highp float;\n"
    "uniform sampler2D inputImageTexture;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec4 textureShift_1;\n"
    "varying vec4 textureShift_2;\n"
    "void main() {\n"
    "    vec3 sum = texture2D(inputImageTexture, textureCoordinate).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_1.xy).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_1.zw).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_2.xy).rgb +\n"
    "               texture2D(inputImageTexture, textureShift_2.zw).rgb;\n"
    "    gl_FragColor = vec4(sum * 0.2, 1.0);\n"
    "}\n";
bool isZero(float v) { return v >= -1e-7f && v <= 1e-7f; }
}  // namespace

FaceEyeDetailsV3Filter::FaceEyeDetailsV3Filter() { m_className = "FaceEyeDetailsV3Filter"; }

FaceEyeDetailsV3Filter::~FaceEyeDetailsV3Filter() = default;

bool FaceEyeDetailsV3Filter::initialize(const VRC::CBundle&, const MakeupV2::makeup_base_param* param,
                                        FaceBaseV2Param* face) {
    if (!m_renderEngine || !param || !face) return false;
    if (!m_isInit) {
        m_stMatrix = VRC::Mat4::IDENTITY;
        if (!buildCommon(param, face, false, kFragment)) return false;
        refreshRenderParam(720, 1280);
        if (!m_scaleCommand || !m_blur1Command || !m_blur2Command) return false;
        finishInit(*param);
    }
    updateMvp(*face);
    return true;
}

void FaceEyeDetailsV3Filter::refreshRenderParam(unsigned width, unsigned height) {
    const float ratio = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.f;
    if (ratio < 0.625f)
        m_scaledViewport = VRC::Viewport(0, 0, 324, 576);
    else if (ratio < 0.875f)
        m_scaledViewport = VRC::Viewport(0, 0, 360, 480);
    else
        m_scaledViewport = VRC::Viewport(0, 0, 360, 360);
    m_scaledTexture.reset();
    m_blurTexture1.reset();
    m_blurTexture2.reset();
    if (!m_quad) return;
    const std::string blur = kBlurFragment;
    m_scaleCommand = createRenderCmd(m_scaledViewport, "scale", m_scaledTexture, m_quad, kScaleVertex,
                                     kScaleFragment, false);
    m_blur1Command = createRenderCmd(m_scaledViewport, "blur1", m_blurTexture1, m_quad, kBlurVertex, blur, false);
    m_blur2Command = createRenderCmd(m_scaledViewport, "blur2", m_blurTexture2, m_quad, kBlurVertex, blur, false);
    if (!m_scaleCommand || !m_blur1Command || !m_blur2Command) return;
    const float w = static_cast<float>(m_scaledViewport.m_width), h = static_cast<float>(m_scaledViewport.m_height);
    MakeupV2::setUniform(*m_blur1Command->m_renderState, "texelWidthOffset", m_blurStep / w);
    MakeupV2::setUniform(*m_blur1Command->m_renderState, "texelHeightOffset", 0.f);
    addSampler(*m_blur1Command, "inputImageTexture", m_scaledTexture);
    MakeupV2::setUniform(*m_blur2Command->m_renderState, "texelWidthOffset", 0.f);
    MakeupV2::setUniform(*m_blur2Command->m_renderState, "texelHeightOffset", m_blurStep / h);
    addSampler(*m_blur2Command, "inputImageTexture", m_blurTexture1);
}

void FaceEyeDetailsV3Filter::updateBlurPixelStep(const VRC::CBundle& bundle) {
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    m_blurStep = 3.4f;
    if (!faces) {
        m_detectSizeChanged = false;
        return;
    }
    const int wd = faceDisplayWidth(*faces), hd = faceDisplayHeight(*faces);
    m_detectSizeChanged = wd != m_detectSize[0] || hd != m_detectSize[1];
    if (m_detectSizeChanged) m_detectSize[0] = wd, m_detectSize[1] = hd;
    const int n = std::min(faces->face_info.face_count, static_cast<int32_t>(algorithm_result_face_st::kMaxFaces));
    const float diagonal = std::sqrt(static_cast<float>(wd) * wd + static_cast<float>(hd) * hd);
    if (n < 1 || !(diagonal > 0.f)) return;
    std::vector<float> kept;
    for (int i = 0; i < n; ++i) {
        const AIRect& r = faces->face_info.base_infos[i].rect;
        const float dx = static_cast<float>(r.right - r.left), dy = static_cast<float>(r.bottom - r.top);
        const float s = std::sqrt(dx * dx + dy * dy) / diagonal;
        if (s >= 0.05f) kept.push_back(s);
    }
    if (kept.empty()) {
        m_blurStep = 0.1f;
        return;
    }
    std::sort(kept.begin(), kept.end());
    // Among several faces a large one sets the step, otherwise the smallest.
    const float d = kept.size() == 1 ? kept[0] : (kept.back() >= 0.4f ? kept.back() : kept.front());
    m_blurStep = std::clamp(6.8f * d, 0.5f, 3.4f);
}

bool FaceEyeDetailsV3Filter::drawFaces(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                       const FaceList* faces, FaceBaseV2Param* single, int count,
                                       BufferedTextureV2* buffer) {
    FaceBaseV2Param* first = single ? single : (*faces)[0].get();
    if (!param || !buffer || count < 1 || !initialize(frame, param, first)) return false;
    VRC::SharePtr<VRC::Texture> input = buffer->getInputTexture();
    if (!input || !buffer->getOutputTexture()) return false;
    if (input->getWidth() != m_inputSize.m_width || input->getHeight() != m_inputSize.m_height) {
        refreshRenderParam(input->getWidth(), input->getHeight());
        m_inputSize = VRC::Viewport(0, 0, input->getWidth(), input->getHeight());
    }
    if (!m_scaleCommand || !m_blur1Command || !m_blur2Command) return false;
    updateBlurPixelStep(frame);
    const float w = static_cast<float>(m_scaledViewport.m_width), h = static_cast<float>(m_scaledViewport.m_height);
    MakeupV2::setUniform(*m_blur1Command->m_renderState, "texelWidthOffset", m_blurStep / w);
    MakeupV2::setUniform(*m_blur2Command->m_renderState, "texelHeightOffset", m_blurStep / h);

    MakeupV2::bindSampler(*m_renderState, "inputImageTexture", input.get());
    if (!buildMesh(faces, single, count, 0, 1)) return false;
    if (!single) {
        const int perFace = static_cast<int>(m_positions.size()) / count;
        uploadOpacities(
            {{kPouch, &kPouchOpacity}, {kFolds, &kFoldsOpacity}, {kEyeDetail, &kEyeDetailOpacity}},
            count, perFace);
    }
    if (needsBlur()) pushBlur(input, m_scaleCommand, m_scaledTexture.get());
    pushMain(*buffer);
    writeEffectUniforms(false, kPouchFoldScale, false);
    writeEffectUniforms(true, kPouchFoldScale, false);
    if (m_detectSizeChanged)
        MakeupV2::setUniform(*m_renderState, "uMVPMatrix",
                             pixelToClip(static_cast<float>(m_detectSize[0]), static_cast<float>(m_detectSize[1])));
    renderMain();
    return true;
}

bool FaceEyeDetailsV3Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  const FaceList& faces, int faceCount, BufferedTextureV2* buffer) {
    const int n = std::min(faceCount, static_cast<int>(faces.size()));
    if (n < 1) return false;
    return drawFaces(frame, param, &faces, nullptr, n, buffer);
}

bool FaceEyeDetailsV3Filter::draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                  FaceBaseV2Param* face, BufferedTextureV2* buffer, int) {
    if (!face) return false;
    return drawFaces(frame, param, nullptr, face, 1, buffer);
}

bool FaceEyeDetailsV3Filter::getIntensityIsZeroFlag(int zPosition, int faceCount) {
    if (m_activeIntensityMap.empty() && m_opacityMap.empty()) return false;
    if (faceCount == 0) return true;
    bool result = false;
    bool first = true;
    for (const char* name : {kPouch, kFolds, kEyeDetail}) {
        auto it = m_activeIntensityMap.find(name + std::to_string(zPosition));
        if (it == m_activeIntensityMap.end() || isPlaceholder(it->first)) {
            first = false;
            continue;
        }
        result = first ? isZero(it->second) : (result && isZero(it->second));
        first = false;
    }
    return result;
}

}  // namespace VQE
