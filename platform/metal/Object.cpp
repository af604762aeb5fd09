#include "platform/metal/Object.h"

#include <cstdio>

namespace platform::mtl {

namespace {
thread_local AutoreleasePool* t_pool = nullptr;
}

void Object::retain() {
    if (m_neverFreed) return;
    m_count.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() {
    if (m_neverFreed) return;
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool Object::dropReference() {
    if (m_neverFreed) return false;
    return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

uint64_t Object::retainCount() const {
    return m_neverFreed ? kNeverFreedCount : m_count.load(std::memory_order_acquire);
}

Object* Object::autorelease() {
    if (!t_pool) {
        std::fprintf(stderr, "[mtl] autorelease without a pool: released at once\n");
        release();
        return this;
    }
    t_pool->m_objects.push_back(this);
    return this;
}

AutoreleasePool::AutoreleasePool() : m_outer(t_pool) { t_pool = this; }

AutoreleasePool::~AutoreleasePool() {
    // Releasing may autorelease again (a destructor handing off a member):
    // drain until nothing is left, still as the innermost pool.
    while (!m_objects.empty()) {
        std::vector<Object*> objects;
        objects.swap(m_objects);
        for (Object* obj : objects) obj->release();
    }
    t_pool = m_outer;
}

size_t AutoreleasePool::pendingCount() { return t_pool ? t_pool->m_objects.size() : 0; }

}  // namespace platform::mtl
