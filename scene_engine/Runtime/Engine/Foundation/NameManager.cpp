#include "scene_engine/Runtime/Engine/Foundation/NameManager.h"

#include <cstring>

namespace LustrinEngine {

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
    uint32_t h = 5381;
    // Stops at the first zero byte, as the hash of a C text would.
    for (size_t i = 0; i < length && text[i]; ++i) h = h * 33u + static_cast<unsigned char>(text[i]);
    return h;
}

void NameManager::init() {
    std::lock_guard<std::mutex> lock(m_lock);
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
    std::lock_guard<std::mutex> lock(m_lock);
    _createEmpty();
    return m_empty;
}

NameManager::_Data* NameManager::createData(const char* text, size_t length) {
    if (!text) length = 0;
    uint32_t hash = hashText(text, length);
    uint32_t bucket = hash & kBucketMask;
    std::lock_guard<std::mutex> lock(m_lock);
    if (length == 0) {
        _createEmpty();
        m_empty->refCount.fetch_add(1, std::memory_order_relaxed);
        return m_empty;
    }
    for (_Data* d = m_buckets[bucket]; d; d = d->next) {
        if (d->hash == hash && d->text.size() == length && std::memcmp(d->text.data(), text, length) == 0) {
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
    std::lock_guard<std::mutex> lock(m_lock);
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
    std::lock_guard<std::mutex> lock(m_lock);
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
    std::lock_guard<std::mutex> lock(m_lock);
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
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (auto* b : m_buckets)
        for (_Data* d = b; d; d = d->next) ++n;
    return n;
}

}  // namespace LustrinEngine
