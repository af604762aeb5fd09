// Compute encoders of the Metal-shaped layer: the local size comes from the
// dispatch (one program per size), storage buffers come back with what the
// kernel wrote, inline bytes are read as a block, image textures are written
// and sampled ones read through their sampler; buffer copies of blit encoders.

#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/ComputePass.h"
#include "platform/metal/Library.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"
#include "platform/metal/tests/MtlTestSupport.h"

namespace platform::mtl {
namespace {

const char* kSource = R"(#version 320 es
precision highp float;
#pragma function sizes kernel
layout(std430, binding = 0) buffer Out { uvec4 values[]; };
layout(std140, binding = 1) uniform Add { uint add; };
void main() {
    uint i = gl_GlobalInvocationID.y * (gl_NumWorkGroups.x * gl_WorkGroupSize.x) + gl_GlobalInvocationID.x;
    values[i] = uvec4(gl_WorkGroupSize, add);
}
#pragma function copyImage kernel
layout(binding = 0) uniform highp sampler2D src;
layout(rgba8, binding = 1) writeonly uniform highp image2D dst;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(dst, p, texture(src, (vec2(p) + 0.5) / vec2(imageSize(dst))).bgra);
}
)";

class GlMtlCompute : public testing::GlMtlTest {
protected:
    ComputePipelineState* state(const char* name) {
        std::string error;
        Library* library = Library::fromSource(m_device, kSource, &error);
        EXPECT_NE(library, nullptr) << error;
        if (!library) return nullptr;
        Function* f = library->newFunction(name);
        ComputePipelineState* s = ComputePipelineState::create(m_device, f, PipelineOptionNone, nullptr, &error);
        EXPECT_NE(s, nullptr) << error;
        f->release();
        library->release();
        return s;
    }
    void run(const std::function<void(CommandBuffer*)>& encode) {
        AutoreleasePool pool;
        CommandQueue* queue = new CommandQueue(m_device);
        CommandBuffer* cb = queue->commandBuffer();
        encode(cb);
        cb->commit();
        cb->waitUntilCompleted();
        queue->release();
    }
};

TEST_F(GlMtlCompute, TheDispatchsThreadgroupSizeBecomesTheLocalSizeAndBuffersComeBack) {
    ComputePipelineState* s = state("sizes");
    ASSERT_NE(s, nullptr);
    Buffer* out = Buffer::create(m_device, 64 * 16);
    for (auto [x, y, add] : {std::tuple<int, int, uint32_t>{4, 2, 7}, {2, 4, 9}}) {
        run([&](CommandBuffer* cb) {
            ComputeCommandEncoder* e = cb->computeCommandEncoder();
            ASSERT_NE(e, nullptr);
            e->setComputePipelineState(s);
            e->setBuffer(out, 0, 0);
            e->setBytes(&add, 4, 1);
            e->dispatchThreadgroups(Size{2, 1, 1}, Size{x, y, 1});
            e->endEncoding();
        });
        const auto* v = static_cast<const uint32_t*>(out->contents());
        for (int i = 0; i < 2 * x * y; ++i) {
            ASSERT_EQ(v[i * 4], static_cast<uint32_t>(x)) << i;
            ASSERT_EQ(v[i * 4 + 1], static_cast<uint32_t>(y)) << i;
            ASSERT_EQ(v[i * 4 + 2], 1u) << i;
            ASSERT_EQ(v[i * 4 + 3], add) << i;
        }
    }
    out->release();
    s->release();
}

TEST_F(GlMtlCompute, ImagesAreWrittenAndSampledTexturesReadThroughTheirSampler) {
    ComputePipelineState* s = state("copyImage");
    ASSERT_NE(s, nullptr);
    const uint8_t texels[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    TextureDescriptor d = TextureDescriptor::texture2D(PixelFormatRGBA8Unorm, 2, 1, false);
    d.usage = TextureUsageShaderRead | TextureUsageShaderWrite;
    Texture* src = m_device->newTexture(d);
    Texture* dst = m_device->newTexture(d);
    src->replaceRegion(Region::make2D(0, 0, 2, 1), 0, texels, 8);
    SamplerState* sampler = m_device->newSamplerState(SamplerDescriptor());
    run([&](CommandBuffer* cb) {
        ComputeCommandEncoder* e = cb->computeCommandEncoder();
        e->setComputePipelineState(s);
        e->setTexture(src, 0);
        e->setSamplerState(sampler, 0);
        e->setTexture(dst, 1);
        e->dispatchThreadgroups(Size{2, 1, 1}, Size{1, 1, 1});
        e->endEncoding();
    });
    uint8_t got[8] = {};
    ASSERT_TRUE(dst->getBytes(got, 8, Region::make2D(0, 0, 2, 1), 0));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 8), (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
    sampler->release();
    src->release();
    dst->release();
    s->release();
}

TEST_F(GlMtlCompute, BlitEncodersCopyBetweenBuffersAndRefuseRangesOutsideThem) {
    const uint32_t words[4] = {1, 2, 3, 4};
    Buffer* a = Buffer::create(m_device, 16, words);
    Buffer* b = Buffer::create(m_device, 16);
    run([&](CommandBuffer* cb) {
        BlitCommandEncoder* e = cb->blitCommandEncoder();
        e->copyFromBuffer(a, 4, b, 0, 12);
        e->copyFromBuffer(a, 8, b, 12, 12);  // past a's end: refused
        e->endEncoding();
    });
    const auto* v = static_cast<const uint32_t*>(b->contents());
    EXPECT_EQ(std::vector<uint32_t>(v, v + 4), (std::vector<uint32_t>{2, 3, 4, 0}));
    a->release();
    b->release();
}

}  // namespace
}  // namespace platform::mtl
