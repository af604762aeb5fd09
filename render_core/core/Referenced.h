#pragma once
// Intrusive reference count of the render core's shared objects.
//
// A new object has count 0; the first SharePtr that takes it raises the count
// to 1, and the object deletes itself when the last reference is released.
// Factory functions return raw pointers at count 0 for the caller to wrap.
// Ref and Unref are atomic; everything else about an object is single-threaded.

#include <atomic>
#include <cstdint>

namespace VRC {

class Referenced {
public:
    Referenced() = default;
    // A copy is a new object: it starts unreferenced, whatever the source's count.
    Referenced(const Referenced&) : m_refCount(0) {}
    Referenced& operator=(const Referenced&) { return *this; }

    virtual void Ref();
    // Deletes the object when this was the last reference.
    virtual void Unref();
    virtual ~Referenced() = default;

    // Gives up one reference without deleting at zero: a holder hands its
    // reference to a caller who will wrap the object in a new SharePtr.
    void UnrefNoDelete() {
        if (m_refCount.load(std::memory_order_acquire) > 0)
            m_refCount.fetch_sub(1, std::memory_order_acq_rel);
    }

    int64_t getRefCount() const { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int64_t> m_refCount{0};
};

}  // namespace VRC
