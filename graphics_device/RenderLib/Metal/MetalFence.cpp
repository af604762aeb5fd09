#include "graphics_device/RenderLib/Metal/MetalFence.h"

#include "platform/metal/CommandBuffer.h"

namespace LustrinEngine {
namespace MTL {

void Semaphore::signal() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    m_cond.notify_one();
}

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

Fence::Fence() : m_semaphore(std::make_shared<Semaphore>()) {}

void Fence::adhere(platform::mtl::CommandBuffer* commandBuffer) {
    if (!commandBuffer) return;
    // The handler holds the semaphore itself: it may run after the fence is gone.
    std::shared_ptr<Semaphore> semaphore = m_semaphore;
    commandBuffer->addCompletedHandler([semaphore](platform::mtl::CommandBuffer*) { semaphore->signal(); });
    m_adhered = true;
}

void Fence::wait() {
    if (done()) return;
    m_semaphore->wait();
    m_done.store(1);
}

}  // namespace MTL
}  // namespace LustrinEngine
