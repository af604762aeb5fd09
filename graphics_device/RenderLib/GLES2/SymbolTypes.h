#pragma once
// Uniform kinds of the GLES programs: GL type to SymbolType, and the helpers
// that compare property values with uniforms (base kind, vector width, bytes).

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

struct SymbolTypeInfo {
    SymbolType type = SymbolType::Unknown;
    int size = 0;  // bytes of one element
};

// The kind and element size of a GL uniform type; Unknown/0 for types this
// device does not upload.
SymbolTypeInfo SymbolTypeMap(GLenum glType);
// Vectors fold onto their scalar kind (bvec3 → bool, vec4 → float); other
// kinds stay as they are.
SymbolType baseSymbolType(SymbolType type);
// Components of a vector kind (2 to 4); 1 for everything else.
int symbolDimension(SymbolType type);
// Bytes of one element, -1 for kinds without a size here.
int symbolSize(SymbolType type);
// GL shader stage of a shader type; 0 for stages GLES2 lacks.
GLenum ShaderTypeMap(LTGShaderType type);

inline bool isSamplerSymbol(SymbolType type) {
    const int t = static_cast<int>(type);
    return t >= 100 && t < 150;
}

}  // namespace LustrinEngine
