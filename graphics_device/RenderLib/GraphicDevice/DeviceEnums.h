#pragma once
// Enumerations that cross the graphics device interface.  The numbers are part
// of the interface (packages, shaders and back ends store them), and so are the
// names, spelled as the scene engine's reflection spells them.

#include <cstdint>

namespace LustrinEngine {

enum class RendererType : int {
    Null = 0,
    Metal = 6,
    GLES2 = 7,
    GLES30 = 8,
    // Asked for by the scene engine; no device reports them.
    GLES31 = 9,
    GLES32 = 10,
};

// Accepted by the creation overloads and not used.
enum class ShareMode : int {
    None = 0,
    Shared = 1,
};

enum class ImageType : int {
    RenderBuffer = 0,             // storage without sampling
    RenderBufferMultisample = 1,
    Texture1D = 2,
    Texture2D = 3,
    Texture3D = 4,
    TextureCube = 5,
    TextureBuffer = 6,
    Texture2DMultisample = 7,
    Texture1DArray = 8,
    Texture2DArray = 9,
    TextureCubeArray = 10,
    External = 12,                // a texture of another API wrapped by the device
    RenderBufferAlias = 14,       // the GL back ends treat it as a render buffer
    None = 15,                    // no texture kind: sampler-only records, the null texture
};

enum class LTGFilterMode : int { NEAREST = 0, LINEAR = 1 };
enum class LTGFilterMipmapMode : int { NONE = 0, NEAREST = 1, LINEAR = 2 };
// 2 clamps to transparent black (the GL back ends clamp to edge instead).
enum class LTGWrapMode : int { REPEAT = 0, CLAMP = 1, CLAMP_TO_ZERO = 2, Mirror = 3 };

enum class LTGMSAAMode : int {
    NONE = 0,
    _4X = 1,
    MSAA_4X = 1,
    _16X = 2,
    MSAA_16X = 2,
};

enum class LTGShaderType : int { VERTEX = 1, FRAGMENT = 2, COMPUTE = 3 };

enum class LTGDataType : int {
    Invalid = 0,
    U8norm = 1,
    S8norm = 2,
    U8 = 3,
    S8 = 4,
    U16norm = 5,
    S16norm = 6,
    U16 = 7,
    S16 = 8,
    U32 = 9,
    S32 = 10,
    F16 = 11,
    F32 = 12,
};

enum class LTGPrimitive : int {
    POINTS = 0,
    LINES = 1,
    LINE_LOOP = 2,
    LINE_STRIP = 3,
    TRIANGLES = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
    UNKOWN = 7,  // draws nothing
};

enum class LTGPolygonMode : int32_t { FILL = 0, LINE = 1, POINT = 2 };
enum class LTGFrontFace : int32_t { COUNTER_CLOCKWISE = 0, CLOCKWISE = 1 };
enum class LTGCullFace : int32_t { NONE = 0, FRONT = 1, BACK = 2, FRONT_AND_BACK = 3 };
enum class LTGCompareOp : int32_t {
    NEVER = 0,
    LESS = 1,
    EQUAL = 2,
    LESS_OR_EQUAL = 3,
    GREATER = 4,
    NOT_EQUAL = 5,
    GREATER_OR_EQUAL = 6,
    ALWAYS = 7,
};
enum class LTGStencilOp : int32_t {
    KEEP = 0,
    ZERO = 1,
    REPLACE = 2,
    INCREMENT_AND_CLAMP = 3,
    DECREMENT_AND_CLAMP = 4,
    INVERT = 5,
    INCREMENT_AND_WRAP = 6,
    DECREMENT_AND_WRAP = 7,
};
enum class LTGBlendOp : int32_t { ADD = 0, SUB = 1, REVSUB = 2, MIN = 3, MAX = 4 };
enum class LTGBlendFactor : int32_t {
    ZERO = 0,
    ONE = 1,
    SRC_COLOR = 2,
    ONE_MINUS_SRC_COLOR = 3,
    DST_COLOR = 4,
    ONE_MINUS_DST_COLOR = 5,
    SRC_ALPHA = 6,
    ONE_MINUS_SRC_ALPHA = 7,
    DST_ALPHA = 8,
    ONE_MINUS_DST_ALPHA = 9,
    CONSTANT_COLOR = 10,
    ONE_MINUS_CONSTANT_COLOR = 11,
    CONSTANT_ALPHA = 12,
    ONE_MINUS_CONSTANT_ALPHA = 13,
};
// Bits of a colour write mask.
enum class LTGColorMask : int32_t { R = 1, G = 2, B = 4, A = 8 };

enum class LTGVertexAttribType : int {
    POSITION = 0,
    NORMAL = 1,
    TANGENT = 2,
    COLOR = 3,
    INDICES = 4,
    WEIGHT = 5,
    TEXCOORD0 = 6,
    TEXCOORD1 = 7,
    TEXCOORD2 = 8,
    TEXCOORD3 = 9,
    TEXCOORD4 = 10,
    TEXCOORD5 = 11,
    TEXCOORD6 = 12,
    TEXCOORD7 = 13,
    TEXCOORD3D0 = 14,
    TEXCOORD3D1 = 15,
    TEXCOORD3D2 = 16,
    TEXCOORD3D3 = 17,
    BINORMAL = 18,
    COLOR1 = 19,
    COLOR2 = 20,
    COLOR3 = 21,
    POSITION_OFFSET = 22,
    NORMAL_OFFSET = 23,
    TANGENT_OFFSET = 24,
    BINORMAL_OFFSET = 25,
    USER_DEFINE0 = 100,
    USER_DEFINE1 = 101,
    USER_DEFINE2 = 102,
    USER_DEFINE3 = 103,
    UNKOWN = 104,  // no semantic
};

// 0 none, 1 rows reversed, 2 columns reversed, 3 both.
enum class FlipMode : int { None = 0, Vertical = 1, Horizontal = 2, Both = 3 };
// Quarter turns clockwise.
enum class RotateMode : int { None = 0, Rotate90 = 1, Rotate180 = 2, Rotate270 = 3 };

enum class BufferType : int {
    Vertex = 0,
    Index = 1,
    PixelPack = 2,
    PixelUnpack = 3,
    TransformFeedback = 4,
    Uniform = 5,
};
enum class BufferUsage : int { Static = 0, Dynamic = 1 };

// YUV to RGB conversion; the coefficients are in HALColorSpace.h.
enum class HALColorSpace : int {
    HALCOLORSPACE_UNKNOWN = 0,
    HALCOLORSPACE_BT601_VIDEO = 1,
    HALCOLORSPACE_BT601_FULL = 2,
    HALCOLORSPACE_BT709_VIDEO = 3,
    HALCOLORSPACE_BT709_FULL = 4,
    HALCOLORSPACE_BT2020_VIDEO = 5,
    HALCOLORSPACE_BT2020_FULL = 6,
};

// Type of a shader property and of a DeviceProperty.  Sampled textures are a
// base (unsigned 100, signed 111, float 122) plus a shape offset, storage images
// likewise from 150, 161 and 172 (SymbolShape).
enum class SymbolType : int {
    Unknown = 0,
    Bool = 10, Bool2 = 11, Bool3 = 12, Bool4 = 13,
    Uint = 14, Uint2 = 15, Uint3 = 16, Uint4 = 17,
    Int = 18, Int2 = 19, Int3 = 20, Int4 = 21,
    Float = 22, Float2 = 23, Float3 = 24, Float4 = 25,
    Float2x2 = 26, Float3x3 = 27, Float4x4 = 28,
    Float2x3 = 29, Float3x2 = 30,
    Float2x4 = 31, Float4x2 = 32,
    Float3x4 = 33, Float4x3 = 34,
    Half = 35, Half2 = 36, Half3 = 37, Half4 = 38,
    Half2x2 = 39, Half3x3 = 40, Half4x4 = 41,
    Half2x3 = 42, Half3x2 = 43, Half2x4 = 44, Half4x2 = 45, Half3x4 = 46, Half4x3 = 47,
    TextureUint = 100,
    TextureInt = 111,
    TextureFloat = 122,
    Texture2D = 123,
    TextureCube = 125,
    ImageUint = 150,
    ImageInt = 161,
    ImageFloat = 172,
    Buffer = 200,
    BufferAlt = 202,
};

// Shape offsets added to the texture and image bases of SymbolType.
enum class SymbolShape : int {
    Shape1D = 0,
    Shape2D = 1,
    Shape3D = 2,
    ShapeCube = 3,
    ShapeBuffer = 5,
    Shape2DMultisample = 6,
    Shape1DArray = 7,
    Shape2DArray = 8,
    ShapeCubeArray = 9,
    Shape2DShadow = 12,
    ShapeCubeShadow = 13,
    Shape2DArrayShadow = 16,
};

// Pixel formats of textures, images and read-backs.  1 to 136 are uncompressed
// (getPixelFormatSize gives their bytes per pixel); 137 and above are block
// compressed or video layouts.  122 (unsigned 64-bit RGB) has no name.
enum class LTGPixelFormat : int {
    Invalid = 0,
    A8Unorm = 1,
    L8Unorm = 2,
    LA8Unorm = 3,
    GR4Unorm = 4,
    ABGR4Unorm = 5,
    ARGB4Unorm = 6,
    RGBA4Unorm = 7,
    BGRA4Unorm = 8,
    B5G6R5Unorm = 9,
    R5G6B5Unorm = 10,
    A1BGR5Unorm = 11,
    A1RGB5Unorm = 12,
    RGB5A1Unorm = 13,
    BGR5A1Unorm = 14,
    R8Unorm = 15,
    R8Snorm = 16,
    R8Uscaleld = 17,
    R8Sscaled = 18,
    R8Uint = 19,
    R8Sint = 20,
    R8_sRGB = 21,
    RG8Unorm = 22,
    RG8Snorm = 23,
    RG8Uscaled = 24,
    RG8Sscaled = 25,
    RG8Uint = 26,
    RG8Sint = 27,
    RG8_sRGB = 28,
    RGB8Unorm = 29,
    RGB8Snorm = 30,
    RGB8Uscaled = 31,
    RGB8Sscaled = 32,
    RGB8Uint = 33,
    RGB8Sint = 34,
    RGB8_sRGB = 35,
    BGR8Unorm = 36,
    BGR8Snorm = 37,
    BGR8Uscaled = 38,
    BGR8Sscaled = 39,
    BGR8Uint = 40,
    BGR8Sint = 41,
    BGR8_sRGB = 42,
    RGBA8Unorm = 43,
    RGBA8Snorm = 44,
    RGBA8Uscaled = 45,
    RGBA8Sscaled = 46,
    RGBA8Uint = 47,
    RGBA8Sint = 48,
    RGBA8_sRGB = 49,
    BGRA8Unorm = 50,
    BGRA8Snorm = 51,
    BGRA8Uscaled = 52,
    BGRA8Sscaled = 53,
    BGRA8Uint = 54,
    BGRA8Sint = 55,
    BGRA8_sRGB = 56,
    ABGR8Unorm = 57,
    ABGR8Snorm = 58,
    ABGR8Uscaled = 59,
    ABGR8Sscaled = 60,
    ABGR8Uint = 61,
    ABGR8Sint = 62,
    ABGR8_sRGB = 63,
    BGR10A2Unorm = 64,
    BGR10A2Snorm = 65,
    BGR10A2Uscaled = 66,
    BGR10A2Sscaled = 67,
    BGR10A2Uint = 68,
    BGR10A2Sint = 69,
    RGB10A2Unorm = 70,
    RGB10A2Snorm = 71,
    RGB10A2Uscaled = 72,
    RGB10A2Sscaled = 73,
    RGB10A2Uint = 74,
    RGB10A2Sint = 75,
    R16Unorm = 76,
    R16Snorm = 77,
    R16Uscaleld = 78,
    R16Sscaled = 79,
    R16Uint = 80,
    R16Sint = 81,
    R16Sfloat = 82,
    RG16Unorm = 83,
    RG16Snorm = 84,
    RG16Uscaled = 85,
    RG16Sscaled = 86,
    RG16Uint = 87,
    RG16Sint = 88,
    RG16Sfloat = 89,
    RGB16Unorm = 90,
    RGB16Snorm = 91,
    RGB16Uscaled = 92,
    RGB16Sscaled = 93,
    RGB16Uint = 94,
    RGB16Sint = 95,
    RGB16Sfloat = 96,
    RGBA16Unorm = 97,
    RGBA16Snorm = 98,
    RGBA16Uscaled = 99,
    RGBA16Sscaled = 100,
    RGBA16Uint = 101,
    RGBA16Sint = 102,
    RGBA16Sfloat = 103,
    R32Uint = 104,
    R32Sint = 105,
    R32Sfloat = 106,
    RG32Uint = 107,
    RG32Sint = 108,
    RG32Sfloat = 109,
    RGB32Uint = 110,
    RGB32Sint = 111,
    RGB32Sfloat = 112,
    RGBA32Uint = 113,
    RGBA32Sint = 114,
    RGBA32Sfloat = 115,
    R64Uint = 116,
    R64Sint = 117,
    R64Sfloat = 118,
    RG64Uint = 119,
    RG64Sint = 120,
    RG64Sfloat = 121,
    RGB64Sint = 123,
    RGB64Sfloat = 124,
    RGBA64Uint = 125,
    RGBA64Sint = 126,
    RGBA64Sfloat = 127,
    RG11B10Ufloat = 128,
    RGB9E5Ufloat = 129,
    D16Unorm = 130,
    D24X8Unorm = 131,
    D32Sfloat = 132,
    S8Uint = 133,
    D16UnormS8Uint = 134,
    D24UnormS8Uint = 135,
    D32SfloatS8Uint = 136,
    BC1_RGBUnorm = 137,
    BC1_RGB_sRGB = 138,
    BC1_RGBAUnorm = 139,
    BC1_RGBA_sRGB = 140,
    BC2_RGBAUnorm = 141,
    BC2_RGBA_sRGB = 142,
    BC3_RGBAUnorm = 143,
    BC3_RGBA_sRGB = 144,
    BC4_RUnorm = 145,
    BC4_RSnorm = 146,
    BC5_RGUnorm = 147,
    BC5_RGSnorm = 148,
    BC6H_RGBUfloat = 149,
    BC6H_RGBSfloat = 150,
    BC7_RGBAUnorm = 151,
    BC7_RGBAUnorm_sRGB = 152,
    ETC1_RGB8Unorm = 153,
    ETC2_RGB8Unorm = 154,
    ETC2_RGB8_sRGB = 155,
    ETC2_RGB8A1Unorm = 156,
    ETC2_RGB8A1_sRGB = 157,
    ETC2_RGBA8Unorm = 158,
    ETC2_RGBA8_sRGB = 159,
    EAC_R11Unorm = 160,
    EAC_R11Snorm = 161,
    EAC_RG11Unorm = 162,
    EAC_RG11Snorm = 163,
    ASTC_4x4_LDR = 164,
    ASTC_4x4_sRGB = 165,
    ASTC_5x4_LDR = 166,
    ASTC_5x4_sRGB = 167,
    ASTC_5x5_LDR = 168,
    ASTC_5x5_sRGB = 169,
    ASTC_6x5_LDR = 170,
    ASTC_6x5_sRGB = 171,
    ASTC_6x6_LDR = 172,
    ASTC_6x6_sRGB = 173,
    ASTC_8x5_LDR = 174,
    ASTC_8x5_sRGB = 175,
    ASTC_8x6_LDR = 176,
    ASTC_8x6_sRGB = 177,
    ASTC_8x8_LDR = 178,
    ASTC_8x8_sRGB = 179,
    ASTC_10x5_LDR = 180,
    ASTC_10x5_sRGB = 181,
    ASTC_10x6_LDR = 182,
    ASTC_10x6_sRGB = 183,
    ASTC_10x8_LDR = 184,
    ASTC_10x8_sRGB = 185,
    ASTC_10x10_LDR = 186,
    ASTC_10x10_sRGB = 187,
    ASTC_12x10_LDR = 188,
    ASTC_12x10_sRGB = 189,
    ASTC_12x12_LDR = 190,
    ASTC_12x12_sRGB = 191,
    PVRTC1_RGB_2BPP = 192,
    PVRTC1_RGB_4BPP = 193,
    PVRTC1_RGBA_2BPP = 194,
    PVRTC1_RGBA_4BPP = 195,
    PVRTC2_RGBA_2BPP = 196,
    PVRTC2_RGBA_4BPP = 197,
    PVRTC1_RGB_2BPP_sRGB = 198,
    PVRTC1_RGB_4BPP_sRGB = 199,
    PVRTC1_RGBA_2BPP_sRGB = 200,
    PVRTC1_RGBA_4BPP_sRGB = 201,
    PVRTC2_RGBA_2BPP_sRGB = 202,
    PVRTC2_RGBA_4BPP_sRGB = 203,
    GBGR422 = 204,   // packed 4:2:2 YUV, green-blue-green-red
    BGRG422 = 205,   // packed 4:2:2 YUV, blue-green-red-green
    YUV420BiPlanar = 207,  // two-plane 4:2:0 YUV
};

// Bytes per pixel of an uncompressed format (1 to 136); 0 for every other value.
int getPixelFormatSize(LTGPixelFormat format);

}  // namespace LustrinEngine
