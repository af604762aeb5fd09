#pragma once
// Reference counting of the RTC host SDK: every object that crosses the
// host boundary (providers, extensions, frames, filter controls) is counted,
// and each side holds its references through tavro_refptr.
//
// Design rules: counts are atomic, so references may be taken and dropped on
// any thread; an object deletes itself when its last reference goes.

#include <atomic>
#include <cstdint>
#include <utility>

namespace tavro {

class RefCountInterface {
public:
    virtual void AddRef() const = 0;
    // Drops one reference; answers true while references remain.
    virtual bool Release() const = 0;

protected:
    virtual ~RefCountInterface() = default;
};

// A reference pointer: adds a reference when it takes or copies a pointer and
// releases it when destroyed or reset.
template <class T>
class tavro_refptr {
public:
    tavro_refptr() = default;
    tavro_refptr(std::nullptr_t) {}
    tavro_refptr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->AddRef();
    }
    tavro_refptr(const tavro_refptr& o) : tavro_refptr(o.m_ptr) {}
    template <class U>
    tavro_refptr(const tavro_refptr<U>& o) : tavro_refptr(o.get()) {}
    tavro_refptr(tavro_refptr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    template <class U>
    tavro_refptr(tavro_refptr<U>&& o) noexcept : m_ptr(o.release()) {}
    ~tavro_refptr() {
        if (m_ptr) m_ptr->Release();
    }

    tavro_refptr& operator=(const tavro_refptr& o) {
        tavro_refptr(o).swap(*this);
        return *this;
    }
    tavro_refptr& operator=(tavro_refptr&& o) noexcept {
        tavro_refptr(std::move(o)).swap(*this);
        return *this;
    }
    tavro_refptr& operator=(T* p) {
        tavro_refptr(p).swap(*this);
        return *this;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    void reset() { tavro_refptr().swap(*this); }
    // Hands the reference to the caller without releasing it.
    T* release() {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }
    void swap(tavro_refptr& o) noexcept { std::swap(m_ptr, o.m_ptr); }

private:
    T* m_ptr = nullptr;
};

template <class T, class U>
bool operator==(const tavro_refptr<T>& a, const tavro_refptr<U>& b) {
    return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const tavro_refptr<T>& a, const tavro_refptr<U>& b) {
    return a.get() != b.get();
}

// Number of RefCountedObject instances alive in the process; lets tests and
// the host simulator prove that nothing handed across the boundary leaked.
std::atomic<int64_t>& refCountedObjectsAlive();

// Wraps a class that implements RefCountInterface with an atomic count that
// starts at 0: the first tavro_refptr that takes the object adds the first
// reference, and the last Release deletes it.
template <class T>
class RefCountedObject : public T {
public:
    template <class... Args>
    explicit RefCountedObject(Args&&... args) : T(std::forward<Args>(args)...) {
        refCountedObjectsAlive().fetch_add(1, std::memory_order_relaxed);
    }
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    void AddRef() const override { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    bool Release() const override {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return false;
        }
        return true;
    }
    bool HasOneRef() const { return m_refCount.load(std::memory_order_acquire) == 1; }
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    ~RefCountedObject() override { refCountedObjectsAlive().fetch_sub(1, std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> m_refCount{0};
};

}  // namespace tavro
