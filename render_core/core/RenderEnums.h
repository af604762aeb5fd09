#pragma once
// The render core's own codes for formats, states and data types.  They are
// plain 32-bit integers: stored in render states, material files and scripts,
// and turned into OpenGL ES constants by VRC::GLFormat / VRC::GLFormat30.

#include <cstdint>

namespace VRC {

// Pixel formats of textures and render buffers.  12 to 25 are compressed.
enum PixelFormat : int32_t {
    PF_UNKNOWN = 0,
    PF_RGBA_HALF_FLOAT = 1,
    PF_RGBA_FLOAT = 2,
    PF_RGBA8 = 3,
    PF_RGB8 = 4,
    PF_BGRA8 = 5,
    PF_A8 = 7,
    PF_L8 = 8,
    PF_LA8 = 9,
    PF_RGBA4 = 10,
    PF_PVRTC_RGB_4BPP = 12,
    PF_PVRTC_RGBA_4BPP = 13,
    PF_PVRTC_RGB_2BPP = 14,
    PF_PVRTC_RGBA_2BPP = 15,
    PF_ETC2_RGB8 = 17,
    PF_ETC2_RGBA8 = 18,
    PF_ETC2_RGB8_A1 = 19,
    PF_COMPRESSED_FIRST = 12,
    PF_COMPRESSED_LAST = 25,
};

enum TextureType : int32_t {
    TT_UNKNOWN = 0,
    TT_2D = 2,
    TT_3D = 3,
    TT_CUBE = 4,
    TEXTURE_TYPE_2D = TT_2D,
    TEXTURE_TYPE_3D = TT_3D,
    TEXTURE_TYPE_CUBE = TT_CUBE,
};

enum BlendFactor : int32_t {
    BF_ZERO = 0,
    BF_ONE = 1,
    BF_SRC_COLOR = 2,
    BF_ONE_MINUS_SRC_COLOR = 3,
    BF_DST_COLOR = 4,
    BF_ONE_MINUS_DST_COLOR = 5,
    BF_SRC_ALPHA = 6,
    BF_ONE_MINUS_SRC_ALPHA = 7,
    BF_DST_ALPHA = 8,
    BF_ONE_MINUS_DST_ALPHA = 9,
};

enum BlendEquation : int32_t {
    BE_FUNC_ADD = 0,
    BE_FUNC_SUBTRACT = 1,
    BE_FUNC_REVERSE_SUBTRACT = 2,
    BE_MIN = 3,
    BE_MAX = 4,
};

enum CompareFunction : int32_t {
    DF_NEVER = 0,
    DF_LESS = 1,
    DF_EQUAL = 2,
    DF_LEQUAL = 3,
    DF_GREATER = 4,
    DF_NOTEQUAL = 5,
    DF_GEQUAL = 6,
    DF_ALWAYS = 7,
};

enum StencilOperations : int32_t {
    SO_KEEP = 0,
    SO_ZERO = 1,
    SO_INCR = 2,
    SO_DECR = 3,
    SO_INVERT = 4,
    SO_REPLACE = 5,
    SO_INCR_WRAP = 6,
    SO_DECR_WRAP = 7,
};

enum FilterMode : int32_t {
    FM_NEAREST = 1,
    FM_LINEAR = 2,
    FM_NEAREST_MIPMAP_NEAREST = 3,
    FM_NEAREST_MIPMAP_LINEAR = 4,
    FM_LINEAR_MIPMAP_NEAREST = 5,
    FM_LINEAR_MIPMAP_LINEAR = 6,
    FM_MAX_ANISOTROPIC_FILTER = 7,
    FM_DISABLE_ANISOTROPIC_FILTER = 8,
};

enum WrapMode : int32_t {
    WM_CLAMP = 1,
    WM_REPEAT = 2,
    WM_MIRROR = 3,
};

// Depth render-buffer formats; 4 (and 5) give a combined depth-stencil buffer.
enum DepthFormat : int32_t {
    DEPTH_NONE = 0,
    DEPTH_16 = 1,
    DEPTH_24 = 2,
    DEPTH_32 = 3,
    DEPTH_24_STENCIL_8 = 4,
};

enum StencilFormat : int32_t {
    STENCIL_NONE = 0,
    STENCIL_8 = 4,
};

// Type code of uniforms, data buffers, vertex attributes and index arrays.
enum DataType : int32_t {
    DT_NONE = 0,
    DT_UBYTE = 1,
    DT_BYTE = 2,
    DT_USHORT = 3,
    DT_SHORT = 4,
    DT_USHORTV = 5,
    DT_UINT = 6,
    DT_INT = 7,
    DT_INTV = 8,
    DT_UINTV = 9,
    DT_FLOAT = 10,
    DT_FLOAT2 = 11,
    DT_FLOAT3 = 12,
    DT_FLOAT4 = 13,
    DT_FLOATV = 14,
    DT_FLOAT2V = 15,
    DT_FLOAT3V = 16,
    DT_FLOAT4V = 17,
    DT_FLOATNV = 18,
    DT_HALF_FLOAT = 19,
    DT_MAT3 = 20,
    DT_MAT4 = 21,
    DT_MAT3V = 22,
    DT_MAT4V = 23,
    DT_TEXTURE = 24,
};

// Primitive mode, in GL order.
enum BeginMode : int32_t {
    BM_POINTS = 0,
    BM_LINES = 1,
    BM_LINE_LOOP = 2,
    BM_LINE_STRIP = 3,
    BM_TRIANGLES = 4,
    BM_TRIANGLE_STRIP = 5,
    BM_TRIANGLE_FAN = 6,
};

// Buffer usage hints: 2 and 6 are dynamic, 14 stream, everything else static.
enum BufferUsage : int32_t {
    BU_STATIC = 1,
    BU_DYNAMIC = 2,
    BU_DYNAMIC_WRITE_ONLY = 6,
    BU_STREAM = 14,
};

}  // namespace VRC
