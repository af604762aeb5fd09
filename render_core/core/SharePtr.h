#pragma once
// Owning pointer over a VRC::Referenced object: holding it takes a reference,
// dropping it releases one.

#include <cstddef>
#include <utility>

#include "render_core/core/Referenced.h"

namespace VRC {

template <class T>
class SharePtr {
public:
    SharePtr() noexcept = default;
    SharePtr(std::nullptr_t) noexcept {}
    SharePtr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->Ref();
    }
    SharePtr(const SharePtr& o) : SharePtr(o.m_ptr) {}
    template <class U>
    SharePtr(const SharePtr<U>& o) : SharePtr(o.get()) {}
    SharePtr(SharePtr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    ~SharePtr() { reset(); }

    // The new object is referenced before the old one is released, so
    // assigning an object that the old one keeps alive is safe.
    SharePtr& operator=(T* p) {
        if (p != m_ptr) {
            if (p) p->Ref();
            T* old = m_ptr;
            m_ptr = p;
            if (old) old->Unref();
        }
        return *this;
    }
    SharePtr& operator=(const SharePtr& o) { return *this = o.m_ptr; }
    template <class U>
    SharePtr& operator=(const SharePtr<U>& o) {
        return *this = o.get();
    }
    SharePtr& operator=(SharePtr&& o) noexcept {
        if (this != &o) {
            T* old = m_ptr;
            m_ptr = o.m_ptr;
            o.m_ptr = nullptr;
            if (old) old->Unref();
        }
        return *this;
    }

    void reset() {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old) old->Unref();
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool valid() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

template <class T, class U>
bool operator==(const SharePtr<T>& a, const SharePtr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const SharePtr<T>& a, const SharePtr<U>& b) { return a.get() != b.get(); }
template <class T>
bool operator==(const SharePtr<T>& a, std::nullptr_t) { return a.get() == nullptr; }
template <class T>
bool operator==(std::nullptr_t, const SharePtr<T>& a) { return a.get() == nullptr; }
template <class T>
bool operator!=(const SharePtr<T>& a, std::nullptr_t) { return a.get() != nullptr; }
template <class T>
bool operator!=(std::nullptr_t, const SharePtr<T>& a) { return a.get() != nullptr; }
template <class T>
bool operator==(const SharePtr<T>& a, const T* b) { return a.get() == b; }
template <class T>
bool operator!=(const SharePtr<T>& a, const T* b) { return a.get() != b; }
template <class T>
bool operator<(const SharePtr<T>& a, const SharePtr<T>& b) { return a.get() < b.get(); }

}  // namespace VRC
