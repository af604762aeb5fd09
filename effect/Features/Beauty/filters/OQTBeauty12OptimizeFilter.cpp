#include "effect/Features/Beauty/filters/OQTBeauty12OptimizeFilter.h"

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

namespace {
// Step of the bilateral taps, in texels of the half-size image.
constexpr float kBilateralStep = 2.7f;
constexpr float kDistanceNormalization = 2.746f;
}  // namespace

const char* const OQTBeauty12OptimizeFilter::kCopyFragmentShader = kPassThroughFragmentShader;

// Skin by colour: reddish, not too dark, with some saturation.
const char* const OQTBeauty12OptimizeFilter::kSkinFragmentShader = R"(precision lowp float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    vec3 c = texture2D(inputImageTexture1, textureCoordinate).rgb;
    float m = step(0.235, c.r) * step(0.157, c.g) * step(0.078, c.b) * step(0.039, c.r - c.g) *
              step(0.039, max(max(c.r, c.g), c.b) - min(min(c.r, c.g), c.b));
    gl_FragColor = vec4(m, m, m, 1.0);
}
)";

// Nine taps along one axis, (i - 4) steps from the pixel.
const char* const OQTBeauty12OptimizeFilter::kBilateralVertexShader = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform highp float texelWidthOffset;
uniform highp float texelHeightOffset;
varying highp vec2 blurCoordinates[9];
void main() {
    gl_Position = vec4(attPosition, 1.0);
    highp vec2 stepOffset = vec2(texelWidthOffset, texelHeightOffset);
    for (int i = 0; i < 9; ++i) {
        blurCoordinates[i] = attUV + float(i - 4) * stepOffset;
    }
}
)";

// Gaussian taps whose weight falls with their green distance to the centre,
// applied to skin only: other pixels keep their colour.
const char* const OQTBeauty12OptimizeFilter::kBilateralFragmentShader = R"(precision mediump float;
varying highp vec2 blurCoordinates[9];
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform float distanceNormalizationFactor;

void addTap(highp vec2 at, float gaussian, vec4 central, inout vec4 sum, inout float total) {
    vec4 tap = texture2D(inputImageTexture1, at);
    float d = min(abs(central.g - tap.g) * distanceNormalizationFactor, 1.0);
    float w = gaussian * (1.0 - d);
    total += w;
    sum += tap * w;
}

void main() {
    vec4 central = texture2D(inputImageTexture1, blurCoordinates[4]);
    if (texture2D(inputImageTexture2, blurCoordinates[4]).r < 0.5) {
        gl_FragColor = central;
        return;
    }
    float total = 0.18;
    vec4 sum = central * 0.18;
    addTap(blurCoordinates[0], 0.05, central, sum, total);
    addTap(blurCoordinates[1], 0.09, central, sum, total);
    addTap(blurCoordinates[2], 0.12, central, sum, total);
    addTap(blurCoordinates[3], 0.15, central, sum, total);
    addTap(blurCoordinates[5], 0.15, central, sum, total);
    addTap(blurCoordinates[6], 0.12, central, sum, total);
    addTap(blurCoordinates[7], 0.09, central, sum, total);
    addTap(blurCoordinates[8], 0.05, central, sum, total);
    gl_FragColor = sum / total;
}
)";

// Blends the blur back where the skin is, lightening where the blur is
// brighter and darkening where it is darker, then brightens through the
// look-up image (8 x 8 tiles of 64 x 64, blue picks the tile, no blending
// between tiles).
const char* const OQTBeauty12OptimizeFilter::kSmoothFragmentShader = R"(precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
uniform sampler2D inputImageTexture3;
uniform sampler2D inputImageTexture4;
uniform float smoothIntensity;
uniform float brightenIntensity;

const float factor1 = 2.782;
const float factor2 = 1.131;
const float factor3 = 1.158;
const float factor4 = 2.901;
const float factor5 = 0.979;
const float factor6 = 0.639;
const float factor7 = 0.963;
const float blurOpacity = 0.460;

vec3 lookup8x8(vec3 k) {
    k = clamp(k, 0.0, 1.0);
    highp float b = k.b * 63.0;
    highp float row = floor(floor(b) / 8.0);
    highp float column = floor(b) - row * 8.0;
    highp vec2 at;
    at.x = column * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * k.r;
    at.y = row * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * k.g;
    return texture2D(inputImageTexture4, at).rgb;
}

vec3 contrastSaturationBrightness(vec3 c, float brt, float sat, float con) {
    vec3 e = c * brt;
    float l = dot(e, vec3(0.2125, 0.7154, 0.0721));
    vec3 s = mix(vec3(l), e, sat);
    return mix(vec3(0.5), s, con);
}

