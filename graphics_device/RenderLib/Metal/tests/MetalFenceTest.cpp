#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics_device/RenderLib/Metal/MetalFence.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/gl/GLContext.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {
namespace {

class Probe : public platform::mtl::Object {
public:
    explicit Probe(int* live) : m_live(live) { ++*m_live; }

protected:
    ~Probe() override { --*m_live; }

private:
    int* m_live;
};

TEST(MetalObjcPtr, HoldsOneReferenceAndIgnoresReassigningTheSameObject) {
    int live = 0;
    auto* p = new Probe(&live);
    {
        objc_ptr<Probe> a(p);
        EXPECT_EQ(p->retainCount(), 2u);
        a = p;
        EXPECT_EQ(p->retainCount(), 2u);
        objc_ptr<Probe> b = a;
        EXPECT_EQ(p->retainCount(), 3u);
        b = nullptr;
        EXPECT_EQ(p->retainCount(), 2u);
    }
    EXPECT_EQ(p->retainCount(), 1u);
    p->release();
    EXPECT_EQ(live, 0);
}

TEST(MetalObjcPtr, TheLastHolderFreesTheObject) {
    int live = 0;
    {
        objc_ptr<Probe> a;
        auto* p = new Probe(&live);
        a = p;
        p->release();  // only the holder keeps it
    }
    EXPECT_EQ(live, 0);
}

TEST(GlMetalFence, WaitBlocksUntilTheCommandBufferCompletedAndThenIsDone) {
    if (!platform::glAvailable()) GTEST_SKIP() << "no OpenGL ES";
    platform::mtl::Device* device = platform::mtl::Device::create();
    ASSERT_NE(device, nullptr);
    platform::mtl::AutoreleasePool pool;
    platform::mtl::CommandQueue* queue = device->newCommandQueue();
    platform::mtl::CommandBuffer* cb = queue->commandBuffer();
    std::atomic<bool> released{false};
    // The buffer's work waits for the test to let it go, so the fence is
    // pending for certain while the waiter starts.
    cb->record([&] {
        while (!released.load()) std::this_thread::yield();
    });
    MTL::Fence fence;
    fence.adhere(cb);
    EXPECT_TRUE(fence.adhered());
    cb->commit();
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        fence.wait();
        waited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waited.load());
    EXPECT_FALSE(fence.done());
    released = true;
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(fence.done());
    fence.wait();  // returns at once
    queue->release();
    device->release();
}

}  // namespace
}  // namespace LustrinEngine
