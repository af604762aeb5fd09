#pragma once
// The process-wide notification centre that the mobile platform offers apps:
// named notifications with an optional object and a small user-info table,
// delivered synchronously, on the posting thread, to every observer of the name.
//
// Design rules:
//  - An observer is identified by an opaque key (usually its address); it
//    removes itself before it goes away.  Callbacks run outside the centre's
//    lock, so an observer may add or remove observers or post from a callback.
//  - An observer removed on another thread while a post is delivering may still
//    receive that one notification; callbacks that can outlive their owner
//    should hold a weak reference to it.
//  - The embedding application posts the lifecycle names below.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

constexpr const char* kNotificationDidEnterBackground = "NotificationDidEnterBackground";
constexpr const char* kNotificationDidEnterForeground = "NotificationDidEnterForeground";

struct Notification {
    std::string name;
    std::any object;
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name`; an empty name observes every notification.
    void addObserver(const void* observer, const std::string& name, Callback callback);
    // Removes the observer's registrations for `name` (every name when empty).
    void removeObserver(const void* observer, const std::string& name = std::string());
    void postNotification(const Notification& notification);
    void postNotificationName(const std::string& name, std::any object = {},
                              std::map<std::string, std::any> userInfo = {});

    size_t observerCount() const;

private:
    struct Entry {
        const void* observer;
        std::string name;
        std::shared_ptr<Callback> callback;
    };
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

}  // namespace platform