void main() {
    vec3 i = texture2D(inputImageTexture1, textureCoordinate).rgb;
    if (smoothIntensity < 0.01) {
        gl_FragColor = vec4(mix(i, lookup8x8(i), brightenIntensity), 1.0);
        return;
    }
    float p = texture2D(inputImageTexture3, textureCoordinate).r * blurOpacity;
    vec3 u = texture2D(inputImageTexture2, textureCoordinate).rgb;
    float cDist = length(max(u - i, 0.0)) * factor1;
    float dDist = length(max(i - u, 0.0)) * factor4;
    vec3 a = mix(i, contrastSaturationBrightness(i, factor2, 1.0, factor3), cDist);
    a = mix(a, contrastSaturationBrightness(i, factor5, 1.0, factor6), dDist);
    a = mix(i, a, factor7);
    a = mix(a, u, p);
    vec3 s = mix(i, a, smoothIntensity);
    gl_FragColor = vec4(mix(s, lookup8x8(s), brightenIntensity), 1.0);
}
)";

OQTBeauty12OptimizeFilter::OQTBeauty12OptimizeFilter() {
    m_className = "OQTBeauty12OptimizeFilter";
    setTag("OQTBeauty12OptimizeFilter");
}

OQTBeauty12OptimizeFilter::~OQTBeauty12OptimizeFilter() = default;

void OQTBeauty12OptimizeFilter::setSmoothIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTBeauty12OptimizeFilter::setSmoothIntensity(%f)", static_cast<double>(value));
    m_smoothIntensity = value;
}

void OQTBeauty12OptimizeFilter::setBrightenIntensity(float value) {
    VQE_LOGI("--DebugBeauty--OQTBeauty12OptimizeFilter::setBrightenIntensity(%f)", static_cast<double>(value));
    m_brightenIntensity = value;
}

void OQTBeauty12OptimizeFilter::switchLUT(const std::string& path) {
    VQE_LOGI("--DebugBeauty--OQTBeauty12OptimizeFilter::switchLUT(%s)", path.c_str());
    m_lookupPath = path;
}

void OQTBeauty12OptimizeFilter::initialize() {
    if (m_initialized || !m_renderEngine) return;
    // One attempt: what cannot be made now is logged once and the frame is
    // handed on unchanged (draw), rather than retried and logged every frame.
    m_initialized = true;
    if (VRC::Texture* lookup = m_renderEngine->getTextureManager()->createTexture2DByFile(m_lookupPath)) {
        m_lookupTexture = lookup;
    } else {
        VQE_LOGE("OQTBeauty12OptimizeFilter: look-up image \"%s\" cannot be loaded; brightening is left out",
                 m_lookupPath.c_str());
    }
    if (VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager())
        m_quad = sources->createVertexIndexSource(VQEImageProcessFilter::vertexList(),
                                                  VQEImageProcessFilter::indexList(),
                                                  VQEImageProcessFilter::uvList(), {}, {});
    m_halfViewport = VRC::Viewport(0, 0, m_viewport.m_width / 2, m_viewport.m_height / 2);
    createPasses();
}

void OQTBeauty12OptimizeFilter::createPasses() {
    m_boundInput = nullptr;
    m_passWidth = m_viewport.m_width;
    m_passHeight = m_viewport.m_height;
    if (!m_quad || m_halfViewport.m_width == 0 || m_halfViewport.m_height == 0) {
        VQE_LOGE("OQTBeauty12OptimizeFilter: no passes for a %ux%u frame", m_viewport.m_width, m_viewport.m_height);
        return;
    }
    const VRC::Viewport& half = m_halfViewport;
    const VRC::Viewport full(0, 0, m_viewport.m_width, m_viewport.m_height);
    const char* vs = kPassThroughVertexShader;
    m_scaleCmd = createRenderCmd(half, "scale", m_scaledTexture, m_quad.get(), vs, kCopyFragmentShader);
    m_skinCmd = createRenderCmd(half, "skin_detect", m_skinTexture, m_quad.get(), vs, kSkinFragmentShader);
    m_bilateral1Cmd = createRenderCmd(half, "bilateral1", m_blurTexture, m_quad.get(), kBilateralVertexShader,
                                      kBilateralFragmentShader);
    m_bilateral2Cmd = createRenderCmd(half, "bilateral2", m_scaledTexture, m_quad.get(), kBilateralVertexShader,
                                      kBilateralFragmentShader);
    m_smoothCmd = createRenderCmd(full, "smooth", m_outputTexture, m_quad.get(), vs, kSmoothFragmentShader);
    if (!m_scaleCmd || !m_skinCmd || !m_bilateral1Cmd || !m_bilateral2Cmd || !m_smoothCmd) {
        VQE_LOGE("OQTBeauty12OptimizeFilter: passes could not be made");
        releasePasses();
        return;
    }
    addSampler(m_skinCmd.get(), "inputImageTexture1", m_scaledTexture.get());
    addSampler(m_bilateral1Cmd.get(), "inputImageTexture1", m_scaledTexture.get());
    addSampler(m_bilateral1Cmd.get(), "inputImageTexture2", m_skinTexture.get());
    addUniform(m_bilateral1Cmd.get(), "texelWidthOffset", kBilateralStep / static_cast<float>(half.m_width));
    addUniform(m_bilateral1Cmd.get(), "texelHeightOffset", 0.f);
    addUniform(m_bilateral1Cmd.get(), "distanceNormalizationFactor", kDistanceNormalization);
    addSampler(m_bilateral2Cmd.get(), "inputImageTexture1", m_blurTexture.get());
    addSampler(m_bilateral2Cmd.get(), "inputImageTexture2", m_skinTexture.get());
    addUniform(m_bilateral2Cmd.get(), "texelWidthOffset", 0.f);
    addUniform(m_bilateral2Cmd.get(), "texelHeightOffset", kBilateralStep / static_cast<float>(half.m_height));
    addUniform(m_bilateral2Cmd.get(), "distanceNormalizationFactor", kDistanceNormalization);
    addSampler(m_smoothCmd.get(), "inputImageTexture2", m_scaledTexture.get());
    addSampler(m_smoothCmd.get(), "inputImageTexture3", m_skinTexture.get());
    addUniform(m_smoothCmd.get(), "smoothIntensity", m_smoothIntensity);
    addUniform(m_smoothCmd.get(), "brightenIntensity", 0.f);
}

