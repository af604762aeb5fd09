// Sampler states are real GL samplers: a draw that samples a texture slot
// reads it with the filter and address modes of the state bound to that slot,
// whatever the texture's own parameters say.

#include <GLES3/gl32.h>

#include <cstdlib>
#include <vector>

#include "platform/gl/testing/GlTestFixture.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

// A full-target triangle sampling `unit` at one fixed coordinate.
GLuint samplingProgram() {
    static const char* vs = "#version 300 es\n"
                            "void main() {\n"
                            "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                            "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                            "}\n";
    static const char* fs = "#version 300 es\n"
                            "precision highp float;\n"
                            "uniform sampler2D tex;\n"
                            "uniform vec2 uv;\n"
                            "out vec4 color;\n"
                            "void main() { color = texture(tex, uv); }\n";
    return platform::testing::buildProgram(vs, fs);
}

struct Case {
    const char* name;
    SamplerMinMagFilter filter;
    SamplerAddressMode address;
    float u;
    uint8_t expected[4];
};

class GlMtlSampler : public testing::GlMtlTest {};

TEST_F(GlMtlSampler, DrawsReadTheSlotWithTheBoundStatesFilterAndAddressMode) {
    // Texels: red at u 0.25, blue at u 0.75.
    Texture* source = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 1, false));
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(source->replaceRegion(Region::make2D(0, 0, 2, 1), 0, texels, 8));
    const Case cases[] = {
        {"nearest between the texels takes the right one", SamplerMinMagFilter::Nearest, SamplerAddressMode::ClampToEdge, 0.5f, {0, 0, 255, 255}},
        {"linear between the texels mixes them", SamplerMinMagFilter::Linear, SamplerAddressMode::ClampToEdge, 0.5f, {128, 0, 128, 255}},
        {"repeat wraps past the edge", SamplerMinMagFilter::Nearest, SamplerAddressMode::Repeat, 1.25f, {255, 0, 0, 255}},
        {"clamp to edge keeps the last texel", SamplerMinMagFilter::Nearest, SamplerAddressMode::ClampToEdge, 1.25f, {0, 0, 255, 255}},
        {"mirror repeat reflects", SamplerMinMagFilter::Nearest, SamplerAddressMode::MirrorRepeat, 1.25f, {0, 0, 255, 255}},
        {"clamp to zero is transparent black", SamplerMinMagFilter::Nearest, SamplerAddressMode::ClampToZero, 1.25f, {0, 0, 0, 0}},
    };
    CommandQueue* queue = m_device->newCommandQueue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoreleasePool pool;
        SamplerDescriptor d;
        d.minFilter = d.magFilter = c.filter;
        d.sAddressMode = d.tAddressMode = c.address;
        SamplerState* sampler = m_device->newSamplerState(d);
        ASSERT_NE(sampler, nullptr);
        Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 1, 1, false));
        RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = LoadAction::Clear;
        CommandBuffer* cb = queue->commandBuffer();
        RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
        ASSERT_NE(enc, nullptr);
        enc->setFragmentTexture(source, 3);
        enc->setFragmentSamplerState(sampler, 3);
        const float u = c.u;
        enc->record([u] {
            GLuint program = samplingProgram();
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "tex"), RenderCommandEncoder::textureUnit(false, 3));
            glUniform2f(glGetUniformLocation(program, "uv"), u, 0.5f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glUseProgram(0);
            glDeleteProgram(program);
        });
        enc->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        uint8_t px[4] = {};
        target->getBytes(px, 4, Region::make2D(0, 0, 1, 1), 0);
        for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(int(px[i]) - int(c.expected[i])), 2) << "channel " << i;
        sampler->release();
        target->release();
    }
    queue->release();
    source->release();
}

TEST_F(GlMtlSampler, StatesKeepTheirDescriptorAndSlotsOutOfRangeAreRefused) {
    SamplerDescriptor d;
    d.mipFilter = SamplerMipFilter::Linear;
    d.maxAnisotropy = 4;
    d.compareEnabled = true;
    d.compareFunction = CompareFunction::LessEqual;
    SamplerState* sampler = m_device->newSamplerState(d);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->descriptor().compareFunction, CompareFunction::LessEqual);
    EXPECT_EQ(sampler->descriptor().maxAnisotropy, 4);
    GLint compare = 0;
    m_device->run([&] { glGetSamplerParameteriv(sampler->glName(), GL_TEXTURE_COMPARE_FUNC, &compare); });
    EXPECT_EQ(compare, GL_LEQUAL);

    AutoreleasePool pool;
    Texture* target = m_device->newTexture(TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 1, 1, false));
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    CommandQueue* queue = m_device->newCommandQueue();
    CommandBuffer* cb = queue->commandBuffer();
    RenderCommandEncoder* enc = cb->renderCommandEncoder(pass);
    enc->setFragmentSamplerState(sampler, RenderCommandEncoder::kTextureSlots);  // refused, nothing recorded
    enc->setVertexSamplerState(sampler, 0);
    enc->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    GLint bound = -1;
    m_device->run([&] {
        glActiveTexture(GL_TEXTURE0 + RenderCommandEncoder::textureUnit(true, 0));
        glGetIntegerv(GL_SAMPLER_BINDING, &bound);
        glActiveTexture(GL_TEXTURE0);
    });
    EXPECT_EQ(bound, 0);  // the encoder let its sampler go when it ended
    queue->release();
    target->release();
    sampler->release();
}

}  // namespace
}  // namespace platform::mtl
