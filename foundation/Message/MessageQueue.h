#pragma once
// The blocking queue of a message centre: handlers in arrival order.
//
// Once closed the queue refuses posts and wakes every waiter; closing and
// draining happen under the same mutex as posting, so a handler is either
// refused or found by the drain, never lost in between.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "foundation/Message/MessageHandler.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class MessageQueue {
public:
    // False (nothing queued) for a null handler or a closed queue.
    bool postMessage(const SharePtr<MessageHandler>& handler);
    // Blocks until a handler is queued and takes the oldest; null once closed.
    SharePtr<MessageHandler> waitForMessage();
    // The oldest handler or null; never blocks.
    SharePtr<MessageHandler> popMessage();
    int getMessageCount() const;

    // Refuses further posts, wakes every waiter and hands back what was queued.
    std::deque<SharePtr<MessageHandler>> close();
    bool isClosed() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    std::deque<SharePtr<MessageHandler>> m_handlers;
    bool m_closed = false;
};

}  // namespace LustrinEngine
