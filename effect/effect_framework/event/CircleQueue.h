#pragma once
// A byte ring of variable-length records, one per layer and kind of the event bus.
//
// Every record is an 8-byte header (length, flags) followed by its bytes, and
// starts on an 8-byte boundary, so a record can hold a constructed object in
// place.  A record is never split across the end of the ring: when it does not
// fit before the end, a skip marker is left there and the record starts at the
// beginning.  The queue accepts records while the bytes it holds (headers and
// 8-byte padding included) stay within its size; the ring itself is the size
// plus a reserve of at least the size, which guarantees that an accepted record
// always finds contiguous room.
//
// Every operation takes the queue's mutex, so pushes from several threads and
// one reader's peek and discard do not interfere.  A peeked record stays valid
// (and is never overwritten) until it is discarded; only one thread may read.
// Memory is allocated once, by InitQueue.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace VQS {

class CircleQueue {
public:
    static constexpr int kHeaderSize = 8;
    static constexpr int kMinReserve = 64000;

    // Builds a record of the given length into dst (8-byte aligned).  It may throw;
    // the record is then not added.
    using RecordWriter = void (*)(void* dst, const void* context);

    CircleQueue() = default;
    ~CircleQueue();
    CircleQueue(const CircleQueue&) = delete;
    CircleQueue& operator=(const CircleQueue&) = delete;

    // Allocates size + max(size, 64000) bytes.  Refuses sizes below 4 or above
    // 0x1fffffff, a second initialisation and a failed allocation.  The flag is unused.
    bool InitQueue(int size, bool flag);

    // Record of a's bytes followed by b's (b optional).  0 when refused, else the
    // bytes the record takes in the queue.
    int PushOne(const void* a, int aLen, const void* b, int bLen);
    // Record of len bytes built in place by writer(dst, context).
    int PushRecord(int len, RecordWriter writer, const void* context);

    // Peeks the first record: p points at its bytes inside the ring, len is its length.
    bool GetOne(void*& p, int& len);
    // Removes the first record (its bytes are not destroyed: the caller owns their meaning).
    bool DiscardOne();
    // Copies the first record out and removes it.  len holds the room at dest on
    // entry and the record's length on return; a record that does not fit is left
    // in place (false).  A null dest only drops the record.
    bool PopOne(void* dest, int& len);

    // Bytes held by records (headers and padding included).
    int GetObjectCount() const;
    // Bytes that may still be added: size − held.
    int GetFreeCount() const;
    int GetRecordCount() const;

    // Bytes one record of len bytes takes in the queue.
    static int recordBytes(int len) { return kHeaderSize + ((len + 7) & ~7); }

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool initialised() const { return m_buffer != nullptr; }
    int readPosition() const;
    int writePosition() const;

private:
    struct Header {
        uint32_t length;
        uint32_t flags;  // kSkipToStart: the rest of the ring is unused, continue at 0
    };
    static constexpr uint32_t kSkipToStart = 1;

    // Where a record of rec bytes goes, or -1 when there is no room.  Sets *wrap
    // when it has to start at the beginning.
    int placeFor(int rec, bool* wrap) const;
    Header* frontLocked();

    unsigned char* m_buffer = nullptr;
    int m_readPos = 0;
    int m_writePos = 0;
    int m_size = 0;
    int m_capacity = 0;
    int m_reserve = 0;
    int m_used = 0;
    int m_records = 0;
    bool m_wrapped = false;  // the writer is a lap ahead: data is [read, end) + [0, write)
    mutable std::mutex m_mutex;
};

}  // namespace VQS
