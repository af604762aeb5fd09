#include "platform/notify/NotificationCenter.h"

#include <algorithm>
#include <memory>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // lives for the process
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Callback callback) {
    if (!observer || !callback) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back({observer, name, std::make_shared<Callback>(std::move(callback))});
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) {
                                       return e.observer == observer &&
                                              (name.empty() || e.name == name);
                                   }),
                    m_entries.end());
}

void NotificationCenter::postNotification(const Notification& notification) {
    std::vector<std::shared_ptr<Callback>> targets;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.name.empty() || e.name == notification.name) targets.push_back(e.callback);
    }
    for (const auto& cb : targets) (*cb)(notification);
}

void NotificationCenter::postNotificationName(const std::string& name, std::any object,
                                              std::map<std::string, std::any> userInfo) {
    postNotification(Notification{name, std::move(object), std::move(userInfo)});
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}

}  // namespace platform
