#pragma once
// The holder of every reference-counted platform object of the Metal back
// end.  Assigning the object already held does nothing; otherwise the old one
// is released and the new one retained.  On destruction an object that is
// never freed (retain count at its largest) is left alone; any other is
// released, and the pointer cleared when it held the last reference.

#include "platform/metal/Object.h"

namespace LustrinEngine {

template <class T>
class objc_ptr {
public:
    objc_ptr() = default;
    objc_ptr(T* object) { assign(object); }  // NOLINT: holders take raw objects as assignment does
    objc_ptr(const objc_ptr& other) { assign(other.m_object); }
    objc_ptr& operator=(const objc_ptr& other) {
        assign(other.m_object);
        return *this;
    }
    objc_ptr& operator=(T* object) {
        assign(object);
        return *this;
    }
    ~objc_ptr() { reset(); }

    void reset() {
        if (!m_object) return;
        T* object = m_object;
        m_object = nullptr;
        if (object->retainCount() != platform::mtl::Object::kNeverFreedCount) object->release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void assign(T* object) {
        if (object == m_object) return;
        if (m_object) {
            uint64_t count = m_object->retainCount();
            if (count != platform::mtl::Object::kNeverFreedCount) m_object->release();
        }
        m_object = object;
        if (m_object) m_object->retain();
    }

    T* m_object = nullptr;
};

}  // namespace LustrinEngine
