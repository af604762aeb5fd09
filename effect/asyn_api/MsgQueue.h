#pragma once
// A byte ring of length-prefixed records for one producer side and one consumer.
//
// Design rules:
// - The ring has no lock of its own.  Producers must serialise PushOne among
//   themselves; exactly one thread pops.  A push publishes its write position
//   only after the record's bytes are in place, a pop publishes its read
//   position only after the payload was copied out (release stores, acquire
//   loads), so one pusher and one popper may run at the same time.
// - A record is a 4-byte length in host byte order followed by the payload;
//   both may wrap from the end of the buffer to its start.
// - The buffer is one block of capacity + 1024 bytes; a push always leaves
//   1024 bytes free, so with capacity C records fit while their lengths plus
//   4 bytes each add up to at most C.
// - Nothing allocates after InitQueue.

#include <atomic>

namespace VQE {

class MsgQueue {
public:
    static constexpr int kReserve = 1024;
    static constexpr int kMaxCapacity = 0x1FFFFFFF;

    MsgQueue() = default;
    ~MsgQueue();
    MsgQueue(const MsgQueue&) = delete;
    MsgQueue& operator=(const MsgQueue&) = delete;

    // Allocates and zero-fills the ring.  False for a capacity outside
    // 4..kMaxCapacity, a second call, or a failed allocation.
    bool InitQueue(int capacity);

    // Appends one record whose payload is the first part followed by the
    // second (which may be null with length 0).  Non-zero on success, 0 when
    // the ring is not initialised, a length is negative, or there is no room.
    int PushOne(const char* first, int firstLen, const char* second, int secondLen);

    // Takes the oldest record into dest, whose capacity len gives on entry,
    // and sets len to the record's length.  False when the ring is empty (len
    // untouched) or when the record is longer than the capacity: then the
    // record stays at the head and len is set to the length it needs, so the
    // caller can pop it whole with a larger buffer.
    bool PopOne(char* dest, int& len);

    bool empty() const;
    // Bytes held, length words included.
    int usedBytes() const;
    // The whole block: capacity + kReserve, 0 before InitQueue.
    int size() const { return m_size; }

private:
    void writeBytes(int pos, const char* src, int n);  // wraps at the end
    void readBytes(int pos, char* dst, int n) const;
    int advance(int pos, int n) const { return static_cast<int>((static_cast<long long>(pos) + n) % m_size); }

    char* m_buffer = nullptr;
    int m_size = 0;
    std::atomic<int> m_read{0};
    std::atomic<int> m_write{0};
};

}  // namespace VQE
