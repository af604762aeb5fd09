#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/gles30/GLFormat30.h"

namespace {

using namespace VRC;

struct MapCase {
    std::string what;
    std::function<unsigned(void)> es2;
    std::function<unsigned(void)> es3;
    unsigned expected2;
    unsigned expected3;
};

#define BOTH(fn, arg) [] { return GLFormat::fn(arg); }, [] { return GLFormat30::fn(arg); }

TEST(GLFormatTables, ScalarMappingsAndTheirOutOfRangeValues) {
    const std::vector<MapCase> cases = {
        {"blend factor 7", BOTH(ToGLBlendFactor, BF_ONE_MINUS_SRC_ALPHA), GL_ONE_MINUS_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"blend factor 4", BOTH(ToGLBlendFactor, BF_DST_COLOR), 0x306, 0x306},
        {"blend factor 10", BOTH(ToGLBlendFactor, static_cast<BlendFactor>(10)), GL_ZERO, GL_ZERO},
        {"blend factor -1", BOTH(ToGLBlendFactor, static_cast<BlendFactor>(-1)), GL_ZERO, GL_ZERO},
        {"blend eq min", BOTH(ToGLBlendEquation, BE_MIN), 0x8007, 0x8007},
        {"blend eq 2", BOTH(ToGLBlendEquation, BE_FUNC_REVERSE_SUBTRACT),
         GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
        {"blend eq 5", BOTH(ToGLBlendEquation, static_cast<BlendEquation>(5)), GL_FUNC_ADD,
         GL_FUNC_ADD},
        {"compare 3", BOTH(ToGLCompareFunc, DF_LEQUAL), GL_LEQUAL, GL_LEQUAL},
        {"compare 7", BOTH(ToGLCompareFunc, DF_ALWAYS), GL_ALWAYS, GL_ALWAYS},
        {"compare 8", BOTH(ToGLCompareFunc, static_cast<CompareFunction>(8)), 0, 0},
        {"mask 7", BOTH(ToGLBufferMask, 7u),
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {"mask 8", BOTH(ToGLBufferMask, 8u), 0, 0},
        {"mask 2", BOTH(ToGLBufferMask, 2u), GL_DEPTH_BUFFER_BIT, GL_DEPTH_BUFFER_BIT},
        {"target 2", BOTH(ToGLTextureTarget, TT_2D), GL_TEXTURE_2D, GL_TEXTURE_2D},
        {"target 3", BOTH(ToGLTextureTarget, TT_3D), 0, 0},
        {"type 3", BOTH(ToGLTextureType, TT_3D), 0, GL_TEXTURE_3D},
        {"type 4", BOTH(ToGLTextureType, TT_CUBE), GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP},
        {"wrap mirror", BOTH(ToGLWrapMode, WM_MIRROR), GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT},
        {"wrap 0", BOTH(ToGLWrapMode, static_cast<WrapMode>(0)), 0, 0},
        {"filter 6", BOTH(ToGLFilterMode, FM_LINEAR_MIPMAP_LINEAR), GL_LINEAR_MIPMAP_LINEAR,
         GL_LINEAR_MIPMAP_LINEAR},
        {"filter 7", BOTH(ToGLFilterMode, FM_MAX_ANISOTROPIC_FILTER), 0, 0},
        {"data ushort", BOTH(ToGLType, DT_USHORT), GL_UNSIGNED_SHORT, GL_UNSIGNED_SHORT},
        {"data float", BOTH(ToGLType, DT_FLOAT), GL_FLOAT, GL_FLOAT},
        {"data uintv", BOTH(ToGLType, DT_UINTV), GL_UNSIGNED_INT, GL_UNSIGNED_INT},
        {"data half", BOTH(ToGLType, DT_HALF_FLOAT), 0x8D61, GL_HALF_FLOAT},
        {"data float2", BOTH(ToGLType, DT_FLOAT2), 0, 0},
        {"data 5", BOTH(ToGLType, DT_USHORTV), 0, 0},
        {"begin 6", BOTH(ToGLBeginMode, BM_TRIANGLE_FAN), GL_TRIANGLE_FAN, GL_TRIANGLE_FAN},
        {"begin 7", BOTH(ToGLBeginMode, static_cast<BeginMode>(7)), 0, 0},
        {"depth 1", BOTH(ToGLDepthFormat, DEPTH_16), GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16},
        {"depth 2", BOTH(ToGLDepthFormat, DEPTH_24), 0x81A6, GL_DEPTH_COMPONENT24},
        {"depth 4", BOTH(ToGLDepthFormat, DEPTH_24_STENCIL_8), 0x88F0, GL_DEPTH24_STENCIL8},
        {"depth 5", BOTH(ToGLDepthFormat, static_cast<DepthFormat>(5)), 0, 0},
        {"stencil 4", BOTH(ToGLStencilFormat, STENCIL_8), GL_STENCIL_INDEX8, GL_STENCIL_INDEX8},
        {"stencil 1", BOTH(ToGLStencilFormat, static_cast<StencilFormat>(1)), 0, 0},
        {"stencil op 6", BOTH(ToGLStencilOperation, SO_INCR_WRAP), GL_INCR_WRAP, GL_INCR_WRAP},
        {"stencil op 8", BOTH(ToGLStencilOperation, static_cast<StencilOperations>(8)), GL_KEEP,
         GL_KEEP},
        {"usage 1", BOTH(ToGLUsage, BU_STATIC), GL_STATIC_DRAW, GL_STATIC_DRAW},
        {"usage 6", BOTH(ToGLUsage, BU_DYNAMIC_WRITE_ONLY), GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW},
        {"usage 14", BOTH(ToGLUsage, BU_STREAM), GL_STREAM_DRAW, GL_STREAM_DRAW},
        {"usage 3", BOTH(ToGLUsage, static_cast<BufferUsage>(3)), GL_STATIC_DRAW, GL_STATIC_DRAW},
    };
    for (const MapCase& c : cases) {
        EXPECT_EQ(c.es2(), c.expected2) << "GLES 2 " << c.what;
        EXPECT_EQ(c.es3(), c.expected3) << "GLES 3 " << c.what;
    }
}

struct FormatRow {
    PixelFormat format;
    bool mapped2;
    unsigned bits2, internal2, format2, type2;
    bool mapped3;
    unsigned bits3, internal3, format3, type3;
};

constexpr unsigned kUnset = 0xDEAD;

TEST(GLFormatTables, PixelFormatsFillOnlyWhatTheyMap) {
    const std::vector<FormatRow> rows = {
        {PF_RGBA8, true, 32, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, true, 32, GL_RGBA, GL_RGBA,
         GL_UNSIGNED_BYTE},
        {PF_RGBA_HALF_FLOAT, true, 16, GL_RGBA, GL_RGBA, 0x8D61, true, 16, GL_RGBA16F, GL_RGBA,
         GL_HALF_FLOAT},
        {PF_RGBA_FLOAT, false, 0, 0, 0, 0, true, 32, GL_RGBA16F, GL_RGBA, GL_FLOAT},
        {PF_BGRA8, true, 32, GL_RGBA, 0x80E1, GL_UNSIGNED_BYTE, true, 32, GL_RGBA, 0x80E1,
         GL_UNSIGNED_BYTE},
        {PF_LA8, true, 16, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, true, 16,
         GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {PF_RGBA4, true, 16, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, true, 16, GL_RGBA4, GL_RGBA,
         GL_UNSIGNED_BYTE},
        // Compressed: bits and internal format only.
        {PF_PVRTC_RGB_4BPP, true, 4, 0x8C00, kUnset, kUnset, true, 4, 0x8C00, kUnset, kUnset},
        {PF_PVRTC_RGBA_2BPP, true, 2, 0x8C03, kUnset, kUnset, true, 2, 0x8C03, kUnset, kUnset},
        {PF_ETC2_RGBA8, false, 0, 0, 0, 0, true, 8, GL_COMPRESSED_RGBA8_ETC2_EAC, kUnset, kUnset},
        {PF_ETC2_RGB8_A1, false, 0, 0, 0, 0, true, 4,
         GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, kUnset, kUnset},
        {static_cast<PixelFormat>(6), false, 0, 0, 0, 0, false, 0, 0, 0, 0},
        {static_cast<PixelFormat>(20), false, 0, 0, 0, 0, false, 0, 0, 0, 0},
    };
    for (const FormatRow& r : rows) {
        unsigned char bits = 0xAB;
        unsigned internal = kUnset, format = kUnset, type = kUnset, extra = 0;
        GLFormat::ToGLFormat(r.format, bits, internal, format, type);
        if (r.mapped2) {
            EXPECT_EQ(bits, r.bits2) << r.format;
            EXPECT_EQ(internal, r.internal2) << r.format;
            EXPECT_EQ(format, r.format2) << r.format;
            EXPECT_EQ(type, r.type2) << r.format;
        } else {
            EXPECT_EQ(bits, 0xAB) << r.format;
            EXPECT_EQ(internal, kUnset) << r.format;
            EXPECT_EQ(format, kUnset) << r.format;
            EXPECT_EQ(type, kUnset) << r.format;
        }
        bits = 0xAB;
        internal = format = type = kUnset;
        GLFormat30::ToGLFormat(r.format, bits, internal, format, type, extra);
        EXPECT_EQ(extra, 0x3210u);
        if (r.mapped3) {
            EXPECT_EQ(bits, r.bits3) << r.format;
            EXPECT_EQ(internal, r.internal3) << r.format;
            EXPECT_EQ(format, r.format3) << r.format;
            EXPECT_EQ(type, r.type3) << r.format;
        } else {
            EXPECT_EQ(bits, 0xAB) << r.format;
            EXPECT_EQ(internal, kUnset) << r.format;
        }
    }
}

// The mapped formats are accepted by a real GLES 3 context.
class GlFormatTables : public platform::testing::GlTest {};

TEST_F(GlFormatTables, MappedFormatsCreateTexturesAndRenderBuffers) {
    for (PixelFormat pf : {PF_RGBA8, PF_RGB8, PF_A8, PF_L8, PF_LA8, PF_RGBA_HALF_FLOAT}) {
        unsigned char bits = 0;
        unsigned internal = 0, format = 0, type = 0, extra = 0;
        GLFormat30::ToGLFormat(pf, bits, internal, format, type, extra);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), 4, 4, 0, format, type, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "pixel format " << pf;
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &tex);
    }
    for (DepthFormat df : {DEPTH_16, DEPTH_24, DEPTH_32, DEPTH_24_STENCIL_8}) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GLFormat30::ToGLDepthFormat(df), 8, 8);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "depth format " << df;
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &rb);
    }
}

TEST_F(GlFormatTables, ErrorCheckLogsAndCountsPendingErrors) {
    const bool was = isGLErrorCheckEnabled();
    setGLErrorCheckEnabled(true);
    const unsigned long before = glErrorCount();
    EXPECT_EQ(checkGLError("nothing"), 0);
    glBindTexture(0x1234, 0);  // invalid enum
    EXPECT_EQ(GLFormat30::checkGLError("glBindTexture(0x1234, 0)"), GL_INVALID_ENUM);
    EXPECT_EQ(glErrorCount(), before + 1);
    setGLErrorCheckEnabled(false);
    glBindTexture(0x1234, 0);
    EXPECT_EQ(checkGLError("ignored"), 0);
    glGetError();
    setGLErrorCheckEnabled(was);
}

}  // namespace
