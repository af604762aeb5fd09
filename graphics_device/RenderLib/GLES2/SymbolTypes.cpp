#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"

namespace LustrinEngine {

SymbolTypeInfo SymbolTypeMap(GLenum glType) {
    switch (glType) {
        case GL_FLOAT: return {SymbolType::Float, 4};
        case GL_FLOAT_VEC2: return {SymbolType::Float2, 8};
        case GL_FLOAT_VEC3: return {SymbolType::Float3, 12};
        case GL_FLOAT_VEC4: return {SymbolType::Float4, 16};
        case GL_INT: return {SymbolType::Int, 4};
        case GL_INT_VEC2: return {SymbolType::Int2, 8};
        case GL_INT_VEC3: return {SymbolType::Int3, 12};
        case GL_INT_VEC4: return {SymbolType::Int4, 16};
        case GL_BOOL: return {SymbolType::Bool, 4};
        case GL_BOOL_VEC2: return {SymbolType::Bool2, 8};
        case GL_BOOL_VEC3: return {SymbolType::Bool3, 12};
        case GL_BOOL_VEC4: return {SymbolType::Bool4, 16};
        case GL_FLOAT_MAT2: return {SymbolType::Float2x2, 16};
        case GL_FLOAT_MAT3: return {SymbolType::Float3x3, 36};
        case GL_FLOAT_MAT4: return {SymbolType::Float4x4, 64};
        case GL_SAMPLER_2D: return {SymbolType::Texture2D, 4};
        case GL_SAMPLER_CUBE: return {SymbolType::TextureCube, 4};
        default: return {};
    }
}

SymbolType baseSymbolType(SymbolType type) {
    const int t = static_cast<int>(type);
    if (t >= 10 && t <= 13) return SymbolType::Bool;
    if (t >= 14 && t <= 17) return SymbolType::Uint;
    if (t >= 18 && t <= 21) return SymbolType::Int;
    if (t >= 22 && t <= 25) return SymbolType::Float;
    return type;
}

int symbolDimension(SymbolType type) {
    const int t = static_cast<int>(type);
    if ((t >= 11 && t <= 13) || (t >= 15 && t <= 17) || (t >= 19 && t <= 21) || (t >= 23 && t <= 25))
        return (t - 10) % 4 + 1;
    return 1;
}

int symbolSize(SymbolType type) {
    const int t = static_cast<int>(type);
    if (t >= 10 && t <= 25) return 4 * ((t - 10) % 4 + 1);
    switch (type) {
        case SymbolType::Float2x2: return 16;
        case SymbolType::Float3x3: return 36;
        case SymbolType::Float4x4: return 64;
        case SymbolType::Texture2D:
        case SymbolType::TextureCube: return 4;
        case SymbolType::Unknown: return 0;
        default: return -1;
    }
}

GLenum ShaderTypeMap(LTGShaderType type) {
    switch (type) {
        case LTGShaderType::VERTEX: return GL_VERTEX_SHADER;
        case LTGShaderType::FRAGMENT: return GL_FRAGMENT_SHADER;
        default: return 0;
    }
}

}  // namespace LustrinEngine
