// The GLES3 renderer's buffers and fences on a real OpenGL ES 3 context:
// aligned copy sizes, writes, maps, reallocation, copy-index changes that
// reach the passes reading a buffer, and fences waited on from another thread.

#include <gtest/gtest.h>
#include <GLES3/gl3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/tests/EngineLogCapture.h"
#include "graphics_device/RenderLib/GLES30/FenceGLES30.h"
#include "graphics_device/RenderLib/GLES30/tests/RendererGLES30Fixture.h"

namespace {

using namespace LustrinEngine;
using calv_testing::EngineLogCapture;
using gles_testing::GlRendererGLES30Fixture;

class GlRendererGLES30Buffers : public GlRendererGLES30Fixture {
protected:
    static GL::Buffer* record(handle_DeviceBuffer_t* handle) { return reinterpret_cast<GL::Buffer*>(handle); }
    // The buffer's bytes, read through a read-only map.
    static std::vector<unsigned char> contents(handle_DeviceBuffer_t* handle) {
        const GL::Buffer* buffer = GL::bufferOf(handle);
        glBindBuffer(buffer->target, buffer->name);
        std::vector<unsigned char> bytes(static_cast<size_t>(buffer->size));
        if (const void* p = glMapBufferRange(buffer->target, 0, buffer->size, GL_MAP_READ_BIT)) {
            std::memcpy(bytes.data(), p, bytes.size());
            glUnmapBuffer(buffer->target);
        }
        glBindBuffer(buffer->target, 0);
        return bytes;
    }
};

TEST_F(GlRendererGLES30Buffers, CopySizesFollowTheKindsAlignment) {
    GLint uniformAlignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
    ASSERT_GT(uniformAlignment, 0);
    struct Case {
        BufferType type;
        GLenum target;
        int64_t copySize;
    };
    const Case cases[] = {
        {BufferType::Vertex, GL_ARRAY_BUFFER, 128},
        {BufferType::Index, GL_ELEMENT_ARRAY_BUFFER, 128},
        {BufferType::Uniform, GL_UNIFORM_BUFFER, (100 + uniformAlignment - 1) / uniformAlignment * uniformAlignment},
        {BufferType::PixelUnpack, GL_PIXEL_UNPACK_BUFFER, 0},
        {BufferType::PixelPack, GL_PIXEL_PACK_BUFFER, 0},
        {BufferType::TransformFeedback, GL_TRANSFORM_FEEDBACK_BUFFER, 0},
    };
    for (const Case& c : cases) {
        handle_DeviceBuffer_t* buffer = device->createBuffer(c.type, BufferUsage::Static, 100, nullptr, "b");
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(record(buffer)->target, c.target);
        EXPECT_EQ(record(buffer)->alignedCopySize, c.copySize) << static_cast<int>(c.type);
        EXPECT_EQ(device->bufferBytes(), 100);
        device->destroyBuffer(buffer);
        EXPECT_EQ(device->bufferBytes(), 0);
    }
    EngineLogCapture log;
    EXPECT_EQ(device->createBuffer(static_cast<BufferType>(9), BufferUsage::Static, 16, nullptr, "x"), nullptr);
    EXPECT_EQ(device->createBuffer(BufferType::Vertex, BufferUsage::Static, -1, nullptr, "x"), nullptr);
    EXPECT_EQ(log.count("createBuffer()"), 2);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Buffers, DataUpdatesMapsAndRenewals) {
    std::vector<unsigned char> initial(64);
    for (size_t i = 0; i < initial.size(); ++i) initial[i] = static_cast<unsigned char>(i);
    handle_DeviceBuffer_t* buffer =
        device->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 64, initial.data(), "u");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(contents(buffer), initial);

    const unsigned char patch[4] = {200, 201, 202, 203};
    device->updateBuffer(buffer, 8, 4, patch);
    std::vector<unsigned char> expected = initial;
    std::memcpy(expected.data() + 8, patch, 4);
    EXPECT_EQ(contents(buffer), expected);

    auto* mapped = static_cast<unsigned char*>(device->mapBuffer(buffer));
    ASSERT_NE(mapped, nullptr);
    mapped[0] = 99;
    mapped[63] = 98;
    device->unmapBuffer(buffer);
    expected[0] = 99;
    expected[63] = 98;
    EXPECT_EQ(contents(buffer), expected) << "a write map keeps the bytes it does not write";

