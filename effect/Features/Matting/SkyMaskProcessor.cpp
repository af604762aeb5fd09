#include "effect/Features/Matting/SkyMaskProcessor.h"

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

// Horizontal seven-tap means (weights 1/7) of the guide I (grey of the
// camera frame), the mask p (its alpha), I·p and I·I.
const char* const kPass0 = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D maskTexture;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
void main() {
    vec2 step = vec2(texelWidthOffset, texelHeightOffset);
    vec4 sum = vec4(0.0);
    for (int k = -3; k <= 3; ++k) {
        vec2 c = textureCoordinate + float(k) * step;
        float I = dot(texture2D(inputImageTexture, c).rgb, vec3(0.299, 0.587, 0.114));
        float p = texture2D(maskTexture, c).a;
        sum += vec4(I, p, I * p, I * I);
    }
    gl_FragColor = sum / 7.0;
}
)";

// Vertical means of those, the per-window model a·I + b of the mask, applied
// to the pixel's own grey and sharpened by a logistic curve.
const char* const kPass1 = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D originImageTexture;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
void main() {
    vec2 step = vec2(texelWidthOffset, texelHeightOffset);
    vec4 mean = vec4(0.0);
    for (int k = -3; k <= 3; ++k) mean += texture2D(inputImageTexture, textureCoordinate + float(k) * step);
    mean /= 7.0;
    float a = (mean.z - mean.x * mean.y) / (mean.w - mean.x * mean.x + 0.01);
    float b = mean.y - a * mean.x;
    float I0 = dot(texture2D(originImageTexture, textureCoordinate).rgb, vec3(0.299, 0.587, 0.114));
    float l = 1.0 / (1.0 + exp(-8.0 * (a * I0 + b - 0.5)));
    gl_FragColor = vec4(l);
}
)";

}  // namespace

SkyMaskProcessor::SkyMaskProcessor() = default;
SkyMaskProcessor::~SkyMaskProcessor() = default;

const char* SkyMaskProcessor::horizontalShader() { return kPass0; }
const char* SkyMaskProcessor::verticalShader() { return kPass1; }

VRC::RenderCommand* SkyMaskProcessor::createRenderCmd(const VRC::Viewport& viewport, const std::string& name,
                                                      VRC::SharePtr<VRC::Texture>& target,
                                                      VRC::VertexIndexSource* source, const std::string& vertexShader,
                                                      const std::string& fragmentShader) {
    return VQEImageProcessFilterV2::makePassCommand(m_engine, viewport, name, target, source, vertexShader,
                                                    fragmentShader, false);
}

void SkyMaskProcessor::addSampler(VRC::RenderCommand* command, const std::string& name, VRC::Texture* texture) {
    VQEImageProcessFilterV2::addSampler(command, name, texture);
}

void SkyMaskProcessor::setOffsets(int maskWidth, int maskHeight) {
    VQEImageProcessFilterV2::addUniform(m_pass0.get(), "texelWidthOffset", 1.f / static_cast<float>(maskWidth));
    VQEImageProcessFilterV2::addUniform(m_pass0.get(), "texelHeightOffset", 0.f);
    VQEImageProcessFilterV2::addUniform(m_pass1.get(), "texelWidthOffset", 0.f);
    VQEImageProcessFilterV2::addUniform(m_pass1.get(), "texelHeightOffset", 1.f / static_cast<float>(maskHeight));
}

VRC::Texture* SkyMaskProcessor::handle2(VRC::Texture* mask, VRC::Texture* camera, int maskWidth, int maskHeight) {
    if (!m_engine || !mask || maskWidth <= 0 || maskHeight <= 0) return nullptr;
    if (!m_built) {
        VRC::TextureManager* textures = m_engine->getTextureManager();
        const unsigned w = m_viewport.m_width, h = m_viewport.m_height;
        m_blurTexture1 = textures->createTexture("SkyMaskProcessorBlurTexture1", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
        m_blurTexture3 = textures->createTexture("SkyMaskProcessorBlurTexture3", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8,
                                                 nullptr, false);
        m_quad = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
            VQEImageProcessFilter::vertexList(), VQEImageProcessFilter::indexList(), VQEImageProcessFilter::uvList(),
            {}, {});
        if (!m_blurTexture1 || !m_blurTexture3 || !m_quad) return nullptr;
        m_pass0 = createRenderCmd(m_viewport, "skyseg0", m_blurTexture1, m_quad.get(), kPassThroughVertexShader, kPass0);
        m_pass1 = createRenderCmd(m_viewport, "skyseg1", m_blurTexture3, m_quad.get(), kPassThroughVertexShader, kPass1);
        if (!m_pass0 || !m_pass1) return nullptr;
        addSampler(m_pass1.get(), "inputImageTexture", m_blurTexture1.get());
        m_built = true;
    }
    // The steps follow the mask, which may change size between frames.
    setOffsets(maskWidth, maskHeight);
    addSampler(m_pass0.get(), "inputImageTexture", camera);
    addSampler(m_pass0.get(), "maskTexture", mask);
    addSampler(m_pass1.get(), "originImageTexture", camera);
    m_engine->pushCommand(m_pass0.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->pushCommand(m_pass1.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_engine->render();
    return m_blurTexture3.get();
}

}  // namespace VQE
