#include "effect/Features/FaceGan/FaceGanFilter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "effect/Features/FaceGan/parser/FaceGanParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceGan.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Positions are frame pixels.  uMVPMatrix takes them to clip space, whose
// xy also gives the frame coordinate; uSTMatrix takes them into the crop.
const char* const kVertexShader = R"(
attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat4 uMVPMatrix;
uniform mat4 uSTMatrix;
varying vec2 texCoord;
varying vec2 texCoord2;
varying vec2 texCoord3;
void main() {
    vec4 position = uMVPMatrix * vec4(attPosition.xy, 0.0, 1.0);
    gl_Position = position;
    texCoord = position.xy * 0.5 + 0.5;
    texCoord2 = (uSTMatrix * vec4(attPosition.xy, 0.0, 1.0)).xy;
    texCoord3 = attUV;
}
)";

// The weight of the edit is the eyelid score turned around and eased twice
// with 3a^2 - 2a^3, which keeps 0, 0.5 and 1 and flattens both ends, so
// scores near either end hardly move the mix.
const char* const kFragmentShader = R"(
precision highp float;
varying vec2 texCoord;
varying vec2 texCoord2;
varying vec2 texCoord3;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform sampler2D inputImageTexture3;
uniform float intensity;
void main() {
    if (texCoord2.x < 0.0 || texCoord2.x > 1.0 || texCoord2.y < 0.0 || texCoord2.y > 1.0) discard;
    vec4 src = texture2D(inputImageTexture1, texCoord);
    vec4 inpaint = texture2D(inputImageTexture2, texCoord2);
    float weight = texture2D(inputImageTexture3, texCoord3).r;
    float alpha = 1.0 - intensity;
    alpha = 3.0 * alpha * alpha - 2.0 * alpha * alpha * alpha;
    alpha = 3.0 * alpha * alpha - 2.0 * alpha * alpha * alpha;
    alpha = clamp(alpha, 0.0, 1.0);
    gl_FragColor = mix(src, inpaint, alpha * weight);
}
)";

constexpr int kRows = 10;    // zero rows at top and bottom
constexpr int kColumns = 2;  // zero columns at left and right
constexpr int kBlur = 17;
constexpr int kChannels = 3;

}  // namespace

FaceGanFilter::FaceGanFilter() {
    m_className = "FaceGanFilter";
    setTag(TYPE_NAME);
    m_needBlend = true;
}

FaceGanFilter::~FaceGanFilter() = default;

void FaceGanFilter::setParam(vqe_protocol_param_st* param) {
    VQEImageProcessFilter::setParam(param);
    m_needBlend = true;
}

const char* FaceGanFilter::vertexShader() { return kVertexShader; }
const char* FaceGanFilter::fragmentShader() { return kFragmentShader; }

std::vector<uint8_t> FaceGanFilter::generatedMask() {
    cv::Mat mask(kMaskSize, kMaskSize, CV_8UC1, cv::Scalar(255));
    mask.rowRange(0, kRows).setTo(0);
    mask.rowRange(kMaskSize - kRows, kMaskSize).setTo(0);
    mask.colRange(0, kColumns).setTo(0);
    mask.colRange(kMaskSize - kColumns, kMaskSize).setTo(0);
    cv::Mat blurred;
    cv::GaussianBlur(mask, blurred, cv::Size(kBlur, kBlur), 0);
    return std::vector<uint8_t>(blurred.data, blurred.data + kMaskSize * kMaskSize);
}

void FaceGanFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(std::string(kVertexShader), std::string(kFragmentShader));
    if (!m_initialized) return;
    const std::vector<uint8_t> mask = generatedMask();
    m_generatedMaskTexture = m_renderEngine->getTextureManager()->createTexture(
        "inputImageTexture3Id", VRC::TT_2D, kMaskSize, kMaskSize, 0, VRC::PF_L8, mask.data(), false);
    updateSampler("inputImageTexture3", m_generatedMaskTexture.get(), m_maskSamplerAdded);
    setFloat(1.0f, "intensity");
    setMatrix4f(VRC::Mat4::IDENTITY, "uMVPMatrix");
    setMatrix4f(VRC::Mat4::IDENTITY, "uSTMatrix");
}

