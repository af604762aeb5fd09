#pragma once
// A blocking queue of small values between the frame thread and the
// detection stage.  `None` is the value that means "nothing" (fetch on an
// empty queue, and the stop marker of a stage loop).
//
// Every queue may share a PushSignal with others: it is bumped on each push,
// so one waiter can sleep until any of several queues changes (drain waits on
// the free and the finished queue at once) without spinning.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

namespace VQE {

// A counter that changes whenever one of the queues it is attached to gets a
// value.  Read `generation()` before checking the queues, then
// `waitChange(seen)`: a push in between is never missed.
class PushSignal {
public:
    uint64_t generation() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_generation;
    }
    void bump() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_generation;
        }
        m_cond.notify_all();
    }
    void waitChange(uint64_t seen) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [&] { return m_generation != seen; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint64_t m_generation = 0;
};

template <typename T, T None>
class Fifo {
public:
    Fifo() = default;
    explicit Fifo(PushSignal* signal) : m_signal(signal) {}
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;
    virtual ~Fifo() = default;

    void push(T value) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(value);
        }
        m_cond.notify_one();
        if (m_signal) m_signal->bump();
    }
    // Blocks until a value is there and takes the front one.
    T poll() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [&] { return !m_items.empty(); });
        T value = m_items.front();
        m_items.pop_front();
        return value;
    }
    // The front value taken out, or None when empty.
    T fetch() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty()) return None;
        T value = m_items.front();
        m_items.pop_front();
        return value;
    }
    // Appends when fewer than `limit` values wait (answer None); otherwise
    // the front value is taken out to make room and returned.
    T preempt(T value, size_t limit) {
        T dropped = None;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_items.size() >= limit && !m_items.empty()) {
                dropped = m_items.front();
                m_items.pop_front();
            }
            m_items.push_back(value);
        }
        m_cond.notify_one();
        if (m_signal) m_signal->bump();
        return dropped;
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }
    bool contains(T value) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const T& item : m_items)
            if (item == value) return true;
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::list<T> m_items;
    PushSignal* m_signal = nullptr;
};

}  // namespace VQE
