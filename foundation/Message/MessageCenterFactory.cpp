#include "foundation/Message/MessageCenterFactory.h"

#include <chrono>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {
constexpr int kLoopTaskTag = 0x4D43;  // "MC"
// A worker that cannot take the loop within this time is taken as lost.
constexpr auto kStartTimeout = std::chrono::seconds(10);
}  // namespace

MessageCenterFactory::MessageCenterFactory() : ThreadPool(0) {}

MessageCenterFactory::~MessageCenterFactory() = default;

SharePtr<MessageCenter> MessageCenterFactory::CreateMessageCenter(std::function<void()> threadStart) {
    SharePtr<MessageCenter> center(new MessageCenter());

    std::lock_guard<std::mutex> create(m_createLock);
    if (getIdleCount() == 0) AddThread(1);

    std::unique_lock<std::mutex> start(m_startLock);
    m_started = false;
    auto loop = [this, center, threadStart = std::move(threadStart)]() mutable {
        SharePtr<MessageCenter> running = std::move(center);
        {
            // Notified under the lock: once the creator sees m_started it may
            // return and the factory may go, so the signal must not be touched
            // after the lock is released.
            std::lock_guard<std::mutex> lock(m_startLock);
            m_started = true;
            m_startSignal.notify_all();
        }
        if (threadStart) threadStart();
        running->processMessageLoop();
        // The centre's reference goes here, on its own thread, once the loop is over.
    };
    if (!commit(kLoopTaskTag, std::move(loop)).valid()) {
        LE_LOGE("Message centre not created: the factory is stopped");
        return nullptr;
    }
    if (!m_startSignal.wait_for(start, kStartTimeout, [this] { return m_started; })) {
        clearTask(kLoopTaskTag);
        if (!m_started) {
            LE_LOGE("Message centre not created: no loop thread started");
            center->onDestroy();
            return nullptr;
        }
    }
    return center;
}

MessageCenterFactory* GetMessageCenterFactory() {
    // Never destroyed: its workers may still run loops at process exit.
    static MessageCenterFactory* factory = [] {
        auto* f = new MessageCenterFactory();
        f->retain();
        return f;
    }();
    return factory;
}

}  // namespace LustrinEngine
