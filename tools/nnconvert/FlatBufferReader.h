#pragma once
// Bounds-checked reading of a FlatBuffer held in memory.
//
// Design rules:
//  - The buffer is untrusted: every offset, vtable, field, vector and string
//    is checked against the buffer's end (in 64-bit arithmetic, so nothing
//    wraps) before a byte of it is read.  A failed check records one message
//    (the first) and makes the call answer false; nothing is ever read
//    outside [data, data + size).
//  - The reader borrows the bytes; they must outlive it and every view it
//    hands out.
//  - Numbers are little-endian whatever the host.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nnconvert {

// A table: its position and the vtable that describes its fields.
struct FlatTable {
    uint32_t pos = 0;         // table start (its soffset to the vtable)
    uint32_t vtable = 0;      // vtable start
    uint16_t vtableSize = 0;  // bytes of the vtable
    uint16_t objectSize = 0;  // bytes of the table's inline part
    bool valid = false;
};

// A vector: the position of its first element and its element count.
struct FlatVector {
    uint32_t data = 0;
    uint32_t length = 0;
    bool present = false;
};

class FlatBufferReader {
public:
    FlatBufferReader(const uint8_t* data, size_t size);

    // The root table (uoffset at byte 0).
    bool root(FlatTable& out);
    // The 4-byte file identifier at bytes 4..7, empty when the buffer is too short.
    std::string identifier() const;

    // Field slot `slot` (0-based, in schema order).  Absent fields answer
    // true with the default (scalars) or an empty/absent result.
    bool u8(const FlatTable& t, int slot, uint8_t& out, uint8_t def = 0);
    bool i8(const FlatTable& t, int slot, int8_t& out, int8_t def = 0);
    bool i32(const FlatTable& t, int slot, int32_t& out, int32_t def = 0);
    bool u32(const FlatTable& t, int slot, uint32_t& out, uint32_t def = 0);
    bool u64(const FlatTable& t, int slot, uint64_t& out, uint64_t def = 0);
    // A sub-table; out.valid is false when the field is absent.
    bool table(const FlatTable& t, int slot, FlatTable& out);
    // A vector of elements of elemSize bytes.
    bool vector(const FlatTable& t, int slot, size_t elemSize, FlatVector& out);
    bool string(const FlatTable& t, int slot, std::string& out, bool& present);
    // Element i of a vector of tables.
    bool tableAt(const FlatVector& v, uint32_t i, FlatTable& out);
    // Elements of scalar vectors (the vector was read with the matching size).
    int32_t i32At(const FlatVector& v, uint32_t i) const;
    const uint8_t* bytes(const FlatVector& v) const { return data_ + v.data; }

    // Whether [pos, pos + len) lies inside the buffer.
    bool inside(uint64_t pos, uint64_t len) const { return pos <= size_ && len <= size_ - pos; }

    const std::string& error() const { return error_; }
    bool fail(const std::string& message);

    uint32_t readU32(uint32_t pos) const;
    uint16_t readU16(uint32_t pos) const;

private:
    // Absolute position of a field (0 when absent) after checking that
    // width bytes of it lie inside the table.
    bool field(const FlatTable& t, int slot, size_t width, uint32_t& pos);
    // Follows the uoffset stored at pos.
    bool follow(uint32_t pos, uint32_t& target);
    bool tableAtPos(uint32_t pos, FlatTable& out);

    const uint8_t* data_;
    size_t size_;
    std::string error_;
};

}  // namespace nnconvert
