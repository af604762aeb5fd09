#pragma once
// Signals between the parts of an effect, by key: a part registers messages
// under a key, each with a callback; another part pushes the key with a data
// record and every callback registered for it runs at once, on the pushing
// thread.  The render manager owns one centre and hands it to the features
// in the frame bundle ("timeline_message_center").
//
// One owner has at most one registration per key and role: registering the
// same owner, key and role again replaces the earlier record.  A callback
// must not push to or register with the same centre (its lock is held).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace VQE {

// The payload handed to callbacks; the centre passes the pointer through.
struct vqe_timeline_message_data_base_st {
    virtual ~vqe_timeline_message_data_base_st() = default;
};

struct vqe_timeline_message_base_st {
    std::string key;
    uint64_t owner;  // identity of the registering object; the record's own address by default
    std::function<void(std::string, vqe_timeline_message_data_base_st*)> callback;
    int32_t role = 3;  // bit 0: the owner sends the key; bit 1: it receives it
    int32_t action = 0;
    vqe_timeline_message_base_st() : owner(reinterpret_cast<uintptr_t>(this)) {}
    virtual ~vqe_timeline_message_base_st() = default;
};

// The registrations of one key.
class vqe_timeline_message_info_st {
public:
    vqe_timeline_message_info_st() { m_messages.max_load_factor(1.0f); }
    ~vqe_timeline_message_info_st() { clear(); }

    void registerMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message);
    void unRegisterMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message);
    size_t messageCount();
    void clear();
    // Owner, key and role as decimal text and text, concatenated.
    static std::string getKey(const std::shared_ptr<vqe_timeline_message_base_st>& message);
    // A copy of the registrations, for calling them outside this lock.
    std::unordered_map<std::string, std::shared_ptr<vqe_timeline_message_base_st>> snapshot();

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<vqe_timeline_message_base_st>> m_messages;
};

class TimeLineMessageCenter {
public:
    TimeLineMessageCenter() { m_infos.max_load_factor(1.0f); }
    ~TimeLineMessageCenter();
    TimeLineMessageCenter(const TimeLineMessageCenter&) = delete;
    TimeLineMessageCenter& operator=(const TimeLineMessageCenter&) = delete;

    // A process-wide centre, never destroyed (render managers use their own).
    static TimeLineMessageCenter* getInstance();

    void registerMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message);
    void unregisterMessage(const std::shared_ptr<vqe_timeline_message_base_st>& message);
    void pushMessageSync(const std::string& key, vqe_timeline_message_data_base_st* data);
    size_t keyCount();
    // Forgets every registration; those who registered see a new generation
    // and register again.
    void clear();
    uint64_t generation();

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<vqe_timeline_message_info_st>> m_infos;
    uint64_t m_generation = 0;
};

}  // namespace VQE
