#pragma once
// Reference-counted objects of the Metal-shaped layer over OpenGL ES.
//
// Design rules:
//  - A new object (create*/new*) starts at count 1 and belongs to its caller,
//    who gives it up with release(); the last release deletes it.
//  - retainCount() reads the count; an object that is never freed (the
//    process-wide default device) reports kNeverFreedCount and ignores
//    retain/release.
//  - autorelease() hands one reference to the innermost AutoreleasePool of the
//    calling thread, released when that pool's scope ends.  Without a pool the
//    reference is released at once, with a log line (it would leak otherwise).
//  - Counts are atomic: any thread may retain and release.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::mtl {

class Object {
public:
    static constexpr uint64_t kNeverFreedCount = UINT64_MAX;

    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain();
    void release();
    uint64_t retainCount() const;
    // Returns this, for chaining: `return obj->autorelease();`.
    Object* autorelease();

protected:
    virtual ~Object() = default;
    void markNeverFreed() { m_neverFreed = true; }
    // Gives up one reference without deleting: true when it was the last one,
    // and the caller deletes the object once it is done with it.
    bool dropReference();

private:
    std::atomic<uint64_t> m_count{1};
    bool m_neverFreed = false;
};

// A scope that releases what was autoreleased inside it.  Pools nest per thread.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Objects the innermost pool of this thread will release (0 without a pool).
    static size_t pendingCount();

private:
    friend class Object;
    std::vector<Object*> m_objects;
    AutoreleasePool* m_outer;
};

// Autoreleases obj (may be null) and returns it with its own type.
template <class T>
T* autoreleased(T* obj) {
    if (obj) obj->autorelease();
    return obj;
}

}  // namespace platform::mtl
