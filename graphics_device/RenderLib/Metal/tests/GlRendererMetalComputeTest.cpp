// Compute dispatch of both Metal generations: the threads per threadgroup of
// a kernel's name reach the GPU, storage buffers come back with what the
// kernel wrote, and the sequence's encoders change hands as dispatches,
// draws and endCompute ask.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "platform/metal/ComputePass.h"

namespace LustrinEngine {
namespace {

// Every invocation writes its threadgroup's size and the grid's size into the
// slot of its global index (x-major over an 8-wide threadgroup).
const char* kKernel = R"(#version 320 es
#pragma function k_8x8x1 kernel
layout(std430, binding = 1) buffer Out { uvec4 values[]; };
void main() {
    uint index = gl_GlobalInvocationID.y * (gl_NumWorkGroups.x * gl_WorkGroupSize.x) + gl_GlobalInvocationID.x;
    values[index] = uvec4(gl_WorkGroupSize.x, gl_WorkGroupSize.y, gl_WorkGroupSize.z, gl_NumWorkGroups.x);
}
)";

class GlRendererMetalCompute : public mtl_testing::MetalRendererFixture {
protected:
    void SetUp() override {
        mtl_testing::MetalRendererFixture::SetUp();
        if (!m_r) return;
        ShaderDesc d;
        d.stage = LTGShaderType::COMPUTE;
        d.data = kKernel;
        d.size = static_cast<int>(std::strlen(kKernel) + 1);
        m_pipeline = m_r->createPipeline(d);
        ASSERT_NE(m_pipeline, nullptr);
        m_entity = m_r->createEntity(m_pipeline);
        ASSERT_NE(m_entity, nullptr);
        m_out = m_r->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, kEntries * 16, nullptr, "out");
        ASSERT_NE(m_out, nullptr);
        SharePtr<DeviceProperty> p(new DeviceProperty("Out", static_cast<SymbolType>(200), 1, &m_out, true));
        m_r->apply(m_entity, p.get(), 1);
    }
    void TearDown() override {
        if (m_r) {
            m_r->destroyEntity(m_entity);
            m_r->destroyPipeline(m_pipeline);
            m_r->destroyBuffer(m_out);
        }
        mtl_testing::MetalRendererFixture::TearDown();
    }
    std::vector<uint32_t> results() {
        std::vector<uint32_t> out(kEntries * 4);
        std::memcpy(out.data(), m_r->mapBuffer(m_out), out.size() * 4);
        return out;
    }
    static constexpr int kEntries = 256;
    handle_ComputePipeline_t* m_pipeline = nullptr;
    handle_ComputeEntity_t* m_entity = nullptr;
    handle_DeviceBuffer_t* m_out = nullptr;
};

TEST_P(GlRendererMetalCompute, AKernelNamedK8x8x1RunsThreadgroupsOf8By8By1) {
    handle_DeviceSequence_t* seq = m_r->createSequence();
    m_r->beginSequence(seq, true);
    m_r->beginCompute(seq);
    m_r->dispatch(m_entity, 2, 1, 1, seq);
    m_r->endCompute(seq);
    m_r->endSequence(seq);
    m_r->wait(m_r->submit(seq));
    m_r->destroySequence(seq);
    const std::vector<uint32_t> v = results();
    // Two groups of 64 threads fill entries 0..127 and nothing beyond.
    for (int i = 0; i < kEntries; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint32_t> got(v.begin() + i * 4, v.begin() + i * 4 + 4);
        EXPECT_EQ(got, i < 128 ? (std::vector<uint32_t>{8, 8, 1, 2}) : (std::vector<uint32_t>{0, 0, 0, 0}));
    }
}

TEST_P(GlRendererMetalCompute, EndComputeEndsItsOwnEncoderAndTheNextDispatchOpensANewOne) {
    handle_DeviceSequence_t* seq = m_r->createSequence();
    m_r->beginSequence(seq, true);
    MTL::Sequence* s = MTL::toSequence(seq);
    m_r->dispatch(m_entity, 1, 1, 1, seq);
    objc_ptr<platform::mtl::CommandEncoder> first = s->m_encoder;
    auto* compute = dynamic_cast<platform::mtl::ComputeCommandEncoder*>(first.get());
    ASSERT_NE(compute, nullptr);
    m_r->dispatch(m_entity, 1, 1, 1, seq);  // the open compute encoder is reused
    EXPECT_EQ(s->m_encoder.get(), first.get());
    EXPECT_EQ(compute->dispatchCount(), 2);
    m_r->endCompute(seq);
    EXPECT_TRUE(first->ended());
    EXPECT_FALSE(s->m_encoder);
    m_r->dispatch(m_entity, 1, 1, 1, seq);
    EXPECT_NE(s->m_encoder.get(), first.get());
    m_r->endSequence(seq);
    m_r->wait(m_r->submit(seq));
    m_r->destroySequence(seq);
    EXPECT_EQ(results()[0], 8u);
}

TEST_P(GlRendererMetalCompute, ADispatchAfterItsPipelineIsDestroyedIsRefusedWithOneLine) {
    m_r->destroyPipeline(m_pipeline);
    m_pipeline = nullptr;
    // Binding and dispatching reach nothing of the destroyed pipeline.
    SharePtr<DeviceProperty> p(new DeviceProperty("Out", static_cast<SymbolType>(200), 1, &m_out, true));
    m_r->apply(m_entity, p.get(), 1);
    calv_testing::EngineLogCapture log;
    handle_DeviceSequence_t* seq = m_r->createSequence();
    m_r->beginSequence(seq, true);
    m_r->dispatch(m_entity, 2, 1, 1, seq);
    EXPECT_FALSE(MTL::toSequence(seq)->m_encoder);
    m_r->endSequence(seq);
    m_r->wait(m_r->submit(seq));
    m_r->destroySequence(seq);
    EXPECT_EQ(log.count("whose pipeline was destroyed"), 1);
    EXPECT_EQ(results(), std::vector<uint32_t>(kEntries * 4, 0u));
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalCompute, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