void FaceGanFilter::loadMaskImage() {
    if (m_maskImageTried) return;
    auto* config = dynamic_cast<vqe_filter_facegan_config_st*>(getParam());
    if (!config || config->eyeMaskPath.empty()) return;
    // One attempt: a missing image is reported once and the generated mask stays.
    m_maskImageTried = true;
    std::string path;
    if (!VQEBasic::PackagePath::resolve(config->resourceDir, config->eyeMaskPath, path)) return;
    m_maskImageTexture = m_renderEngine->getTextureManager()->createTexture2DByFile(path);
    if (!m_maskImageTexture) {
        VQE_LOGE("FaceGanFilter: eye mask %s could not be loaded", path.c_str());
        return;
    }
    updateSampler("inputImageTexture3", m_maskImageTexture.get(), m_maskSamplerAdded);
}

bool FaceGanFilter::draw(VRC::CBundle& bundle) {
    m_lastDrawnEyes = 0;
    if (!validDraw()) return false;
    const auto* result = static_cast<const algorithm_result_face_gan_st*>(bundle.GetHandle("facegan"));
    if (!result) return false;
    updateFirstTextureSampler();
    loadMaskImage();
    const int count = std::min(result->face_count, algorithm_result_face_gan_st::kMaxFaces);
    for (int i = 0; i < count; ++i)
        if (drawOneFace(result->faces[i], result->image_width, result->image_height)) ++m_lastDrawnEyes;
    return m_lastDrawnEyes > 0;
}

bool FaceGanFilter::drawOneFace(const FaceGanEntry& eye, int width, int height) {
    if (eye.objectType == 0) return false;
    if (width <= 0 || height <= 0) return false;
    const int cw = eye.outWidth, ch = eye.outHeight;
    if (eye.outChannel != kChannels || cw <= 0 || ch <= 0 ||
        static_cast<size_t>(cw) * static_cast<size_t>(ch) * kChannels > FaceGanEntry::kDataBytes) {
        VQE_LOGW("FaceGanFilter: eye crop %d x %d x %d skipped", cw, ch, eye.outChannel);
        return false;
    }
    const float* a = eye.affine;
    const double det = static_cast<double>(a[0]) * a[4] - static_cast<double>(a[1]) * a[3];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        VQE_LOGW("FaceGanFilter: eye crop transform has no inverse, skipped");
        return false;
    }
    VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager();
    if (!sources) return false;

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    setMatrix4f(VRC::Mat4(2.f / w, 0.f, 0.f, -1.f, 0.f, 2.f / h, 0.f, -1.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f),
                "uMVPMatrix");
    setFloat(eye.doubleRate, "intensity");
    const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
    setMatrix4f(VRC::Mat4(a[0] / fw, a[1] / fw, 0.f, a[2] / fw, a[3] / fh, a[4] / fh, 0.f, a[5] / fh, 0.f, 0.f, 1.f,
                          0.f, 0.f, 0.f, 0.f, 1.f),
                "uSTMatrix");

    if (!m_eyeTexture)
        m_eyeTexture = m_renderEngine->getTextureManager()->createTexture("face_gan_texture", VRC::TT_2D,
                                                                          static_cast<unsigned>(cw),
                                                                          static_cast<unsigned>(ch), 0, VRC::PF_RGB8,
                                                                          eye.data, false);
    else
        m_eyeTexture->initWithData(eye.data, VRC::PF_RGB8, static_cast<unsigned>(cw), static_cast<unsigned>(ch), false,
                                   0);
    if (!m_eyeTexture) return false;
    updateSampler("inputImageTexture2", m_eyeTexture.get(), m_eyeSamplerAdded);

    // The band's corners, from crop pixels back into frame pixels.
    const double i00 = a[4] / det, i01 = -a[1] / det, i10 = -a[3] / det, i11 = a[0] / det;
    const auto toFrame = [&](float x, float y) {
        const double dx = x - a[2], dy = y - a[5];
        return VRC::Vec3(static_cast<float>(i00 * dx + i01 * dy), static_cast<float>(i10 * dx + i11 * dy), 0.f);
    };
    const float l = static_cast<float>(eye.rect[0]), t = static_cast<float>(eye.rect[1]);
    const float r = static_cast<float>(eye.rect[2]), b = static_cast<float>(eye.rect[3]);
    const std::vector<VRC::Vec3> positions = {toFrame(l, t), toFrame(r, t), toFrame(l, b), toFrame(r, b)};
    m_vertexIndexSource = sources->createVertexIndexSource(positions, indexList(), uvList(), {}, {});
    if (!m_vertexIndexSource) return false;
    sendRenderCommand();
    return true;
}

}  // namespace VQE
