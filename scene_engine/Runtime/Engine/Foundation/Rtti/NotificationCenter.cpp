#include "scene_engine/Runtime/Engine/Foundation/Rtti/NotificationCenter.h"

#include "render_core/util/message/MessageCenter.h"

namespace LustrinEngine {

bool NotificationCenter::attachMsgReceiver(uint32_t msgId, Receiver* receiver) {
    if (!receiver) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const MessageReceiver& r : m_receivers)
        if (r.receiver == receiver && (r.msgId == 0 || r.msgId == msgId)) return false;
    m_receivers.push_back({receiver, msgId});
    return true;
}

bool NotificationCenter::attachAllMsgsReceiver(Receiver* receiver) {
    detachAllMsgsReceiver(receiver);
    return attachMsgReceiver(0, receiver);
}

bool NotificationCenter::detachAllMsgsReceiver(Receiver* receiver) {
    if (!receiver) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    size_t before = m_receivers.size();
    for (size_t i = m_receivers.size(); i-- > 0;)
        if (m_receivers[i].receiver == receiver) m_receivers.erase(m_receivers.begin() + long(i));
    return m_receivers.size() != before;
}

bool NotificationCenter::detachMsgReceiver(uint32_t msgId, Receiver* receiver) {
    if (!receiver) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        if (m_receivers[i].receiver == receiver && m_receivers[i].msgId == msgId) {
            m_receivers.erase(m_receivers.begin() + long(i));
            return true;
        }
    }
    return false;
}

int64_t NotificationCenter::sendMessage(int msgId, int64_t first, int64_t second, const char* text) {
    bool dispatched = dispatchVrcMsgToReceiver(static_cast<unsigned int>(msgId), long(first), long(second), text);
    if (msgId < 0) return dispatched ? 1 : 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // By index into the live list: a handler may attach or detach while it
    // runs, and a receiver it detached is never called afterwards.
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        MessageReceiver r = m_receivers[i];
        if (!r.receiver) continue;
        if (r.msgId != 0 && int32_t(r.msgId) != msgId) continue;
        if (r.receiver->onMessage(msgId, first, second, text)) break;
    }
    return 0;
}

size_t NotificationCenter::receiverCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_receivers.size();
}

}  // namespace LustrinEngine
