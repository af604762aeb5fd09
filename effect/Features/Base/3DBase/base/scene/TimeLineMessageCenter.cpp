#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"

namespace VQE {

std::string vqe_timeline_message_info_st::getKey(const std::shared_ptr<vqe_timeline_message_base_st>& message) {
    return std::to_string(message->owner) + message->key + std::to_string(message->role);
}

void vqe_timeline_message_info_st::registerMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message) {
    if (!message || message->owner == 0) return;
    const std::string name = getKey(message);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages[name] = message;
}

void vqe_timeline_message_info_st::unRegisterMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message) {
    if (!message || message->owner == 0) return;
    const std::string name = getKey(message);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.erase(name);
}

size_t vqe_timeline_message_info_st::messageCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

void vqe_timeline_message_info_st::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
}

std::unordered_map<std::string, std::shared_ptr<vqe_timeline_message_base_st>>
vqe_timeline_message_info_st::snapshot() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

TimeLineMessageCenter::~TimeLineMessageCenter() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infos.clear();
}

TimeLineMessageCenter* TimeLineMessageCenter::getInstance() {
    static TimeLineMessageCenter* instance = new TimeLineMessageCenter();
    return instance;
}

void TimeLineMessageCenter::registerMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message) {
    if (!message) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& info = m_infos[message->key];
    if (!info) info = std::make_shared<vqe_timeline_message_info_st>();
    info->registerMessage(message);
}

void TimeLineMessageCenter::unregisterMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message) {
    if (!message) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_infos.find(message->key);
    if (it == m_infos.end()) return;
    if (it->second) it->second->unRegisterMessage(message);
    if (!it->second || it->second->messageCount() == 0) m_infos.erase(it);
}

void TimeLineMessageCenter::pushMessageSync(const std::string& key, vqe_timeline_message_data_base_st* data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_infos.find(key);
    if (it == m_infos.end() || !it->second) return;
    // Each registration is held for the length of its call.
    for (auto& entry : it->second->snapshot()) {
        std::shared_ptr<vqe_timeline_message_base_st> message = entry.second;
        if (message->callback) message->callback(key, data);
    }
}

size_t TimeLineMessageCenter::keyCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_infos.size();
}

void TimeLineMessageCenter::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infos.clear();
    ++m_generation;
}

uint64_t TimeLineMessageCenter::generation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

}  // namespace VQE
