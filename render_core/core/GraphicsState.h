#pragma once
// Fixed-function state of a draw (blending, depth, culling, stencil), a plain
// value that render states carry and the device compares group by group.
#include "render_core/core/RenderEnums.h"

namespace VRC {

enum BlendType : int32_t {
    BT_TRANSPARENT_ALPHA = 0,
    BT_TRANSPARENT_COLOUR = 1,
    BT_MODULATE = 2,
    BT_ADDTIVE = 3,
    BT_REPLACE = 4,
};

enum StencilFace : int32_t { SF_FACE_FRONT = 0, SF_FACE_BACK = 1 };

// Which faces are drawn.
enum RenderFaceMode : int32_t { RFM_FRONT = 0, RFM_BACK = 1, RFM_FRONT_AND_BACK = 2 };

struct StencilFuncSeparate {
    StencilFace face = SF_FACE_FRONT;
    CompareFunction func = DF_NEVER;
    int ref = 0;
    unsigned mask = 255;
    bool operator!=(const StencilFuncSeparate& o) const {
        return face != o.face || func != o.func || ref != o.ref || mask != o.mask;
    }
    bool operator==(const StencilFuncSeparate& o) const { return !(*this != o); }
};

struct StencilOpSeparate {
    StencilFace face = SF_FACE_FRONT;
    StencilOperations sfail = SO_KEEP;
    StencilOperations dpfail = SO_KEEP;
    StencilOperations dppass = SO_KEEP;
    bool operator!=(const StencilOpSeparate& o) const {
        return face != o.face || sfail != o.sfail || dpfail != o.dpfail || dppass != o.dppass;
    }
    bool operator==(const StencilOpSeparate& o) const { return !(*this != o); }
};

class GraphicsState {
public:
    GraphicsState() = default;

    // Restores everything but the two blend equations and their separate flag.
    void reset();
    // Presets 0 to 4 set the colour factors; every call switches blending on.
    void setBlendType(BlendType type);
    void setBlendSeparate(BlendFactor src, BlendFactor dst, BlendFactor srcAlpha,
                          BlendFactor dstAlpha);

    bool sameBlend(const GraphicsState& o) const;
    bool sameDepth(const GraphicsState& o) const {
        return m_depthTest == o.m_depthTest && m_depthWrite == o.m_depthWrite &&
               m_depthFunc == o.m_depthFunc;
    }
    bool sameCull(const GraphicsState& o) const { return m_faceMode == o.m_faceMode; }
    bool sameStencil(const GraphicsState& o) const {
        return m_stencilTest == o.m_stencilTest && m_stencilWriteMask == o.m_stencilWriteMask &&
               !(m_stencilOp != o.m_stencilOp) && !(m_stencilFunc != o.m_stencilFunc);
    }

    bool m_blend = false;
    BlendFactor m_srcBlend = BF_ONE;
    BlendFactor m_dstBlend = BF_ZERO;
    bool m_separateAlpha = false;
    BlendFactor m_srcAlphaBlend = BF_ONE;
    BlendFactor m_dstAlphaBlend = BF_ZERO;
    BlendEquation m_blendEquation = BE_FUNC_ADD;
    BlendEquation m_alphaBlendEquation = BE_FUNC_ADD;
    bool m_separateEquation = false;
    bool m_depthTest = false;
    bool m_depthWrite = false;
    CompareFunction m_depthFunc = DF_LEQUAL;
    RenderFaceMode m_faceMode = RFM_FRONT_AND_BACK;
    bool m_stencilTest = false;
    unsigned m_stencilWriteMask = 255;
    StencilFuncSeparate m_stencilFunc;
    StencilOpSeparate m_stencilOp;
};

}  // namespace VRC