void OQTBeauty12OptimizeFilter::releasePasses() {
    m_scaleCmd.reset();
    m_skinCmd.reset();
    m_bilateral1Cmd.reset();
    m_bilateral2Cmd.reset();
    m_smoothCmd.reset();
    m_scaledTexture.reset();
    m_skinTexture.reset();
    m_blurTexture.reset();
    m_outputTexture.reset();
    m_boundInput = nullptr;
}

void OQTBeauty12OptimizeFilter::refreshRenderParam(uint32_t oldWidth, uint32_t oldHeight) {
    // Half of the new frame, not the old half scaled by the change: scaling
    // drifts over repeated changes and gives nothing from an empty old size.
    VQE_LOGI("OQTBeauty12OptimizeFilter: frame %ux%u becomes %ux%u", oldWidth, oldHeight, m_viewport.m_width,
             m_viewport.m_height);
    m_halfViewport = VRC::Viewport(0, 0, m_viewport.m_width / 2, m_viewport.m_height / 2);
    releasePasses();
    createPasses();
}

void OQTBeauty12OptimizeFilter::bindInput() {
    if (m_boundInput == m_inputTexture.get()) return;
    addSampler(m_scaleCmd.get(), "inputImageTexture1", m_inputTexture.get());
    addSampler(m_smoothCmd.get(), "inputImageTexture1", m_inputTexture.get());
    // Without a look-up image the sampler still needs a texture; brighten is
    // 0 then, so it is never used.
    addSampler(m_smoothCmd.get(), "inputImageTexture4",
               m_lookupTexture ? m_lookupTexture.get() : m_inputTexture.get());
    m_boundInput = m_inputTexture.get();
}

void OQTBeauty12OptimizeFilter::passThrough() {
    // The node's own output receives a copy of the input.
    m_needBlend = true;
    blendTexture();
    m_needBlend = false;
}

bool OQTBeauty12OptimizeFilter::draw(VRC::CBundle&) {
    m_lastPassCount = 0;
    if (!m_renderEngine || !m_inputTexture) return false;
    // The size the passes were made for, also when they could not be made.
    if (m_viewport.m_width != m_passWidth || m_viewport.m_height != m_passHeight)
        refreshRenderParam(m_passWidth, m_passHeight);
    if (!m_smoothCmd) {
        passThrough();
        return false;
    }
    bindInput();
    addUniform(m_smoothCmd.get(), "smoothIntensity", m_smoothIntensity);
    addUniform(m_smoothCmd.get(), "brightenIntensity", m_lookupTexture ? m_brightenIntensity : 0.f);
    if (VRC::TextureTarget* target = getOutputTarget()) target->setTexture(m_outputTexture.get());
    if (m_smoothIntensity >= kMinSmooth) {
        for (VRC::RenderCommand* pass : {m_scaleCmd.get(), m_skinCmd.get(), m_bilateral1Cmd.get(),
                                         m_bilateral2Cmd.get()}) {
            m_renderEngine->pushCommand(pass, VRC::RenderCommandQueue::RT_OPAQUE);
            ++m_lastPassCount;
        }
    }
    m_renderEngine->pushCommand(m_smoothCmd.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    ++m_lastPassCount;
    m_renderEngine->render();
    return true;
}

}  // namespace VQE
