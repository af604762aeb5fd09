#pragma once
// Rows shared by the GLES 2 and GLES 3 format tables (internal to the back ends).

#include <GLES3/gl3.h>

#include "render_core/core/RenderEnums.h"

namespace VRC::glformat {

inline unsigned int blendFactor(int f) {
    switch (f) {
        case BF_ONE: return GL_ONE;
        case BF_SRC_COLOR: return GL_SRC_COLOR;
        case BF_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BF_DST_COLOR: return GL_DST_COLOR;
        case BF_ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
        case BF_SRC_ALPHA: return GL_SRC_ALPHA;
        case BF_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BF_DST_ALPHA: return GL_DST_ALPHA;
        case BF_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
        default: return GL_ZERO;
    }
}

inline unsigned int blendEquation(int e) {
    switch (e) {
        case BE_FUNC_SUBTRACT: return GL_FUNC_SUBTRACT;
        case BE_FUNC_REVERSE_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case BE_MIN: return 0x8007;  // GL_MIN
        case BE_MAX: return 0x8008;  // GL_MAX
        default: return GL_FUNC_ADD;
    }
}

inline unsigned int compareFunc(int f) {
    return (f >= DF_NEVER && f <= DF_ALWAYS) ? GL_NEVER + static_cast<unsigned int>(f) : 0u;
}

inline unsigned int bufferMask(unsigned int mask) {
    unsigned int out = 0;
    if (mask & 1u) out |= GL_COLOR_BUFFER_BIT;
    if (mask & 2u) out |= GL_DEPTH_BUFFER_BIT;
    if (mask & 4u) out |= GL_STENCIL_BUFFER_BIT;
    return out;
}

inline unsigned int textureTarget(int t) {
    switch (t) {
        case TT_2D: return GL_TEXTURE_2D;
        case TT_CUBE: return GL_TEXTURE_CUBE_MAP;
        default: return 0;
    }
}

inline unsigned int wrapMode(int m) {
    switch (m) {
        case WM_CLAMP: return GL_CLAMP_TO_EDGE;
        case WM_REPEAT: return GL_REPEAT;
        case WM_MIRROR: return GL_MIRRORED_REPEAT;
        default: return 0;
    }
}

inline unsigned int filterMode(int m) {
    switch (m) {
        case FM_NEAREST: return GL_NEAREST;
        case FM_LINEAR: return GL_LINEAR;
        case FM_NEAREST_MIPMAP_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
        case FM_NEAREST_MIPMAP_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
        case FM_LINEAR_MIPMAP_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
        case FM_LINEAR_MIPMAP_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
        default: return 0;
    }
}

// Data types 1 to 10 that both versions map alike.
inline unsigned int dataType(int t) {
    switch (t) {
        case DT_UBYTE: return GL_UNSIGNED_BYTE;
        case DT_BYTE: return GL_BYTE;
        case DT_USHORT: return GL_UNSIGNED_SHORT;
        case DT_SHORT: return GL_SHORT;
        case DT_UINT: return GL_UNSIGNED_INT;
        case DT_INT: return GL_INT;
        case DT_FLOAT: return GL_FLOAT;
        default: return 0;
    }
}

inline unsigned int beginMode(int m) {
    return (m >= BM_LINES && m <= BM_TRIANGLE_FAN) ? static_cast<unsigned int>(m) : 0u;
}

inline unsigned int stencilFormat(int f) { return f == STENCIL_8 ? GL_STENCIL_INDEX8 : 0u; }

inline unsigned int stencilOperation(int op) {
    switch (op) {
        case SO_ZERO: return GL_ZERO;
        case SO_INCR: return GL_INCR;
        case SO_DECR: return GL_DECR;
        case SO_INVERT: return GL_INVERT;
        case SO_REPLACE: return GL_REPLACE;
        case SO_INCR_WRAP: return GL_INCR_WRAP;
        case SO_DECR_WRAP: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

inline unsigned int usage(int u) {
    switch (u) {
        case BU_DYNAMIC:
        case BU_DYNAMIC_WRITE_ONLY: return GL_DYNAMIC_DRAW;
        case BU_STREAM: return GL_STREAM_DRAW;
        default: return GL_STATIC_DRAW;
    }
}

}  // namespace VRC::glformat
