#pragma once
// The process-wide intern table behind Name: one entry per distinct text in
// 4096 buckets chained by the low 12 bits of the text's DJB2 hash (the empty
// text hashes to 0).  One lock guards every bucket change; counts are atomic,
// so copying a Name never locks.  The table is made on first use and never
// destroyed, because Names live in statics that outlive every engine manager.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <string>

#include "foundation/Thread/SpinLock.h"

namespace LustrinEngine {

class NameManager {
public:
    static constexpr int kBucketCount = 4096;
    static constexpr uint32_t kBucketMask = 0xfff;

    struct _Data {
        std::atomic<int32_t> refCount{1};
        std::string text;
        uint32_t hash = 0;
        uint32_t bucket = 0;
        _Data* prev = nullptr;
        _Data* next = nullptr;
    };

    // The one table of the process.
    static NameManager* shared();

    NameManager();
    ~NameManager();
    NameManager(const NameManager&) = delete;
    NameManager& operator=(const NameManager&) = delete;

    void init();
    // Frees every entry whatever its count; only for a table nobody uses any more.
    void deinit();
    _Data* getEmptyName();
    // The entry of the text with one more reference, created when missing.
    _Data* createData(const char* text, size_t length);
    _Data* createData(const std::string& text) { return createData(text.data(), text.size()); }
    // The first entry of that hash with one more reference, or null.
    _Data* createData(uint32_t hash);
    // Drops one reference; the last one unlinks and frees the entry.
    void unRef(_Data* data);

    // Entries currently in the table (the empty entry included); for tests.
    int entryCount() const;
    static uint32_t hashText(const char* text, size_t length);

private:
    void _createEmpty();  // lock held

    _Data* m_buckets[kBucketCount];
    _Data* m_empty = nullptr;
    // Every hold is a few dozen instructions.
    mutable SpinLock m_lock;
};

}  // namespace LustrinEngine
