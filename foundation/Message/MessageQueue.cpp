#include "foundation/Message/MessageQueue.h"

namespace LustrinEngine {

bool MessageQueue::postMessage(const SharePtr<MessageHandler>& handler) {
    if (!handler) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) return false;
        m_handlers.push_back(handler);
    }
    m_signal.notify_one();
    return true;
}

SharePtr<MessageHandler> MessageQueue::waitForMessage() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_signal.wait(lock, [this] { return m_closed || !m_handlers.empty(); });
    if (m_closed) return nullptr;
    SharePtr<MessageHandler> handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    return handler;
}

SharePtr<MessageHandler> MessageQueue::popMessage() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_handlers.empty()) return nullptr;
    SharePtr<MessageHandler> handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    return handler;
}

int MessageQueue::getMessageCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_handlers.size());
}

std::deque<SharePtr<MessageHandler>> MessageQueue::close() {
    std::deque<SharePtr<MessageHandler>> left;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        left.swap(m_handlers);
    }
    m_signal.notify_all();
    return left;
}

bool MessageQueue::isClosed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_closed;
}

}  // namespace LustrinEngine
