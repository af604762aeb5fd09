#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/Metal/tests/MetalRendererFixture.h"

namespace LustrinEngine {
namespace {

using calv_testing::EngineLogCapture;

class GlRendererMetalBuffer : public mtl_testing::MetalRendererFixture {};

TEST_P(GlRendererMetalBuffer, StrideAndLengthFollowTheTypesAlignment) {
    const struct {
        int type;
        int size;
        int stride;
        size_t length;
    } cases[] = {
        {0, 10, 12, 12}, {1, 13, 16, 16}, {5, 20, 32, 32}, {3, 10, 10, 10}, {2, 7, 7, 7},
        {8, 9, 9, 9},    {0, 0, 0, 1},    {4, 10, 0, 10},  {6, 0, 0, 1},    {9, 33, 0, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
        handle_DeviceBuffer_t* h = m_r->createBuffer(static_cast<BufferType>(c.type), BufferUsage::Static, c.size,
                                                     nullptr, "b");
        MTL::Buffer* b = m_r->registeredBuffer(h);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_stride, c.stride);
        EXPECT_EQ(b->m_size, c.size);
        EXPECT_EQ(b->m_buffer->length(), c.length);
        m_r->destroyBuffer(h);
        EXPECT_EQ(m_r->registeredBuffer(h), nullptr);
    }
}

TEST_P(GlRendererMetalBuffer, RenewSmallerKeepsTheBufferAndLargerReplacesIt) {
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    handle_DeviceBuffer_t* h = m_r->createBuffer(BufferType::Vertex, BufferUsage::Dynamic, 8, first, nullptr);
    MTL::Buffer* b = m_r->registeredBuffer(h);
    ASSERT_NE(b, nullptr);
    platform::mtl::Buffer* before = b->m_buffer.get();
    const uint8_t small[3] = {9, 9, 9};
    m_r->renewBuffer(h, 3, small);
    EXPECT_EQ(b->m_buffer.get(), before);
    EXPECT_EQ(b->m_size, 8);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(m_r->mapBuffer(h)), static_cast<uint8_t*>(m_r->mapBuffer(h)) + 8),
              (std::vector<uint8_t>{9, 9, 9, 4, 5, 6, 7, 8}));
    std::vector<uint8_t> large(40, 7);
    m_r->renewBuffer(h, 40, large.data());
    EXPECT_NE(b->m_buffer.get(), before);
    EXPECT_EQ(b->m_size, 40);
    EXPECT_EQ(b->m_buffer->length(), 40u);
    EXPECT_EQ(b->m_stride, 8);  // left as it was
    EXPECT_EQ(static_cast<uint8_t*>(m_r->mapBuffer(h))[39], 7);
    m_r->destroyBuffer(h);
}

TEST_P(GlRendererMetalBuffer, UpdatesStayInsideTheBufferAndUnknownHandlesAreIgnored) {
    handle_DeviceBuffer_t* h = m_r->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 20, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    m_r->updateBuffer(h, 28, 4, bytes);  // the last bytes of the 32-byte buffer
    EXPECT_EQ(static_cast<uint8_t*>(m_r->mapBuffer(h))[31], 4);
    EngineLogCapture log;
    m_r->updateBuffer(h, 30, 4, bytes);
    m_r->updateBuffer(h, -1, 2, bytes);
    EXPECT_EQ(log.count("outside the buffer"), 2);
    EXPECT_EQ(static_cast<uint8_t*>(m_r->mapBuffer(h))[30], 3);  // untouched by the refused write

    MTL::Buffer stranger;
    auto* unknown = MTL::toHandle(&stranger);
    EXPECT_EQ(m_r->mapBuffer(unknown), nullptr);
    m_r->updateBuffer(unknown, 0, 4, bytes);
    m_r->renewBuffer(unknown, 4, bytes);
    m_r->destroyBuffer(unknown);
    EXPECT_EQ(m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, -4, nullptr, nullptr), nullptr);
    m_r->destroyBuffer(h);
}

TEST_P(GlRendererMetalBuffer, ReleaseResourcesFreesEveryRegisteredBuffer) {
    handle_DeviceBuffer_t* a = m_r->createBuffer(BufferType::Vertex, BufferUsage::Static, 4, nullptr, nullptr);
    handle_DeviceBuffer_t* b = m_r->createBuffer(BufferType::Index, BufferUsage::Static, 4, nullptr, nullptr);
    ASSERT_NE(m_r->registeredBuffer(a), nullptr);
    platform::mtl::Buffer* storage = m_r->registeredBuffer(a)->m_buffer.get();
    storage->retain();
    EXPECT_EQ(storage->retainCount(), 2u);
    m_r->releaseResources(false);
    EXPECT_EQ(m_r->registeredBuffer(a), nullptr);
    EXPECT_EQ(m_r->registeredBuffer(b), nullptr);
    EXPECT_EQ(storage->retainCount(), 1u);  // the record let its storage go
    storage->release();
}

INSTANTIATE_TEST_SUITE_P(GlBothGenerations, GlRendererMetalBuffer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Current" : "Legacy"; });

}  // namespace
}  // namespace LustrinEngine
