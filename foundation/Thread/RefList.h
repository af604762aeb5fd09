#pragma once
// A list that any thread fills without a lock and one thread drains.
//
// `insert` pushes at the head with a compare-and-swap.  `clear` and `sweep`
// take the whole list in one atomic exchange, so they never race with
// inserters; only one thread at a time may clear or sweep.

#include <atomic>
#include <utility>

namespace VQEBasic {

template <typename T>
class RefList {
public:
    struct Wrapper {
        Wrapper* next;
        T value;
    };

    RefList() = default;
    ~RefList() { clear(); }

    RefList(const RefList&) = delete;
    RefList& operator=(const RefList&) = delete;

    void insert(T value) {
        Wrapper* node = new Wrapper{m_head.load(std::memory_order_relaxed), std::move(value)};
        while (!m_head.compare_exchange_weak(node->next, node, std::memory_order_release,
                                             std::memory_order_relaxed)) {
        }
    }

    void clear() {
        Wrapper* node = m_head.exchange(nullptr, std::memory_order_acquire);
        while (node) {
            Wrapper* next = node->next;
            delete node;
            node = next;
        }
    }

    // Calls `done(value)` for every value, oldest first.  A value for which it
    // returns true is destroyed; one for which it returns false is inserted
    // again and seen by the next sweep.
    template <typename Pred>
    void sweep(Pred&& done) {
        Wrapper* node = reverse(m_head.exchange(nullptr, std::memory_order_acquire));
        while (node) {
            Wrapper* next = node->next;
            T value = std::move(node->value);
            delete node;
            if (!done(value)) insert(std::move(value));
            node = next;
        }
    }

    bool empty() const { return m_head.load(std::memory_order_acquire) == nullptr; }

    // Reverses a chain in place and returns its new first node.
    static Wrapper* reverse(Wrapper* node) {
        Wrapper* prev = nullptr;
        while (node) {
            Wrapper* next = node->next;
            node->next = prev;
            prev = node;
            node = next;
        }
        return prev;
    }

private:
    std::atomic<Wrapper*> m_head{nullptr};
};

}  // namespace VQEBasic
