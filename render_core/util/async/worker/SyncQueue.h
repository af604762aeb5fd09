#pragma once
// A bounded, lock-protected FIFO between producers and one consumer.
//
// The consumer reads the head with Take() (blocking while empty) and removes it
// with Pop() only when it has finished with it, so the entry in use stays
// counted.  When the queue is full, put() follows the queuing policy:
//   BLOCK      the producer waits until Pop() frees a slot or the queue stops;
//   DROP_NEWEST the newest waiting entry is dropped and the new one appended;
//   DROP_OLDEST the oldest waiting entry is dropped and the new one is put in
//              its place, at the front of the waiting entries.
// An entry that the consumer has taken and not popped is never dropped: with
// nothing else to drop, the new entry is appended and the queue holds one entry
// over its capacity until the next Pop().
// After stop() every waiter wakes, put() refuses entries and Take() fails.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "foundation/log/VQELog.h"

namespace VRC {

enum QueuingPolicy : int {
    QP_BLOCK = 0,
    QP_DROP_NEWEST = 1,
    QP_DROP_OLDEST = 2,
};

template <typename T>
class SyncQueue {
public:
    static constexpr int kMarker = 111;

    SyncQueue(int capacity, QueuingPolicy policy)
        : m_capacity(capacity > 0 ? capacity : 1), m_policy(policy) {}
    ~SyncQueue() { m_flag = m_flag2 = 0; }
    SyncQueue(const SyncQueue&) = delete;
    SyncQueue& operator=(const SyncQueue&) = delete;

    // Adds an entry; false when the queue is stopped (the entry is not kept).
    // The result says nothing about entries dropped to make room.
    bool put(T& value) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop && m_policy == QP_BLOCK && static_cast<int>(m_entries.size()) >= m_capacity)
            m_notFull.wait(lock);
        if (m_stop) return false;
        if (static_cast<int>(m_entries.size()) >= m_capacity && dropOne()) {
            // Replaced a waiting entry: the pending count does not change.
            if (m_policy == QP_DROP_OLDEST)
                m_entries.insert(m_entries.begin() + (m_headTaken ? 1 : 0), value);
            else
                m_entries.push_back(value);
        } else {
            m_entries.push_back(value);
            ++m_pending;
        }
        m_notEmpty.notify_one();
        return true;
    }

    // Copies the head into `out` without removing it; blocks while empty.
    // False (out unchanged) once the queue is stopped.
    bool Take(T& out) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_entries.empty() && !m_stop) m_notEmpty.wait(lock);
        if (m_stop) return false;
        out = m_entries.front();
        m_headTaken = true;
        return true;
    }

    // Removes the head after the consumer has finished with it.
    void Pop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop || m_entries.empty()) return;
        m_entries.pop_front();
        --m_pending;
        m_headTaken = false;
        m_notFull.notify_one();
    }

    void stop() {
        if (m_flag != kMarker || m_flag2 != kMarker)
            VQE_LOGF("SyncQueue::stop flag=%d flag2=%d", m_flag, m_flag2);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

    // True when nothing is queued and nothing taken is still in use.
    bool isEmptyByExtern() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending == 0;
    }

    int size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_entries.size());
    }
    int capacity() const { return m_capacity; }
    QueuingPolicy policy() const { return m_policy; }
    bool isStopped() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    }

    // Guard markers: 111 while the object is alive; checked by the consumer.
    int flag() const { return m_flag; }
    int flag2() const { return m_flag2; }

private:
    // Drops one waiting entry by the policy; false when only an entry in use is left.
    bool dropOne() {
        const size_t firstWaiting = m_headTaken ? 1 : 0;
        if (m_entries.size() <= firstWaiting) return false;
        if (m_policy == QP_DROP_OLDEST)
            m_entries.erase(m_entries.begin() + firstWaiting);
        else
            m_entries.pop_back();
        return true;
    }

    int m_flag = kMarker;
    std::deque<T> m_entries;
    int m_pending = 0;
    int m_flag2 = kMarker;
    mutable std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    int m_capacity;
    bool m_stop = false;
    QueuingPolicy m_policy;
    bool m_headTaken = false;
};

}  // namespace VRC
