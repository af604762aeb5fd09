#include "effect/Features/Beauty/filters/OQTGuideFilter.h"

#include <algorithm>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

// Five taps along one axis at offsets that, with linear filtering, cover
// nine texels with near-box weights.
const char* const OQTGuideFilter::kBoxBlurVertexShader = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform highp float texelWidthOffset;
uniform highp float texelHeightOffset;
varying highp vec2 blurCoordinates[5];
void main() {
    gl_Position = vec4(attPosition, 1.0);
    highp vec2 stepOffset = vec2(texelWidthOffset, texelHeightOffset);
    blurCoordinates[0] = attUV - stepOffset * 3.3635;
    blurCoordinates[1] = attUV - stepOffset * 1.4403;
    blurCoordinates[2] = attUV;
    blurCoordinates[3] = attUV + stepOffset * 1.4403;
    blurCoordinates[4] = attUV + stepOffset * 3.3635;
}
)";

const char* const OQTGuideFilter::kBoxBlurFragmentShader = R"(precision mediump float;
varying highp vec2 blurCoordinates[5];
uniform sampler2D inputImageTexture1;
void main() {
    vec3 sum = texture2D(inputImageTexture1, blurCoordinates[0]).rgb * 0.1312;
    sum += texture2D(inputImageTexture1, blurCoordinates[1]).rgb * 0.2830;
    sum += texture2D(inputImageTexture1, blurCoordinates[2]).rgb * 0.1716;
    sum += texture2D(inputImageTexture1, blurCoordinates[3]).rgb * 0.2830;
    sum += texture2D(inputImageTexture1, blurCoordinates[4]).rgb * 0.1312;
    gl_FragColor = vec4(sum, 1.0);
}
)";

// Squared distance to the local mean, scaled so that a difference of about
// 0.14 already counts as full variance.
const char* const OQTGuideFilter::kVarianceFragmentShader = R"(precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
void main() {
    vec3 d = (texture2D(inputImageTexture1, textureCoordinate).rgb -
              texture2D(inputImageTexture2, textureCoordinate).rgb) * 7.07;
    gl_FragColor = vec4(min(d * d, vec3(1.0)), 1.0);
}
)";

// Skin (by colour) is pulled towards its local mean where the variance is
// low; the vivid term darkens what is darker than its mean and lifts all a
// little; the look-up image (8 x 8 tiles of 64 x 64, blue picks the tile)
// brightens.
const char* const OQTGuideFilter::kSmoothFragmentShader = R"(precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform sampler2D inputImageTexture3;
uniform sampler2D inputImageTexture4;
uniform lowp float smoothIntensity;
uniform lowp float brightenIntensity;
uniform lowp float vividIntensity;

vec3 lookup8x8(vec3 k) {
    highp float b = k.b * 63.0;
    highp float row = floor(floor(b) / 8.0);
    highp float column = floor(b) - row * 8.0;
    highp vec2 at;
    at.x = column * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * k.r;
    at.y = row * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * k.g;
    return texture2D(inputImageTexture4, at).rgb;
}

void main() {
    vec3 i = texture2D(inputImageTexture1, textureCoordinate).rgb;
    vec3 m = texture2D(inputImageTexture2, textureCoordinate).rgb;
    float skin = step(0.235, i.r) * step(0.157, i.g) * step(0.078, i.b) * step(0.039, i.r - i.g) *
                 step(0.039, max(max(i.r, i.g), i.b) - min(min(i.r, i.g), i.b));
    vec3 r;
    if (skin < 0.01) {
        r = i;
    } else {
        vec3 v = texture2D(inputImageTexture3, textureCoordinate).rgb;
        vec3 sigma = (1.0 - v / (v + 0.1)) * smoothIntensity;
        r = clamp(mix(i, m, sigma), 0.0, 1.0);
    }
    r = clamp(r + (min(r - m, 0.0) + 0.015) * vividIntensity, 0.0, 1.0);
    gl_FragColor = vec4(mix(r, lookup8x8(r), brightenIntensity), 1.0);
}
)";

OQTGuideFilter::OQTGuideFilter() {
    m_className = "OQTGuideFilter";
    setTag("OQTGuideFilter");
}

