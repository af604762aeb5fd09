#include "effect/Features/Beauty/filters/TolvaneLiveBeautyFilter.h"

#include "effect/Features/Beauty/filters/TolvaneShaders.h"
#include "render_core/core/Command.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {

const TolvaneShaders::Names kNames{"textureCoord", "texBlurShift", "texBlurWidthOffset", "texBlurHeightOffset"};

}  // namespace

// The mean (a horizontal box of the vertical box) and, in alpha, the mean
// over the channels of the squared, scaled distance of the input to it.
std::string TolvaneLiveBeautyFilter::varianceFragmentShader() {
    std::string s = TolvaneShaders::boxFragment(kNames, "blurImageTex");
    s = s.substr(0, s.find("void main()"));
    s += "uniform sampler2D srcImageTex;\n"
         "void main() {\n"
         "    vec3 mean = nineTapSum().rgb * 0.1111;\n"
         "    vec3 d = (texture2D(srcImageTex, textureCoord).rgb - mean) * 7.07;\n"
         "    d = min(d * d, vec3(1.0));\n"
         "    gl_FragColor = vec4(mean, (d.r + d.g + d.b) * 0.3333);\n"
         "}\n";
    return s;
}

// The centre's rgb kept, the alpha (variance) boxed.
std::string TolvaneLiveBeautyFilter::alphaBoxFragmentShader() {
    std::string s = TolvaneShaders::boxFragment(kNames, "varImageTex");
    s = s.substr(0, s.find("void main()"));
    s += "void main() {\n"
         "    gl_FragColor = vec4(texture2D(varImageTex, textureCoord).rgb, nineTapSum().a * 0.1111);\n"
         "}\n";
    return s;
}

TolvaneLiveBeautyFilter::TolvaneLiveBeautyFilter() : TolvaneBeautyFilterBase("TolvaneLiveBeautyFilter") {}

bool TolvaneLiveBeautyFilter::createPasses() {
    const VRC::Viewport small = m_smallViewport;
    const VRC::Viewport full(0, 0, m_viewport.m_width, m_viewport.m_height);
    const std::string blurVs = TolvaneShaders::blurVertex(kNames);
    m_small.resize(2);
    VRC::SharePtr<VRC::Texture>& a = m_small[0];
    VRC::SharePtr<VRC::Texture>& b = m_small[1];
    const float across = 1.5f / static_cast<float>(small.m_width);
    const float down = 1.5f / static_cast<float>(small.m_height);
    struct Pass {
        const char* name;
        VRC::SharePtr<VRC::Texture>* target;
        std::string fs;
        bool vertical;
    };
    const Pass passes[4] = {{"box1_live", &a, TolvaneShaders::boxFragment(kNames, "srcImageTex"), true},
                            {"var_live", &b, varianceFragmentShader(), false},
                            {"box2_live", &a, alphaBoxFragmentShader(), true},
                            {"box3_live", &b, alphaBoxFragmentShader(), false}};
    for (const Pass& p : passes) {
        VRC::SharePtr<VRC::RenderCommand> cmd = createRenderCmd(small, p.name, *p.target, m_quad.get(), blurVs, p.fs);
        if (!cmd) return false;
        addUniform(cmd.get(), "texBlurWidthOffset", p.vertical ? 0.f : across);
        addUniform(cmd.get(), "texBlurHeightOffset", p.vertical ? down : 0.f);
        m_passes.push_back(cmd);
    }
    addSampler(m_passes[1].get(), "blurImageTex", a.get());
    addSampler(m_passes[2].get(), "varImageTex", b.get());
    addSampler(m_passes[3].get(), "varImageTex", a.get());
    VRC::SharePtr<VRC::RenderCommand> epm =
        createRenderCmd(full, "epm_live", m_outputTexture, m_quad.get(), TolvaneShaders::finalVertex("textureCoord"),
                        TolvaneShaders::finalFragment(true));
    if (!epm) return false;
    addSampler(epm.get(), "blurImageTex", b.get());
    addUniform(epm.get(), "texEpmWidthOffset", 1.f / static_cast<float>(full.m_width));
    addUniform(epm.get(), "texEpmHeightOffset", 1.f / static_cast<float>(full.m_height));
    bindFinalPass(epm.get());
    m_passes.push_back(epm);
    return true;
}

void TolvaneLiveBeautyFilter::bindInput(VRC::Texture* input) {
    addSampler(m_passes[0].get(), "srcImageTex", input);
    addSampler(m_passes[1].get(), "srcImageTex", input);
    addSampler(m_passes[4].get(), "srcImageTex", input);
}

}  // namespace VQE
