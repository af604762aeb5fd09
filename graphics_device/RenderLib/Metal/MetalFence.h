#pragma once
// The fence of one submitted recording.  adhere() hooks it to a command
// buffer's completion; wait() blocks until that completion (once: a fence
// already waited on returns at once).

#include <atomic>
#include <cstdint>
#include <memory>
#include <condition_variable>
#include <mutex>

namespace platform::mtl {
class CommandBuffer;
}

namespace LustrinEngine {
namespace MTL {

// A counting semaphore as the platform's dispatch semaphore, shared between
// the fence and the completion handler that signals it.
class Semaphore {
public:
    void signal();
    void wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    long m_count = 0;
};

class Fence {
public:
    Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    void adhere(platform::mtl::CommandBuffer* commandBuffer);
    bool done() const { return (m_done.load() & 1) != 0; }
    void wait();
    // Whether a command buffer carries this fence (adhere ran).
    bool adhered() const { return m_adhered; }

private:
    std::shared_ptr<Semaphore> m_semaphore;
    std::atomic<uint32_t> m_done{0};
    std::mutex m_mutex;
    bool m_adhered = false;
};

}  // namespace MTL
}  // namespace LustrinEngine
