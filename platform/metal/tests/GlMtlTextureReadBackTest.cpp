// getBytes of the formats GL ES cannot read with a plain glReadPixels of the
// texture: signed and 16-bit normalised, packed, shared-exponent, depth,
// stencil and compressed.  Each case writes bytes the format represents
// exactly and expects them back unchanged.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <utility>

#include <GLES3/gl32.h>
#include <vector>

#include "platform/metal/CommandBuffer.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

using Bytes = std::vector<uint8_t>;

template <class T>
void put(Bytes& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

struct ReadCase {
    const char* name;
    unsigned format;
    size_t bytesPerPixel;
    // The bytes of pixel i.
    std::function<void(Bytes&, int i)> pixel;
};

class GlMtlTextureReadBack : public testing::GlMtlTest {};

TEST_F(GlMtlTextureReadBack, FormatsWithoutAPlainReadComeBackUnchanged) {
    const ReadCase cases[] = {
        {"R8Snorm", PixelFormatR8Snorm, 1, [](Bytes& b, int i) { put<int8_t>(b, int8_t(i * 17 % 255 - 127)); }},
        {"RGBA8Snorm", PixelFormatRGBA8Snorm, 4,
         [](Bytes& b, int i) { for (int c = 0; c < 4; ++c) put<int8_t>(b, int8_t((i * 31 + c * 50) % 255 - 127)); }},
        {"R16Unorm", PixelFormatR16Unorm, 2, [](Bytes& b, int i) { put<uint16_t>(b, uint16_t(i * 4099 + 1)); }},
        {"RG16Unorm", PixelFormatRG16Unorm, 4,
         [](Bytes& b, int i) { put<uint16_t>(b, uint16_t(i * 3001)); put<uint16_t>(b, uint16_t(65535 - i * 7)); }},
        {"RGBA16Snorm", PixelFormatRGBA16Snorm, 8,
         [](Bytes& b, int i) { for (int c = 0; c < 4; ++c) put<int16_t>(b, int16_t(i * 1001 - c * 9000)); }},
        {"B5G6R5Unorm", PixelFormatB5G6R5Unorm, 2, [](Bytes& b, int i) { put<uint16_t>(b, uint16_t(i * 2731 + 5)); }},
        {"ABGR4Unorm", PixelFormatABGR4Unorm, 2, [](Bytes& b, int i) { put<uint16_t>(b, uint16_t(i * 4093 + 3)); }},
        {"BGR5A1Unorm", PixelFormatBGR5A1Unorm, 2, [](Bytes& b, int i) { put<uint16_t>(b, uint16_t(i * 3917 + 1)); }},
        {"RGB10A2Unorm", PixelFormatRGB10A2Unorm, 4, [](Bytes& b, int i) { put<uint32_t>(b, uint32_t(i) * 0x0ABCDEF1u); }},
        {"RGB10A2Uint", PixelFormatRGB10A2Uint, 4, [](Bytes& b, int i) { put<uint32_t>(b, uint32_t(i) * 0x1234567u + 9); }},
        // 11- and 10-bit floats: exponent 15 is 1.0, mantissas stay below the top exponent.
        {"RG11B10Float", PixelFormatRG11B10Float, 4,
         [](Bytes& b, int i) {
             const uint32_t r = (uint32_t(10 + i % 8) << 6) | uint32_t(i % 64);
             const uint32_t g = (uint32_t(15) << 6) | uint32_t(i * 3 % 64);
             const uint32_t bl = (uint32_t(12 + i % 4) << 5) | uint32_t(i % 32);
             put<uint32_t>(b, r | g << 11 | bl << 22);
         }},
        // Shared exponent 16 puts 1.0 at mantissa 256: (1, 0.5, 0.25) and neighbours.
        {"RGB9E5Float", PixelFormatRGB9E5Float, 4,
         [](Bytes& b, int i) { put<uint32_t>(b, uint32_t(256 + i) | uint32_t(128 + i) << 9 | uint32_t(64) << 18 | 16u << 27); }},
        {"Depth32Float", PixelFormatDepth32Float, 4, [](Bytes& b, int i) { put<float>(b, float(i) / 16.0f); }},
        {"Stencil8", PixelFormatStencil8, 1, [](Bytes& b, int i) { put<uint8_t>(b, uint8_t(i * 13 + 1)); }},
        {"Depth24Unorm_Stencil8", PixelFormatDepth24Unorm_Stencil8, 4,
         [](Bytes& b, int i) { put<uint32_t>(b, (uint32_t(i) * 0x0F0F0Fu & 0xFFFFFFu) << 8 | uint32_t(i * 7)); }},
        {"Depth32Float_Stencil8", PixelFormatDepth32Float_Stencil8, 8,
         [](Bytes& b, int i) { put<float>(b, float(15 - i) / 15.0f); put<uint32_t>(b, uint32_t(200 - i)); }},
    };
    const int w = 4, h = 4;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextureDescriptor d = TextureDescriptor::texture2D(c.format, w, h, false);
        d.usage = TextureUsageShaderRead | TextureUsageRenderTarget;
        Texture* t = m_device->newTexture(d);
        if (!t && (c.format == PixelFormatR16Unorm || c.format == PixelFormatRG16Unorm ||
                   c.format == PixelFormatRGBA16Snorm)) {
            EXPECT_FALSE(m_device->supportsNorm16());  // refused only without the extension
            continue;
        }
        ASSERT_NE(t, nullptr);
        Bytes in;
        for (int i = 0; i < w * h; ++i) c.pixel(in, i);
        ASSERT_EQ(in.size(), w * h * c.bytesPerPixel);
        ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, w, h), 0, in.data(), w * c.bytesPerPixel));
        Bytes out(in.size(), 0xEE);
        ASSERT_TRUE(t->getBytes(out.data(), w * c.bytesPerPixel, Region::make2D(0, 0, w, h), 0));
        if (c.format == PixelFormatDepth24Unorm_Stencil8) {
            // 24-bit depth reaches the CPU through a float: within 2 of what was
            // written; the stencil byte exactly.
            for (int i = 0; i < w * h; ++i) {
                uint32_t a, b;
                std::memcpy(&a, &in[i * 4], 4);
                std::memcpy(&b, &out[i * 4], 4);
                EXPECT_EQ(a & 0xff, b & 0xff) << "stencil of pixel " << i;
                EXPECT_LE(std::abs(int64_t(a >> 8) - int64_t(b >> 8)), 2) << "depth of pixel " << i;
            }
            t->release();
            continue;
        }
        EXPECT_EQ(out, in);
        // A sub-region lands at the caller's stride.
        Bytes part(2 * 2 * c.bytesPerPixel + 2 * 3, 0);
        ASSERT_TRUE(t->getBytes(part.data(), 2 * c.bytesPerPixel + 3, Region::make2D(1, 2, 2, 2), 0));
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Bytes(part.begin() + y * (2 * c.bytesPerPixel + 3), part.begin() + y * (2 * c.bytesPerPixel + 3) + 2 * c.bytesPerPixel),
                      Bytes(in.begin() + ((2 + y) * w + 1) * c.bytesPerPixel, in.begin() + ((2 + y) * w + 3) * c.bytesPerPixel))
                << "row " << y;
        t->release();
    }
}

