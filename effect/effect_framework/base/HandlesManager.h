#pragma once
// A table that maps small slot numbers to live objects.
//
// Any number of threads may look objects up at once; a lookup returns a guard
// that keeps its slot referenced for as long as it lives.  One thread withdraws
// an object with releasePointer(), which empties the slot at once (later lookups
// fail) and then waits until every guard on it is gone before handing the object
// back for deletion.  The table owns only its slot records, never the objects.
// Slot numbers start at 1 and are never reused.  A thread must not release a
// slot it holds a guard on (it would wait for itself).

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/log/VQELog.h"

namespace VQE {

class RWLock {
public:
    RWLock() { pthread_rwlock_init(&m_lock, nullptr); }
    ~RWLock() { pthread_rwlock_destroy(&m_lock); }
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;
    void readLock() { pthread_rwlock_rdlock(&m_lock); }
    void writeLock() { pthread_rwlock_wrlock(&m_lock); }
    void unlock() { pthread_rwlock_unlock(&m_lock); }

private:
    pthread_rwlock_t m_lock;
};

class ReadLockGuard {
public:
    explicit ReadLockGuard(RWLock* lock) : m_lock(lock) { m_lock->readLock(); }
    ~ReadLockGuard() { unLock(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;
    void unLock() {
        if (m_lock) m_lock->unlock();
        m_lock = nullptr;
    }

private:
    RWLock* m_lock;
};

class WriteLockGuard {
public:
    explicit WriteLockGuard(RWLock* lock) : m_lock(lock) { m_lock->writeLock(); }
    ~WriteLockGuard() { unLock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;
    void unLock() {
        if (m_lock) m_lock->unlock();
        m_lock = nullptr;
    }

private:
    RWLock* m_lock;
};

template <typename T>
struct PointerRefInfo {
    explicit PointerRefInfo(T* pointer) : m_pointer(pointer) {}

    void ref() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_refCount;
    }
    void unRef() {
        // Signal under the lock: once the releaser sees the count reach zero it
        // deletes this record, so nothing may touch it after the unlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_refCount;
        m_cond.notify_one();
    }

    int32_t m_refCount = 0;
    std::condition_variable m_cond;
    std::mutex m_mutex;
    T* m_pointer;
    std::atomic<bool> m_initialized{false};
};

// The result of a lookup: the object and its slot record, both null when nothing
// was found.  Move-only; keeps the slot referenced until destroyed.
template <typename T>
class HandleGuard {
public:
    HandleGuard() = default;
    explicit HandleGuard(PointerRefInfo<T>* info) : m_info(info) {
        if (m_info) {
            m_info->ref();
            m_pointer = m_info->m_pointer;
        }
    }
    HandleGuard(HandleGuard&& other) noexcept : m_pointer(other.m_pointer), m_info(other.m_info) {
        other.m_pointer = nullptr;
        other.m_info = nullptr;
    }
    HandleGuard& operator=(HandleGuard&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = other.m_pointer;
            m_info = other.m_info;
            other.m_pointer = nullptr;
            other.m_info = nullptr;
        }
        return *this;
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    ~HandleGuard() { reset(); }

    void reset() {
        if (m_info) m_info->unRef();
        m_info = nullptr;
        m_pointer = nullptr;
    }

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    PointerRefInfo<T>* info() const { return m_info; }

private:
    T* m_pointer = nullptr;
    PointerRefInfo<T>* m_info = nullptr;
};

template <typename T>
class HandlesManager {
public:
    using Info = PointerRefInfo<T>;
    static constexpr uint32_t kGrowth = 10;

    HandlesManager() = default;
    ~HandlesManager() {
        WriteLockGuard guard(&m_lock);
        const uint32_t capacity = m_capacity.load();
        for (uint32_t i = 0; i < capacity; ++i) delete m_items[i];
        delete[] m_items;
        m_items = nullptr;
        m_capacity = 0;
    }
    HandlesManager(const HandlesManager&) = delete;
    HandlesManager& operator=(const HandlesManager&) = delete;

    // Enters an object; returns its slot number, or 0 when it could not be stored.
    uint32_t addPointer(T* pointer) {
        WriteLockGuard guard(&m_lock);
        const uint32_t slot = m_count.fetch_add(1) + 1;
        if (slot == 0) return 0;  // slot numbers ran out
        if (slot >= m_capacity.load() && !resize()) return 0;
        if (slot >= m_capacity.load() || m_items[slot] != nullptr) return 0;
        Info* info = new (std::nothrow) Info(pointer);
        if (!info) return 0;
        m_items[slot] = info;
        return slot;
    }

    // Looks a slot up; the guard is empty when the slot holds no object.
    HandleGuard<T> getPointerHandleGuard(uint64_t slot) {
        ReadLockGuard guard(&m_lock);
        if (slot == 0 || slot >= m_capacity.load() || !m_items) return HandleGuard<T>();
        Info* info = m_items[slot];
        if (!info || !info->m_pointer) return HandleGuard<T>();
        return HandleGuard<T>(info);
    }

    // Withdraws a slot and waits until no guard on it is left; returns the object
    // for the caller to delete, or null when the slot held none.
    T* releasePointer(uint64_t slot, bool log) {
        WriteLockGuard guard(&m_lock);
        if (slot == 0 || slot >= m_capacity.load() || slot > m_count.load() || !m_items) {
            return nullptr;
        }
        Info* info = m_items[slot];
        m_items[slot] = nullptr;
        if (!info) return nullptr;
        T* pointer = info->m_pointer;
        info->m_pointer = nullptr;
        guard.unLock();

        if (!pointer) {
            delete info;
            return nullptr;
        }
        const unsigned long long handle = slot;
        if (log) {
            VQE_LOGA("HandlesManager::releasePointer: start wait | pointer:%p, handle:%llu",
                     static_cast<void*>(pointer), handle);
        }
        {
            std::unique_lock<std::mutex> lock(info->m_mutex);
            for (;;) {
                if (log) {
                    VQE_LOGA("HandlesManager::releasePointer: receive singal | pointer:%p, handle:%llu  refcount:%d",
                             static_cast<void*>(pointer), handle, info->m_refCount);
                }
                if (info->m_refCount <= 0) break;
                info->m_cond.wait(lock);
            }
        }
        if (log) {
            VQE_LOGA("HandlesManager::releasePointer: wait end | pointer:%p, handle:%llu",
                     static_cast<void*>(pointer), handle);
        }
        delete info;
        return pointer;
    }

    // Marks a slot's object as fully initialised; false when the slot is empty.
    bool setInitialized(uint64_t slot, bool initialized) {
        ReadLockGuard guard(&m_lock);
        if (slot == 0 || slot >= m_capacity.load() || !m_items || !m_items[slot]) return false;
        m_items[slot]->m_initialized = initialized;
        return true;
    }

    uint32_t capacity() const { return m_capacity.load(); }
    uint32_t count() const { return m_count.load(); }

private:
    // Grows the array by kGrowth entries; called with the write lock held.
    bool resize() {
        const uint32_t old = m_capacity.load();
        const uint32_t grown = old + kGrowth;
        if (grown <= old) return false;
        Info** items = new (std::nothrow) Info*[grown];
        if (!items) return false;
        std::memset(items, 0, sizeof(Info*) * grown);
        if (m_items) std::memcpy(items, m_items, sizeof(Info*) * old);
        delete[] m_items;
        m_items = items;
        m_capacity.store(grown);
        return true;
    }

    std::atomic<uint32_t> m_capacity{0};
    Info** m_items = nullptr;
    std::atomic<uint32_t> m_count{0};
    RWLock m_lock;
};

// Effect handles carry the effect manager's slot in their low 32 bits; feature
// handles carry the feature's slot in the owning manager's table in the high 32.
inline uint64_t getEffectManageHandle(uint64_t handle) { return handle & 0xffffffffull; }

inline uint64_t getFeatureSlot(uint64_t featureHandle) {
    // A value below 2^32 is taken as the bare feature slot.
    return featureHandle < (1ull << 32) ? featureHandle : (featureHandle >> 32);
}

inline uint64_t makeFeatureHandle(uint64_t effectHandle, uint32_t featureSlot) {
    return (static_cast<uint64_t>(featureSlot) << 32) | getEffectManageHandle(effectHandle);
}

class EffectManager;
// The process-wide table of effect managers; created before any handle exists.
extern HandlesManager<EffectManager>* effectManagers;

}  // namespace VQE
