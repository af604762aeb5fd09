#include "effect/Features/Beauty/filters/TolvanBeautyFilter.h"

#include "effect/Features/Beauty/filters/TolvaneShaders.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "render_core/core/Command.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const TolvaneShaders::Names kNames{"textureCoordinate", "textureShift_", "texelWidthOffset", "texelHeightOffset"};

// The squared, scaled distance of the input to its mean per channel.
const char* const kVarianceFragment = R"(precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform sampler2D inputImageTexture2;
void main() {
    vec3 d = (texture2D(inputImageTexture1, textureCoordinate).rgb -
              texture2D(inputImageTexture2, textureCoordinate).rgb) * 7.07;
    gl_FragColor = vec4(min(d * d, vec3(1.0)), 1.0);
}
)";

}  // namespace

TolvanBeautyFilter::TolvanBeautyFilter() : TolvaneBeautyFilterBase("TolvanBeautyFilter") {}

bool TolvanBeautyFilter::createPasses() {
    const VRC::Viewport small = m_smallViewport;
    const VRC::Viewport full(0, 0, m_viewport.m_width, m_viewport.m_height);
    const std::string blurVs = TolvaneShaders::blurVertex(kNames);
    const std::string boxFs = TolvaneShaders::boxFragment(kNames, "inputImageTexture1");
    m_small.resize(3);
    VRC::SharePtr<VRC::Texture>& a = m_small[0];
    VRC::SharePtr<VRC::Texture>& b = m_small[1];
    VRC::SharePtr<VRC::Texture>& v = m_small[2];
    const float across = 1.5f / static_cast<float>(small.m_width);
    const float down = 1.5f / static_cast<float>(small.m_height);
    auto box = [&](const char* name, VRC::SharePtr<VRC::Texture>& target, VRC::Texture* source, bool vertical) {
        VRC::SharePtr<VRC::RenderCommand> cmd = createRenderCmd(small, name, target, m_quad.get(), blurVs, boxFs);
        if (!cmd) return false;
        addUniform(cmd.get(), "texelWidthOffset", vertical ? 0.f : across);
        addUniform(cmd.get(), "texelHeightOffset", vertical ? down : 0.f);
        if (source) addSampler(cmd.get(), "inputImageTexture1", source);
        m_passes.push_back(cmd);
        return true;
    };
    if (!box("box1", a, nullptr, true) || !box("box2", b, a.get(), false)) return false;
    VRC::SharePtr<VRC::RenderCommand> var =
        createRenderCmd(small, "var", v, m_quad.get(), kPassThroughVertexShader, kVarianceFragment);
    if (!var) return false;
    addSampler(var.get(), "inputImageTexture2", b.get());
    m_passes.push_back(var);
    if (!box("box3", a, v.get(), true) || !box("box4", v, a.get(), false)) return false;
    VRC::SharePtr<VRC::RenderCommand> epm = createRenderCmd(full, "epm", m_outputTexture, m_quad.get(),
                                                            kPassThroughVertexShader, TolvaneShaders::finalFragment(false));
    if (!epm) return false;
    addSampler(epm.get(), "inputImageTexture2", b.get());
    addSampler(epm.get(), "inputImageTexture3", v.get());
    addUniform(epm.get(), "widthOffset", 1.f / static_cast<float>(full.m_width));
    addUniform(epm.get(), "heightOffset", 1.f / static_cast<float>(full.m_height));
    bindFinalPass(epm.get());
    m_passes.push_back(epm);
    return true;
}

void TolvanBeautyFilter::bindInput(VRC::Texture* input) {
    addSampler(m_passes[0].get(), "inputImageTexture1", input);
    addSampler(m_passes[2].get(), "inputImageTexture1", input);
    addSampler(m_passes[5].get(), "inputImageTexture1", input);
}

}  // namespace VQE
