#pragma once
// Enumeration names of material descriptions ("WM_CLAMP", "BF_ONE", ...) to
// render-core and engine values.  Names compare exactly; any other text gives
// the function's default.

#include <string>

#include "render_core/core/GraphicsState.h"
#include "render_core/core/RenderEnums.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

class MaterialParseHelper {
public:
    static VRC::WrapMode toWrapMode(const std::string& name);                 // default clamp
    static VRC::FilterMode toFilterMode(const std::string& name);             // default linear
    static VRC::CompareFunction toCompareFunc(const std::string& name);       // default never
    static VRC::RenderFaceMode toRenderFaceMode(const std::string& name);     // default 1
    static VRC::BlendFactor toBlendFactor(const std::string& name);           // default zero
    static VRC::BlendEquation toBlendEquation(const std::string& name);       // default add
    static VRC::BlendType toBlendType(const std::string& name);               // default 0
    static VRC::StencilFace toStencilFace(const std::string& name);           // default front
    static VRC::StencilOperations toStencilOperation(const std::string& name);  // default keep
    static BindingType toAutoLinkType(const std::string& name);               // default 0
};

}  // namespace QuorEngine
