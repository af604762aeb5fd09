#include "effect/Features/Matting/MattingFilter.h"

#include "effect/Features/Matting/MattingUtil.h"
#include "effect/Features/Matting/parser/MattingParser.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Vec4.h"
#include "render_core/util/TimeUtil.h"

namespace VQE {

namespace {

// The person colour comes from the source (flipped when it was drawn
// upside down); its alpha is a soft version of the mask, and much weaker on
// a translucent background so a cut-out over transparency keeps only a hint
// of the person's edge.  Inside the edge band the border colour replaces it,
// a gradient between the two colours that scrolls upwards with the factor.
const char* const kFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D mattingAlphaTexture;
uniform sampler2D backgroundTexture;
uniform float influencefactor;
uniform vec4 mattingBorderColor1;
uniform vec4 mattingBorderColor2;
uniform int borderType;
uniform int FlipY;
void main() {
    vec2 v = textureCoordinate;
    vec4 person = FlipY == 0 ? texture2D(inputImageTexture, vec2(v.x, 1.0 - v.y)) : texture2D(inputImageTexture, v);
    float bgAlpha = texture2D(backgroundTexture, v).a;
    float m = texture2D(mattingAlphaTexture, v).a;
    vec4 border = mix(mattingBorderColor1, mattingBorderColor2, fract((1.0 - v.y) + influencefactor));
    if (borderType > 0 && m > 0.15 && m < 0.85) {
        gl_FragColor = border;
        return;
    }
    float alpha = smoothstep(0.0, 1.0, m) * m;
    if (bgAlpha < 1.0 && m < 0.65) alpha = bgAlpha * m * 0.2;
    gl_FragColor = vec4(person.rgb, alpha);
}
)";

VRC::Vec4 toVec4(const VRC::Color& c) { return VRC::Vec4(c.r, c.g, c.b, c.a); }

}  // namespace

MattingFilter::MattingFilter() : MattingBaseFilter(TYPE_NAME, true) {}

const char* MattingFilter::fragmentShader() { return kFragmentShader; }

void MattingFilter::initialize() {
    if (m_initialized) return;
    VQEImageProcessFilter::initialize(kDefaultVertexShader, kFragmentShader);
    if (!m_initialized) return;
    bool added = false;
    updateSampler("backgroundTexture", m_inputTexture.get(), added);
    setFloat(0.f, "influencefactor");
    setFloatVec4(VRC::Vec4(0.f, 0.f, 0.f, 0.f), "mattingBorderColor1");
    setFloatVec4(VRC::Vec4(0.f, 0.f, 0.f, 0.f), "mattingBorderColor2");
    setInteger(0, "borderType");
    setInteger(1, "FlipY");
    if (m_needBlend) {
        // The person is blended over the copied frame, which keeps its own alpha.
        m_renderState->m_graphicsState.setBlendSeparate(VRC::BF_SRC_ALPHA, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ZERO,
                                                        VRC::BF_ONE);
    } else {
        m_renderState->m_graphicsState.m_blend = false;
    }
}

bool MattingFilter::handleMatting(vqe_filter_matting_st* record, VRC::CBundle& bundle) {
    if (!record || !record->border) return false;
    const int64_t now = m_fixedTime >= 0 ? m_fixedTime : static_cast<int64_t>(VRC::TimeUtil::getCurTime());
    setFloat(MattingUtil::getFactor(record, now), "influencefactor");
    setInteger(record->border->type, "borderType");
    const auto colors = MattingUtil::getColorRange(record);
    setFloatVec4(toVec4(colors.first), "mattingBorderColor1");
    setFloatVec4(toVec4(colors.second), "mattingBorderColor2");
    if (!uploadMask(bundle)) return false;
    bindSourceTexture(record);
    return true;
}

bool MattingFilter::draw(VRC::CBundle& bundle) {
    if (!validDraw()) return false;
    setInteger(1, "FlipY");
    // The main input may be a different texture each frame.
    bool added = true;
    updateSampler("backgroundTexture", m_inputTexture.get(), added);
    if (!handleMatting(mattingRecord(), bundle)) return false;
    ensureVertexSource();
    sendRenderCommand();
    return true;
}

}  // namespace VQE