// Cube faces of the four groups that need a copy through a draw read back
// like their 2D forms; every face holds its own pixels, so a wrong face or a
// mirrored texel shows.
TEST_F(GlMtlTextureReadBack, CubeFacesOfCopiedFormatsComeBackUnchanged) {
    const ReadCase cases[] = {
        {"Depth32Float", PixelFormatDepth32Float, 4, [](Bytes& b, int i) { put<float>(b, float(i) / 128.0f); }},
        {"Stencil8", PixelFormatStencil8, 1, [](Bytes& b, int i) { put<uint8_t>(b, uint8_t(i * 3 + 1)); }},
        {"RGBA8Snorm", PixelFormatRGBA8Snorm, 4,
         [](Bytes& b, int i) { for (int c = 0; c < 4; ++c) put<int8_t>(b, int8_t((i * 31 + c * 50) % 255 - 127)); }},
        {"RGB9E5Float", PixelFormatRGB9E5Float, 4,
         [](Bytes& b, int i) { put<uint32_t>(b, uint32_t(256 + i) | uint32_t(128 + i % 64) << 9 | uint32_t(64) << 18 | 16u << 27); }},
    };
    const int size = 4;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Texture* cube = m_device->newTexture(TextureDescriptor::textureCube(c.format, size, false));
        ASSERT_NE(cube, nullptr);
        const size_t row = size * c.bytesPerPixel;
        std::vector<Bytes> faces(6);
        for (int face = 0; face < 6; ++face) {
            for (int i = 0; i < size * size; ++i) c.pixel(faces[face], face * size * size + i);
            ASSERT_TRUE(cube->replaceRegion(Region::make2D(0, 0, size, size), 0, face, faces[face].data(), row, 0));
        }
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(face);
            Bytes out(faces[face].size(), 0xEE);
            ASSERT_TRUE(cube->getBytes(out.data(), row, 0, Region::make2D(0, 0, size, size), 0, face));
            EXPECT_EQ(out, faces[face]);
        }
        // A sub-region of one face.
        Bytes part(2 * c.bytesPerPixel, 0);
        ASSERT_TRUE(cube->getBytes(part.data(), 2 * c.bytesPerPixel, 0, Region::make2D(1, 3, 2, 1), 0, 5));
        EXPECT_EQ(part, Bytes(faces[5].begin() + (3 * size + 1) * c.bytesPerPixel,
                              faces[5].begin() + (3 * size + 3) * c.bytesPerPixel));
        cube->release();
    }
}

