#pragma once
// A fixed ring of pre-allocated slots carrying items between threads.
//
// Each side (push, pop) is owned by one thread at a time from request/try to
// confirm/discard.  Slot flags, indices and side ownership all change under one
// state mutex, and every wait re-checks its condition under that mutex, so a
// confirm on one side can never slip between the other side's check and its
// wait (no lost wake-up).  Any number of producers and consumers may use the
// queue; each side serialises its own users.
//
// T may offer `allocPkt(args...)`, called once per slot with the constructor's
// extra arguments, so an item owns its buffers for the queue's whole life.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/Thread/PktQue.h"
#include "foundation/log/VQELog.h"

namespace VQEBasic {

namespace detail {
template <typename U, typename... A>
auto callAllocPkt(U& item, int, A&... args) -> decltype(item.allocPkt(args...), void()) {
    item.allocPkt(args...);
}
template <typename U, typename... A>
void callAllocPkt(U&, long, A&...) {
    static_assert(sizeof...(A) == 0, "extra MutexQue arguments need an allocPkt(...) on the item type");
}
}  // namespace detail

template <typename T>
class MutexQue : public PktQue<T> {
public:
    template <typename... Args>
    explicit MutexQue(int slotCount, Args... args) {
        if (slotCount < 1) {
            VQE_LOGE("MutexQue: slot count %d is invalid, using 1", slotCount);
            slotCount = 1;
        }
        m_slotCount = slotCount;
        m_slots.reset(new Slot[slotCount]);
        for (int i = 0; i < slotCount; ++i) detail::callAllocPkt(m_slots[i].item, 0, args...);
    }
    ~MutexQue() override = default;

    MutexQue(const MutexQue&) = delete;
    MutexQue& operator=(const MutexQue&) = delete;

    T* push_request() override {
        std::unique_lock<std::mutex> lock(m_state);
        m_pushCv.wait(lock, [this] { return !m_pushSide.busy && !m_slots[m_writeIndex].full; });
        m_pushSide.take();
        return &m_slots[m_writeIndex].item;
    }

    T* push_try() override {
        std::lock_guard<std::mutex> lock(m_state);
        if (m_pushSide.busy || m_slots[m_writeIndex].full) return nullptr;
        m_pushSide.take();
        return &m_slots[m_writeIndex].item;
    }

    void push_confirm() override {
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (!m_pushSide.ownedByCaller("push_confirm")) return;
            m_slots[m_writeIndex].full = true;
            m_writeIndex = (m_writeIndex + 1) % m_slotCount;
            m_pushSide.busy = false;
        }
        m_popCv.notify_all();
        m_pushCv.notify_all();
    }

    void push_discard() override {
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (!m_pushSide.ownedByCaller("push_discard")) return;
            m_pushSide.busy = false;
        }
        m_pushCv.notify_all();
    }

    T* pop_request() override {
        std::unique_lock<std::mutex> lock(m_state);
        m_popCv.wait(lock, [this] { return !m_popSide.busy && m_slots[m_readIndex].full; });
        m_popSide.take();
        return &m_slots[m_readIndex].item;
    }

    T* pop_try() override {
        std::lock_guard<std::mutex> lock(m_state);
        if (m_popSide.busy || !m_slots[m_readIndex].full) return nullptr;
        m_popSide.take();
        return &m_slots[m_readIndex].item;
    }

    void pop_confirm() override {
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (!m_popSide.ownedByCaller("pop_confirm")) return;
            m_slots[m_readIndex].full = false;
            m_readIndex = (m_readIndex + 1) % m_slotCount;
            m_popSide.busy = false;
        }
        m_pushCv.notify_all();
        m_popCv.notify_all();
    }

    void pop_discard() override {
        {
            std::lock_guard<std::mutex> lock(m_state);
            if (!m_popSide.ownedByCaller("pop_discard")) return;
            m_popSide.busy = false;
        }
        m_popCv.notify_all();
    }

    bool is_empty() const override {
        std::lock_guard<std::mutex> lock(m_state);
        return !m_slots[m_readIndex].full;
    }

    bool is_full() const override {
        std::lock_guard<std::mutex> lock(m_state);
        return m_slots[m_writeIndex].full;
    }

    int slotCount() const { return m_slotCount; }

private:
    struct Slot {
        bool full = false;
        T item{};
    };

    // Ownership of one side between request/try and confirm/discard.
    struct Side {
        bool busy = false;
        std::thread::id owner;

        void take() {
            busy = true;
            owner = std::this_thread::get_id();
        }
        bool ownedByCaller(const char* what) const {
            if (busy && owner == std::this_thread::get_id()) return true;
            VQE_LOGE("MutexQue: %s without a matching request on this thread", what);
            return false;
        }
    };

    unsigned int m_readIndex = 0;
    unsigned int m_writeIndex = 0;
    int m_slotCount = 0;
    std::unique_ptr<Slot[]> m_slots;

    mutable std::mutex m_state;
    std::condition_variable m_pushCv;  // a slot or the push side became free
    std::condition_variable m_popCv;   // a slot was filled or the pop side became free
    Side m_pushSide;
    Side m_popSide;
};

}  // namespace VQEBasic