    EngineLogCapture log;
    device->updateBuffer(buffer, 62, 4, patch);  // past the end: refused, nothing written
    EXPECT_EQ(log.count("updateBuffer()"), 1);
    EXPECT_EQ(contents(buffer), expected);

    const std::vector<unsigned char> renewed(200, 7);
    device->renewBuffer(buffer, 200, renewed.data());
    EXPECT_EQ(device->bufferBytes(), 200);
    EXPECT_EQ(contents(buffer), renewed);
    device->destroyBuffer(buffer);
    EXPECT_EQ(device->bufferBytes(), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Buffers, HandlesTheDeviceDoesNotHoldAreIgnored) {
    handle_DeviceBuffer_t* buffer = device->createBuffer(BufferType::Vertex, BufferUsage::Static, 32, nullptr, "v");
    device->destroyBuffer(buffer);
    GL::Buffer stranger;
    auto* strangerHandle = reinterpret_cast<handle_DeviceBuffer_t*>(&stranger);
    for (handle_DeviceBuffer_t* handle : {buffer, strangerHandle, static_cast<handle_DeviceBuffer_t*>(nullptr)}) {
        EXPECT_EQ(device->mapBuffer(handle), nullptr);
        device->unmapBuffer(handle);
        device->updateBuffer(handle, 0, 4, "abcd");
        device->renewBuffer(handle, 8, nullptr);
        device->destroyBuffer(handle);
    }
    EXPECT_EQ(stranger.size, 0);
    EXPECT_EQ(device->bufferBytes(), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlRendererGLES30Buffers, ACopyIndexChangeAsksTheReadingPassesToRebuild) {
    struct Case {
        BufferType type;
        int flag;
    };
    for (const Case& c : {Case{BufferType::Uniform, 0x20}, Case{BufferType::Index, 0x8},
                          Case{BufferType::Vertex, 0x4}, Case{BufferType::PixelUnpack, 0}}) {
        handle_DeviceBuffer_t* buffer = device->createBuffer(c.type, BufferUsage::Dynamic, 16, nullptr, "b");
        PassGLES2 reader, other;
        reader.dirty = 0x1;
        record(buffer)->users.insert(&reader);
        device->updateIndex(record(buffer));
        EXPECT_EQ(reader.dirty.load(), 0x1 | c.flag) << static_cast<int>(c.type);
        EXPECT_EQ(other.dirty.load(), 0);
        device->destroyBuffer(buffer);
    }
}

// ------------------------------------------------------------ copies and their fences

// What checkFence does with the copy the next write goes to, by what last read it.
TEST_F(GlRendererGLES30Buffers, CheckFenceWaitsOnlyForCopiesReadBySubmittedWork) {
    enum class Reader { None, Placed, Unplaced, Unfenced };
    struct Case {
        const char* name;
        int copyCount;
        Reader current;     // what read the current copy (copy 0)
        Reader next;        // what read copy 1 (rings only)
        bool free;          // the result
        int nextCopyIndex;  // after the check
    };
    const Case cases[] = {
        {"never read", 1, Reader::None, Reader::None, true, 0},
        {"read by submitted work", 1, Reader::Placed, Reader::None, true, 0},
        {"read by work not yet submitted", 1, Reader::Unplaced, Reader::None, false, 0},
        {"read without a fence", 1, Reader::Unfenced, Reader::None, false, 0},
        {"ring: current copy free", 2, Reader::None, Reader::Placed, true, 0},
        {"ring: current read, next free", 2, Reader::Unplaced, Reader::None, true, 1},
        {"ring: both read, next submitted", 2, Reader::Unplaced, Reader::Placed, true, 1},
        {"ring: both read, next not submitted", 2, Reader::Placed, Reader::Unplaced, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle_DeviceBuffer_t* handle = device->createBuffer(BufferType::Uniform, BufferUsage::Dynamic, 16, nullptr, "u");
        GL::Buffer* buffer = record(handle);
        buffer->copyCount = c.copyCount;
        buffer->fences.resize(static_cast<size_t>(c.copyCount));
        auto read = [&](int copy, Reader reader) {
            if (reader == Reader::None) return;
            buffer->usedCopies |= 1u << copy;
            if (reader == Reader::Unfenced) return;
            buffer->fences[static_cast<size_t>(copy)] = device->makeSharedFence();
            if (reader == Reader::Placed) buffer->fences[static_cast<size_t>(copy)]->adhere();
        };
        read(0, c.current);
        if (c.copyCount > 1) read(1, c.next);
        const std::shared_ptr<GL::Fence> written = buffer->fences[static_cast<size_t>(c.nextCopyIndex)];

        // Run on another thread: a check that waited for an unplaced fence
        // would never return; placing the fences afterwards releases it.
        std::atomic<bool> returned{false};
        bool free = false;
        std::thread checker([&] {
            // A context of the device's share group, as any thread that maps has.
            auto context = platform::GLContext::create(platform::GLApi::ES3, m_context->shareGroup());
            platform::GLContext::setCurrent(context.get());
            free = device->checkFence(buffer);
            returned = true;
            platform::GLContext::setCurrent(nullptr);
        });
        for (int i = 0; i < 100 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(returned.load()) << "checkFence waited for work that was never submitted";
        if (!returned)
            for (auto& fence : buffer->fences)
                if (fence) fence->adhere();
        checker.join();

        EXPECT_EQ(free, c.free);
        EXPECT_EQ(buffer->nextCopyIndex, c.nextCopyIndex);
        if (c.free) {
            EXPECT_FALSE(buffer->usedCopies >> c.nextCopyIndex & 1u) << "a copy seen free is no longer marked read";
            EXPECT_EQ(buffer->fences[static_cast<size_t>(c.nextCopyIndex)], nullptr);
        }
        if (written && c.free) EXPECT_TRUE(written->done()) << "the copy's fence was waited for";
        device->destroyBuffer(handle);
    }
    // New storage from a renewal is read by nothing.
    handle_DeviceBuffer_t* handle = device->createBuffer(BufferType::Vertex, BufferUsage::Dynamic, 16, nullptr, "v");
    record(handle)->usedCopies = 1;
    record(handle)->fences[0] = device->makeSharedFence();
    device->renewBuffer(handle, 32, nullptr);
    EXPECT_EQ(record(handle)->usedCopies, 0u);
    EXPECT_EQ(record(handle)->fences[0], nullptr);
    EXPECT_TRUE(device->checkFence(record(handle)));
    device->destroyBuffer(handle);
    // A data write GL may still have pending is followed by no fence: the
    // next map lets GL synchronise, until fenced work that follows it is done.
    const unsigned char bytes[16] = {};
    handle = device->createBuffer(BufferType::Vertex, BufferUsage::Dynamic, 16, bytes, "v");
    EXPECT_FALSE(device->checkFence(record(handle))) << "after the initial data";
    device->renewBuffer(handle, 16, nullptr);
    EXPECT_TRUE(device->checkFence(record(handle)));
    device->updateBuffer(handle, 0, 4, bytes);
    EXPECT_FALSE(device->checkFence(record(handle))) << "after a sub-data write";
    record(handle)->fences[0] = device->makeSharedFence();  // a submitted draw after the write
    record(handle)->fences[0]->adhere();
    EXPECT_TRUE(device->checkFence(record(handle)));
    device->renewBuffer(handle, 16, bytes);
    EXPECT_FALSE(device->checkFence(record(handle))) << "after a renewal with data";
    device->destroyBuffer(handle);
    GL::Buffer stranger;
    EXPECT_FALSE(device->checkFence(&stranger));
    CALV_EXPECT_NO_GL_ERROR();
}

// ------------------------------------------------------------ fences

TEST_F(GlRendererGLES30Buffers, AFenceIsNotDoneBeforeItIsPlacedAndWaitBlocksUntilThen) {
    std::shared_ptr<GL::Fence> fence = device->makeSharedFence();
    ASSERT_NE(dynamic_cast<GL::FenceGLES30*>(fence.get()), nullptr);
    EXPECT_FALSE(fence->done());
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        fence->wait();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "wait returned before the fence was placed";
    fence->adhere();
    waiter.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(fence->done());

    std::unique_ptr<GL::Fence> plain(device->createFence());
    ASSERT_NE(dynamic_cast<GL::FenceGLES30*>(plain.get()), nullptr);
    plain->adhere();
    glFinish();
    EXPECT_TRUE(plain->done());
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
