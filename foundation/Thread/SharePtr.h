#pragma once
// Holds one reference of a RefBase-derived object: retains on taking a
// pointer, releases on dropping it.

#include <cstddef>
#include <type_traits>
#include <utility>

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

template <class T>
class SharePtr {
public:
    SharePtr() = default;
    SharePtr(std::nullptr_t) {}
    SharePtr(T* ptr) : m_ptr(ptr) { if (m_ptr) m_ptr->retain(); }
    SharePtr(const SharePtr& other) : SharePtr(other.m_ptr) {}
    SharePtr(SharePtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    SharePtr(const SharePtr<U>& other) : SharePtr(other.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    SharePtr(SharePtr<U>&& other) noexcept : m_ptr(other.detach()) {}
    ~SharePtr() { if (m_ptr) m_ptr->release(); }

    SharePtr& operator=(const SharePtr& other) { reset(other.m_ptr); return *this; }
    SharePtr& operator=(SharePtr&& other) noexcept {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    SharePtr& operator=(T* ptr) { reset(ptr); return *this; }
    SharePtr& operator=(std::nullptr_t) { reset(); return *this; }

    // Retains the new pointer before releasing the old one, so self-assignment is safe.
    void reset(T* ptr = nullptr) {
        if (ptr) ptr->retain();
        T* old = m_ptr;
        m_ptr = ptr;
        if (old) old->release();
    }
    // Gives up the held reference without releasing it.
    T* detach() { T* p = m_ptr; m_ptr = nullptr; return p; }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

template <class T, class U>
bool operator==(const SharePtr<T>& a, const SharePtr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const SharePtr<T>& a, const SharePtr<U>& b) { return a.get() != b.get(); }
template <class T>
bool operator==(const SharePtr<T>& a, std::nullptr_t) { return !a; }
template <class T>
bool operator!=(const SharePtr<T>& a, std::nullptr_t) { return static_cast<bool>(a); }

template <class T, class... Args>
SharePtr<T> makeShare(Args&&... args) {
    return SharePtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace LustrinEngine
