#pragma once
// Intrusive reference counting for the scene-engine family.
//
// A new object starts with a count of 0; whoever keeps it calls retain(), and
// the release() that drops the count from 1 deletes it through the virtual
// destructor, on the thread that dropped the last reference.  reduce() gives a
// reference up without ever deleting (for objects whose life someone else ends).

#include <atomic>
#include <cstdint>

namespace LustrinEngine {

class RefBase {
public:
    RefBase() = default;
    // A copy is a new object: it does not inherit the original's references.
    RefBase(const RefBase&) : m_refCount(0) {}
    RefBase& operator=(const RefBase&) { return *this; }

    virtual void retain();
    virtual void release();
    virtual void reduce();
    virtual int getRefCount() const;

protected:
    virtual ~RefBase();

private:
    std::atomic<int32_t> m_refCount{0};
};

}  // namespace LustrinEngine