TEST_F(GlMtlTextureReadBack, CompressedBlocksComeBackAsWrittenAndFollowBlitCopies) {
    const int w = 8, h = 8;  // 2 × 2 blocks of 8 bytes
    Texture* a = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatETC2_RGB8, w, h, false));
    Texture* b = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatETC2_RGB8, w, h, false));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Bytes blocks(4 * 8);
    std::mt19937 rng(3);
    for (uint8_t& v : blocks) v = uint8_t(rng());
    ASSERT_TRUE(a->replaceRegion(Region::make2D(0, 0, w, h), 0, blocks.data(), 2 * 8));
    Bytes out(blocks.size());
    ASSERT_TRUE(a->getBytes(out.data(), 2 * 8, Region::make2D(0, 0, w, h), 0));
    EXPECT_EQ(out, blocks);
    // The block at (4, 4) alone.
    Bytes one(8);
    ASSERT_TRUE(a->getBytes(one.data(), 8, Region::make2D(4, 4, 4, 4), 0));
    EXPECT_EQ(one, Bytes(blocks.begin() + 24, blocks.end()));

    CommandQueue* queue = m_device->newCommandQueue();
    {
        AutoreleasePool pool;
        CommandBuffer* cb = queue->commandBuffer();
        BlitCommandEncoder* blit = cb->blitCommandEncoder();
        blit->copyFromTexture(a, 0, 0, 4, 0, 4, 4, b, 0, 0, 0, 4);  // top-right block to bottom-left
        blit->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
    }
    ASSERT_TRUE(b->getBytes(one.data(), 8, Region::make2D(0, 4, 4, 4), 0));
    EXPECT_EQ(one, Bytes(blocks.begin() + 8, blocks.begin() + 16));
    queue->release();
    a->release();
    b->release();
}

// A texture buffer is a GL buffer texture: bytes in and out as written,
// BGRA in the platform's order, and a draw fetches its texels.
TEST_F(GlMtlTextureReadBack, TextureBuffersHoldTheirTexelsForDrawsAndReads) {
    TextureDescriptor d;
    d.textureType = TextureType::TypeTextureBuffer;
    d.pixelFormat = PixelFormatBGRA8Unorm;
    d.width = 5;
    Texture* t = m_device->newTexture(d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->height(), 1);
    Bytes in;
    for (int i = 0; i < 5; ++i) put<uint32_t>(in, 0x10203040u * uint32_t(i + 1));
    ASSERT_TRUE(t->replaceRegion(Region::make2D(0, 0, 5, 1), 0, in.data(), in.size()));
    Bytes out(in.size());
    ASSERT_TRUE(t->getBytes(out.data(), out.size(), Region::make2D(0, 0, 5, 1), 0));
    EXPECT_EQ(out, in);
    Bytes two(8);
    ASSERT_TRUE(t->getBytes(two.data(), 8, Region::make2D(3, 0, 2, 1), 0));
    EXPECT_EQ(two, Bytes(in.begin() + 12, in.end()));

    AutoreleasePool pool;
    Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 1, 1, false));
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    CommandQueue* queue = m_device->newCommandQueue();
    CommandBuffer* cb = queue->commandBuffer();
    RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
    enc->setFragmentTexture(t, 1);
    enc->record([] {
        const char* vs = "#version 320 es\nvoid main() {\n"
                         "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                         "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n";
        const char* fs = "#version 320 es\nprecision highp float;\nuniform highp samplerBuffer tex;\n"
                         "out vec4 color;\nvoid main() { color = texelFetch(tex, 2); }\n";
        GLuint program = glCreateProgram();
        for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), RenderCommandEncoder::textureUnit(false, 1));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glUseProgram(0);
        glDeleteProgram(program);
    });
    enc->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    uint8_t px[4] = {};
    target->getBytes(px, 4, Region::make2D(0, 0, 1, 1), 0);
    // Texel 2 in the platform's BGRA order, read as RGBA.
    EXPECT_EQ(Bytes(px, px + 4), (Bytes{in[8 + 2], in[8 + 1], in[8 + 0], in[8 + 3]}));
    queue->release();
    target->release();
    t->release();
}

TEST_F(GlMtlTextureReadBack, TextureBuffersRefuseWhatGlCannotHold) {
    struct Refusal {
        const char* name;
        unsigned format;
        int levels;
        unsigned usage;
    };
    const Refusal cases[] = {
        {"compressed", PixelFormatETC2_RGB8, 1, TextureUsageShaderRead},
        {"depth", PixelFormatDepth32Float, 1, TextureUsageShaderRead},
        {"packed", PixelFormatB5G6R5Unorm, 1, TextureUsageShaderRead},
        {"signed normalised", PixelFormatRGBA8Snorm, 1, TextureUsageShaderRead},
        {"mipmapped", PixelFormatRGBA8Unorm, 2, TextureUsageShaderRead},
        {"render target", PixelFormatRGBA8Unorm, 1, TextureUsageRenderTarget},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        TextureDescriptor d;
        d.textureType = TextureType::TypeTextureBuffer;
        d.pixelFormat = c.format;
        d.width = 8;
        d.mipmapLevelCount = c.levels;
        d.usage = c.usage;
        EXPECT_EQ(m_device->newTexture(d), nullptr);
    }
}

}  // namespace
}  // namespace platform::mtl
