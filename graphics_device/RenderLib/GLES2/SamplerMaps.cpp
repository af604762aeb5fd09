#include "graphics_device/RenderLib/GLES2/SamplerMaps.h"

namespace LustrinEngine::GL {

GLenum WrapModeMap(LTGWrapMode mode) {
    switch (mode) {
        case LTGWrapMode::REPEAT: return GL_REPEAT;
        case LTGWrapMode::Mirror: return GL_MIRRORED_REPEAT;
        default: return GL_CLAMP_TO_EDGE;
    }
}

GLenum MagFilterMap(LTGFilterMode mode) { return mode == LTGFilterMode::LINEAR ? GL_LINEAR : GL_NEAREST; }

GLenum MinFilterMap(LTGFilterMode mode, LTGFilterMipmapMode mip) {
    const bool linear = mode == LTGFilterMode::LINEAR;
    switch (mip) {
        case LTGFilterMipmapMode::NEAREST: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case LTGFilterMipmapMode::LINEAR: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

LTGWrapMode WrapModeFromGL(GLint value) {
    switch (value) {
        case GL_REPEAT: return LTGWrapMode::REPEAT;
        case GL_MIRRORED_REPEAT: return LTGWrapMode::Mirror;
        default: return LTGWrapMode::CLAMP;
    }
}

LTGFilterMode FilterModeFromGL(GLint value) {
    switch (value) {
        case GL_NEAREST:
        case GL_NEAREST_MIPMAP_NEAREST:
        case GL_NEAREST_MIPMAP_LINEAR: return LTGFilterMode::NEAREST;
        case GL_LINEAR:
        case GL_LINEAR_MIPMAP_NEAREST:
        case GL_LINEAR_MIPMAP_LINEAR: return LTGFilterMode::LINEAR;
        default: return static_cast<LTGFilterMode>(-1);
    }
}

LTGFilterMipmapMode MipmapModeFromGL(GLint value) {
    switch (value) {
        case GL_NEAREST_MIPMAP_NEAREST:
        case GL_LINEAR_MIPMAP_NEAREST: return LTGFilterMipmapMode::NEAREST;
        case GL_NEAREST_MIPMAP_LINEAR:
        case GL_LINEAR_MIPMAP_LINEAR: return LTGFilterMipmapMode::LINEAR;
        default: return LTGFilterMipmapMode::NONE;
    }
}

}  // namespace LustrinEngine::GL
