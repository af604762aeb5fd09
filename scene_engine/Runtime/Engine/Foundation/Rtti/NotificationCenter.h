#pragma once
// The scene engine's process-wide message bus.  Every message goes first to
// the render core's dispatcher, so the effect framework hears it; messages
// with a non-negative id then reach the receivers attached here, in attach
// order, until one handles it.  A recursive mutex is held while delivering,
// so a receiver may attach or detach on the same thread.

#include <cstdint>
#include <mutex>
#include <vector>

namespace LustrinEngine {

class Receiver {
public:
    virtual ~Receiver() = default;
    // True when handled: delivery stops.
    virtual bool onMessage(int msgId, int64_t first, int64_t second, const char* text) = 0;
};

struct MessageReceiver {
    Receiver* receiver;
    uint32_t msgId;  // 0: every message
};

class NotificationCenter {
public:
    void init() {}
    void deinit() {}

    bool attachMsgReceiver(uint32_t msgId, Receiver* receiver);
    bool attachAllMsgsReceiver(Receiver* receiver);
    bool detachAllMsgsReceiver(Receiver* receiver);
    bool detachMsgReceiver(uint32_t msgId, Receiver* receiver);
    int64_t sendMessage(int msgId, int64_t first, int64_t second, const char* text);

    size_t receiverCount() const;

private:
    mutable std::recursive_mutex m_lock;
    std::vector<MessageReceiver> m_receivers;
};

}  // namespace LustrinEngine