OQTGuideFilter::~OQTGuideFilter() = default;

void OQTGuideFilter::setSmoothIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTGuideFilter::setSmoothIntensity(%f)", static_cast<double>(value));
    m_smoothIntensity = value;
}

void OQTGuideFilter::setBrightenIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTGuideFilter::setBrightenIntensity(%f)", static_cast<double>(value));
    m_brightenIntensity = value;
}

void OQTGuideFilter::setVividIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTGuideFilter::setVividIntensity(%f)", static_cast<double>(value));
    m_vividIntensity = value;
}

void OQTGuideFilter::switchLUT(const std::string& path) {
    VQE_LOGI("--DebugBeauty--OQTGuideFilter::switchLUT(%s)", path.c_str());
    m_lookupPath = path;
}

void OQTGuideFilter::initialize() {
    if (m_initialized || !m_renderEngine) return;
    // One attempt: what cannot be made is logged once and the frame is handed
    // on unchanged (draw).
    m_initialized = true;
    if (VRC::Texture* lookup = m_renderEngine->getTextureManager()->createTexture2DByFile(m_lookupPath)) {
        m_lookupTexture = lookup;
    } else {
        VQE_LOGE("OQTGuideFilter: look-up image \"%s\" cannot be loaded; brightening is left out",
                 m_lookupPath.c_str());
    }
    if (VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager())
        m_quad = sources->createVertexIndexSource(VQEImageProcessFilter::vertexList(),
                                                  VQEImageProcessFilter::indexList(),
                                                  VQEImageProcessFilter::uvList(), {}, {});
    m_firstWidth = m_viewport.m_width;
    m_firstHeight = m_viewport.m_height;
    m_guideViewport = VRC::Viewport(0, 0, kGuideSize, kGuideSize);
    createPasses();
}

void OQTGuideFilter::createPasses() {
    m_boundInput = nullptr;
    m_passWidth = m_viewport.m_width;
    m_passHeight = m_viewport.m_height;
    if (!m_quad) return;
    const VRC::Viewport& guide = m_guideViewport;
    const VRC::Viewport full(0, 0, m_viewport.m_width, m_viewport.m_height);
    const char* vs = kPassThroughVertexShader;
    static const char* const names[4] = {"guide_box_blur0", "guide_box_blur1", "guide_box_blur2", "guide_box_blur3"};
    VRC::SharePtr<VRC::Texture>* targets[4] = {&m_textureA, &m_meanTexture, &m_textureA, &m_varianceTexture};
    // The variance pass makes the variance texture, which blur 3 later writes again.
    m_boxBlur[0] = createRenderCmd(guide, names[0], *targets[0], m_quad.get(), kBoxBlurVertexShader,
                                   kBoxBlurFragmentShader);
    m_boxBlur[1] = createRenderCmd(guide, names[1], *targets[1], m_quad.get(), kBoxBlurVertexShader,
                                   kBoxBlurFragmentShader);
    m_varianceCmd =
        createRenderCmd(guide, "guide_var", m_varianceTexture, m_quad.get(), vs, kVarianceFragmentShader);
    m_boxBlur[2] = createRenderCmd(guide, names[2], *targets[2], m_quad.get(), kBoxBlurVertexShader,
                                   kBoxBlurFragmentShader);
    m_boxBlur[3] = createRenderCmd(guide, names[3], *targets[3], m_quad.get(), kBoxBlurVertexShader,
                                   kBoxBlurFragmentShader);
    m_smoothCmd = createRenderCmd(full, "guide_smooth", m_outputTexture, m_quad.get(), vs, kSmoothFragmentShader);
    if (!m_boxBlur[0] || !m_boxBlur[1] || !m_boxBlur[2] || !m_boxBlur[3] || !m_varianceCmd || !m_smoothCmd) {
        VQE_LOGE("OQTGuideFilter: passes could not be made");
        releasePasses();
        return;
    }
    const float dx = 1.f / static_cast<float>(guide.m_width);
    const float dy = 1.f / static_cast<float>(guide.m_height);
    for (int k = 0; k < 4; ++k) {
        addUniform(m_boxBlur[k].get(), "texelWidthOffset", k % 2 == 0 ? dx : 0.f);
        addUniform(m_boxBlur[k].get(), "texelHeightOffset", k % 2 == 0 ? 0.f : dy);
    }
    addSampler(m_boxBlur[1].get(), "inputImageTexture1", m_textureA.get());
    addSampler(m_varianceCmd.get(), "inputImageTexture2", m_meanTexture.get());
    addSampler(m_boxBlur[2].get(), "inputImageTexture1", m_varianceTexture.get());
    addSampler(m_boxBlur[3].get(), "inputImageTexture1", m_textureA.get());
    addSampler(m_smoothCmd.get(), "inputImageTexture2", m_meanTexture.get());
    addSampler(m_smoothCmd.get(), "inputImageTexture3", m_varianceTexture.get());
}

