#include "render_core/core/GraphicsState.h"

namespace VRC {

void GraphicsState::reset() {
    m_blend = false;
    m_srcBlend = BF_ONE;
    m_dstBlend = BF_ZERO;
    m_separateAlpha = false;
    m_srcAlphaBlend = BF_ONE;
    m_dstAlphaBlend = BF_ZERO;
    m_depthTest = false;
    m_depthWrite = false;
    m_depthFunc = DF_LEQUAL;
    m_faceMode = RFM_FRONT_AND_BACK;
    m_stencilTest = false;
    m_stencilWriteMask = 255;
    m_stencilFunc = StencilFuncSeparate();
    m_stencilOp = StencilOpSeparate();
}

void GraphicsState::setBlendType(BlendType type) {
    switch (type) {
        case BT_TRANSPARENT_ALPHA: m_srcBlend = BF_SRC_ALPHA, m_dstBlend = BF_ONE_MINUS_SRC_ALPHA; break;
        case BT_TRANSPARENT_COLOUR: m_srcBlend = BF_SRC_COLOR, m_dstBlend = BF_ONE_MINUS_SRC_COLOR; break;
        case BT_MODULATE: m_srcBlend = BF_DST_COLOR, m_dstBlend = BF_ZERO; break;
        case BT_ADDTIVE: m_srcBlend = BF_ONE, m_dstBlend = BF_ONE; break;
        case BT_REPLACE: m_srcBlend = BF_ONE, m_dstBlend = BF_ZERO; break;
        default: break;
    }
    m_blend = true;
}

void GraphicsState::setBlendSeparate(BlendFactor src, BlendFactor dst, BlendFactor srcAlpha,
                                     BlendFactor dstAlpha) {
    m_srcBlend = src;
    m_dstBlend = dst;
    m_srcAlphaBlend = srcAlpha;
    m_dstAlphaBlend = dstAlpha;
    m_blend = true;
    m_separateAlpha = true;
}

bool GraphicsState::sameBlend(const GraphicsState& o) const {
    // Every field that reaches GL takes part, so a change of only the alpha
    // factors or equations is not lost.
    return m_blend == o.m_blend && m_srcBlend == o.m_srcBlend && m_dstBlend == o.m_dstBlend &&
           m_separateAlpha == o.m_separateAlpha && m_srcAlphaBlend == o.m_srcAlphaBlend &&
           m_dstAlphaBlend == o.m_dstAlphaBlend && m_blendEquation == o.m_blendEquation &&
           m_alphaBlendEquation == o.m_alphaBlendEquation &&
           m_separateEquation == o.m_separateEquation;
}

}  // namespace VRC
