#include "scene_engine/Runtime/Engine/Foundation/NameManager.h"

#include <cstring>

namespace LustrinEngine {

namespace {

inline uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Byte equality without a library call for the short texts names mostly are.
inline bool sameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
    if (n > 16 && n <= 32)
        return load8(a) == load8(b) && load8(a + 8) == load8(b + 8) && load8(a + n - 16) == load8(b + n - 16) &&
               load8(a + n - 8) == load8(b + n - 8);
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

NameManager* NameManager::shared() {
    // Deliberately never destroyed: Names held in statics are released after
    // every other static is gone.
    static NameManager* table = [] {
        auto* m = new NameManager();
        m->init();
        return m;
    }();
    return table;
}

NameManager::NameManager() {
    for (auto& b : m_buckets) b = nullptr;
}

NameManager::~NameManager() { deinit(); }

uint32_t NameManager::hashText(const char* text, size_t length) {
    if (length == 0) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    // h * 33 + b over eight bytes at once: h * 33^8 + b0 * 33^7 + ... + b7
    // (the same value modulo 2^32, with a far shorter dependency chain).  The
    // hash stops at the first zero byte, as the hash of a C text would.
    constexpr uint32_t k1 = 33u, k2 = k1 * 33u, k3 = k2 * 33u, k4 = k3 * 33u, k5 = k4 * 33u, k6 = k5 * 33u,
                       k7 = k6 * 33u, k8 = k7 * 33u;
    uint32_t h = 5381;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) break;  // a zero byte
        h = h * k8 + (p[i] * k7 + p[i + 1] * k6 + p[i + 2] * k5 + p[i + 3] * k4) +
            (p[i + 4] * k3 + p[i + 5] * k2 + p[i + 6] * k1 + p[i + 7]);
    }
    if (i + 4 <= length) {
        uint32_t word;
        std::memcpy(&word, p + i, 4);
        if (!((word - 0x01010101u) & ~word & 0x80808080u)) {
            h = h * k4 + p[i] * k3 + p[i + 1] * k2 + p[i + 2] * k1 + p[i + 3];
            i += 4;
        }
    }
    for (; i < length && p[i]; ++i) h = h * 33u + p[i];
    return h;
}

void NameManager::init() {
    std::lock_guard<SpinLock> lock(m_lock);
    for (auto& b : m_buckets) b = nullptr;
    m_empty = nullptr;
    _createEmpty();
}

void NameManager::_createEmpty() {
    if (m_empty) return;
    m_empty = new _Data();
    m_empty->next = m_buckets[0];
    if (m_buckets[0]) m_buckets[0]->prev = m_empty;
    m_buckets[0] = m_empty;
}

NameManager::_Data* NameManager::getEmptyName() {
    std::lock_guard<SpinLock> lock(m_lock);
    _createEmpty();
    return m_empty;
}

NameManager::_Data* NameManager::createData(const char* text, size_t length) {
    if (!text) length = 0;
    uint32_t hash = hashText(text, length);
    uint32_t bucket = hash & kBucketMask;
    std::lock_guard<SpinLock> lock(m_lock);
    if (length == 0) {
        _createEmpty();
        m_empty->refCount.fetch_add(1, std::memory_order_relaxed);
        return m_empty;
    }
    for (_Data* d = m_buckets[bucket]; d; d = d->next) {
        if (d->hash == hash && d->text.size() == length && sameBytes(d->text.data(), text, length)) {
            d->refCount.fetch_add(1, std::memory_order_relaxed);
            return d;
        }
    }
    _Data* d = new _Data();
    d->text.assign(text, length);
    d->hash = hash;
    d->bucket = bucket;
    d->next = m_buckets[bucket];
    if (d->next) d->next->prev = d;
    m_buckets[bucket] = d;
    return d;
}

NameManager::_Data* NameManager::createData(uint32_t hash) {
    std::lock_guard<SpinLock> lock(m_lock);
    for (_Data* d = m_buckets[hash & kBucketMask]; d; d = d->next) {
        if (d->hash == hash) {
            d->refCount.fetch_add(1, std::memory_order_relaxed);
            return d;
        }
    }
    return nullptr;
}

void NameManager::unRef(_Data* data) {
    if (!data) return;
    // Fast path: dropping a reference that is not the last needs no lock.  The
    // drop to zero happens only under the lock, where no lookup can revive it.
    int32_t c = data->refCount.load(std::memory_order_relaxed);
    while (c > 1) {
        if (data->refCount.compare_exchange_weak(c, c - 1, std::memory_order_acq_rel)) return;
    }
    std::lock_guard<SpinLock> lock(m_lock);
    if (data->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (data->prev)
        data->prev->next = data->next;
    else
        m_buckets[data->bucket] = data->next;
    if (data->next) data->next->prev = data->prev;
    if (data == m_empty) m_empty = nullptr;
    delete data;
}

void NameManager::deinit() {
    std::lock_guard<SpinLock> lock(m_lock);
    for (auto& b : m_buckets) {
        while (b) {
            _Data* next = b->next;
            delete b;
            b = next;
        }
    }
    m_empty = nullptr;
}

int NameManager::entryCount() const {
    std::lock_guard<SpinLock> lock(m_lock);
    int n = 0;
    for (auto* b : m_buckets)
        for (_Data* d = b; d; d = d->next) ++n;
    return n;
}

}  // namespace LustrinEngine