void OQTGuideFilter::releasePasses() {
    for (auto& c : m_boxBlur) c.reset();
    m_varianceCmd.reset();
    m_smoothCmd.reset();
    m_textureA.reset();
    m_meanTexture.reset();
    m_varianceTexture.reset();
    m_outputTexture.reset();
    m_boundInput = nullptr;
}

void OQTGuideFilter::refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight) {
    // From the first frame's size, not the old grid scaled by the change:
    // scaling drifts over repeated changes and gives nothing from an empty size.
    auto follow = [](uint32_t current, uint32_t first) {
        if (first == 0) return kGuideSize;
        const uint64_t size = static_cast<uint64_t>(kGuideSize) * current / first;
        return static_cast<unsigned>(std::max<uint64_t>(1, size));
    };
    VQE_LOGI("OQTGuideFilter: frame %ux%u becomes %ux%u", oldWidth, oldHeight, m_viewport.m_width,
             m_viewport.m_height);
    if (m_firstWidth == 0 || m_firstHeight == 0) {
        m_firstWidth = m_viewport.m_width;
        m_firstHeight = m_viewport.m_height;
    }
    m_guideViewport = VRC::Viewport(0, 0, follow(m_viewport.m_width, m_firstWidth),
                                    follow(m_viewport.m_height, m_firstHeight));
    releasePasses();
    createPasses();
}

void OQTGuideFilter::bindInput() {
    if (m_boundInput == m_inputTexture.get()) return;
    addSampler(m_boxBlur[0].get(), "inputImageTexture1", m_inputTexture.get());
    addSampler(m_varianceCmd.get(), "inputImageTexture1", m_inputTexture.get());
    addSampler(m_smoothCmd.get(), "inputImageTexture1", m_inputTexture.get());
    // Without a look-up image the sampler still needs a texture; brighten is
    // 0 then, so it is never used.
    addSampler(m_smoothCmd.get(), "inputImageTexture4",
               m_lookupTexture ? m_lookupTexture.get() : m_inputTexture.get());
    m_boundInput = m_inputTexture.get();
}

bool OQTGuideFilter::draw(VRC::CBundle&) {
    if (!m_renderEngine || !m_inputTexture) return false;
    if (m_viewport.m_width != m_passWidth || m_viewport.m_height != m_passHeight)
        refreshRenderParam(m_passWidth, m_passHeight);
    if (!m_smoothCmd) {
        // The node's own output receives a copy of the input.
        m_needBlend = true;
        blendTexture();
        m_needBlend = false;
        return false;
    }
    bindInput();
    addUniform(m_smoothCmd.get(), "smoothIntensity", m_smoothIntensity);
    addUniform(m_smoothCmd.get(), "brightenIntensity", m_lookupTexture ? m_brightenIntensity : 0.f);
    addUniform(m_smoothCmd.get(), "vividIntensity", m_vividIntensity);
    if (VRC::TextureTarget* target = getOutputTarget()) target->setTexture(m_outputTexture.get());
    for (VRC::RenderCommand* pass : {m_boxBlur[0].get(), m_boxBlur[1].get(), m_varianceCmd.get(),
                                     m_boxBlur[2].get(), m_boxBlur[3].get(), m_smoothCmd.get()})
        m_renderEngine->pushCommand(pass, VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
