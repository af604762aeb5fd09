#include "foundation/Message/MessageCenter.h"

#include <google/protobuf/message_lite.h>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {
constexpr int kHandlersPerBubble = 16;
constexpr int kPoolPrefix = 8;
}  // namespace

MessageCenter::MessageCenter() = default;

MessageCenter::~MessageCenter() {
    cancelQueued();
    // Pools go with their last handler; dropping the centre's references is enough.
}

void MessageCenter::registerMessageHandlerFactory(const std::string& typeName, HandlerFactory factory) {
    std::lock_guard<std::mutex> lock(m_registryLock);
    bool fresh = m_factories.find(typeName) == m_factories.end();
    LE_ASSERT_RETURN(fresh);
    LE_ASSERT_RETURN(factory != nullptr);
    m_factories.emplace(typeName, std::move(factory));
}

void MessageCenter::createMessageHandlerPool(const std::string& typeName, int handlerSize) {
    std::lock_guard<std::mutex> lock(m_registryLock);
    bool fresh = m_pools.find(typeName) == m_pools.end();
    LE_ASSERT_RETURN(fresh);
    LE_ASSERT_RETURN(handlerSize > 0);
    // Rounded to 8 so every block, and the handler after its 8-byte prefix, stays 8-byte aligned.
    int blockSize = ((handlerSize + 7) & ~7) + kPoolPrefix;
    m_pools.emplace(typeName,
                    SharePtr<MessageHandlerPool>(new MessageHandlerPool(typeName.c_str(), blockSize,
                                                                        blockSize * kHandlersPerBubble)));
}

SharePtr<MessageHandler> MessageCenter::getMessageHandlerFromFactory(const google::protobuf::MessageLite& message,
                                                                     bool synchronous, void* context) {
    const std::string typeName = message.GetTypeName();
    HandlerFactory factory;
    SharePtr<MessageHandlerPool> pool;
    {
        std::lock_guard<std::mutex> lock(m_registryLock);
        auto f = m_factories.find(typeName);
        auto p = m_pools.find(typeName);
        if (f != m_factories.end() && p != m_pools.end()) {
            factory = f->second;
            pool = p->second;
        }
    }
    if (!factory) {
        LE_LOGE("No message handler registered for %s", typeName.c_str());
        LE_ASSERT_RETURN(false, nullptr);
    }
    return SharePtr<MessageHandler>(factory(pool.get(), message, synchronous, context));
}

bool MessageCenter::postMessage(const SharePtr<MessageHandler>& handler) {
    // The queue closes (under its own lock) when the centre is destroyed.
    return m_queue.postMessage(handler);
}

void MessageCenter::onPause() {
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (!m_destroyed) m_paused = true;
}

void MessageCenter::onResume() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_paused = false;
    }
    m_stateSignal.notify_all();
}

void MessageCenter::onDestroy() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_quit = true;
        m_destroyed = true;
        m_paused = false;
        m_waitingForPoster = false;
    }
    m_stateSignal.notify_all();
    cancelQueued();
}

void MessageCenter::notifyMessageThread() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_waitingForPoster = false;
    }
    m_stateSignal.notify_all();
}

void MessageCenter::cancelQueued() {
    for (auto& handler : m_queue.close()) handler->threadCancel();
}

void MessageCenter::processMessageLoop() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_destroyed) return;
        m_quit = false;
    }
    m_loopThread.store(std::this_thread::get_id(), std::memory_order_release);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            if (m_quit) break;
        }
        SharePtr<MessageHandler> handler = m_queue.waitForMessage();
        if (!handler) break;  // closed by onDestroy
        handler->onHandle();

        std::unique_lock<std::mutex> lock(m_stateLock);
        if (handler->isSynchronous()) {
            // Set before the poster wakes, so its notifyMessageThread finds the loop holding.
            m_waitingForPoster = true;
            handler->threadNotify();
            m_stateSignal.wait(lock, [this] { return !m_waitingForPoster || m_quit; });
        }
        m_stateSignal.wait(lock, [this] { return !m_paused || m_quit; });
    }
    m_loopThread.store(std::thread::id(), std::memory_order_release);
    cancelQueued();
}

bool MessageCenter::isDestroyed() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_destroyed;
}

bool MessageCenter::isWaitingForPoster() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_waitingForPoster;
}

SharePtr<MessageHandlerPool> MessageCenter::getMessageHandlerPool(const std::string& typeName) {
    std::lock_guard<std::mutex> lock(m_registryLock);
    auto it = m_pools.find(typeName);
    return it == m_pools.end() ? nullptr : it->second;
}

bool MessageCenter::isPaused() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_paused;
}

}  // namespace LustrinEngine
