#include "tools/nnconvert/FlatBufferReader.h"

#include <string>

namespace nnconvert {

namespace {

std::string At(uint64_t pos) { return " at byte " + std::to_string(pos); }

}  // namespace

FlatBufferReader::FlatBufferReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

bool FlatBufferReader::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
}

uint32_t FlatBufferReader::readU32(uint32_t pos) const {
    const uint8_t* p = data_ + pos;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t FlatBufferReader::readU16(uint32_t pos) const {
    const uint8_t* p = data_ + pos;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string FlatBufferReader::identifier() const {
    if (size_ < 8) return std::string();
    return std::string(reinterpret_cast<const char*>(data_) + 4, 4);
}

bool FlatBufferReader::follow(uint32_t pos, uint32_t& target) {
    if (!inside(pos, 4)) return fail("offset field past the end of the file" + At(pos));
    const uint64_t t = uint64_t{pos} + readU32(pos);
    if (t >= size_) return fail("offset points past the end of the file" + At(pos));
    target = static_cast<uint32_t>(t);
    return true;
}

bool FlatBufferReader::tableAtPos(uint32_t pos, FlatTable& out) {
    out = FlatTable();
    if (!inside(pos, 4)) return fail("table past the end of the file" + At(pos));
    const int32_t soffset = static_cast<int32_t>(readU32(pos));
    const int64_t vt = int64_t{pos} - soffset;
    if (vt < 0 || !inside(static_cast<uint64_t>(vt), 4)) return fail("vtable outside the file" + At(pos));
    const uint32_t vtable = static_cast<uint32_t>(vt);
    const uint16_t vtableSize = readU16(vtable);
    const uint16_t objectSize = readU16(vtable + 2);
    if (vtableSize < 4 || vtableSize % 2 != 0 || !inside(vtable, vtableSize))
        return fail("malformed vtable" + At(vtable));
    if (objectSize < 4 || !inside(pos, objectSize)) return fail("table body past the end of the file" + At(pos));
    out.pos = pos;
    out.vtable = vtable;
    out.vtableSize = vtableSize;
    out.objectSize = objectSize;
    out.valid = true;
    return true;
}

bool FlatBufferReader::root(FlatTable& out) {
    out = FlatTable();
    if (!data_ || size_ < 8) return fail("file too short for a flat buffer (" + std::to_string(size_) + " bytes)");
    if (size_ > 0x7FFFFFFFu) return fail("file larger than a flat buffer can address");
    uint32_t pos = 0;
    return follow(0, pos) && tableAtPos(pos, out);
}

bool FlatBufferReader::field(const FlatTable& t, int slot, size_t width, uint32_t& pos) {
    pos = 0;
    if (!t.valid) return fail("field read from a missing table");
    const uint32_t entry = 4 + 2 * static_cast<uint32_t>(slot);
    if (slot < 0 || entry + 2 > t.vtableSize) return true;  // older writer: field absent
    const uint16_t offset = readU16(t.vtable + entry);
    if (offset == 0) return true;
    if (offset < 4 || uint32_t{offset} + width > t.objectSize)
        return fail("field " + std::to_string(slot) + " lies outside its table" + At(t.pos));
    pos = t.pos + offset;
    return true;
}

bool FlatBufferReader::u8(const FlatTable& t, int slot, uint8_t& out, uint8_t def) {
    uint32_t pos;
    if (!field(t, slot, 1, pos)) return false;
    out = pos ? data_[pos] : def;
    return true;
}

bool FlatBufferReader::i8(const FlatTable& t, int slot, int8_t& out, int8_t def) {
    uint8_t v;
    if (!u8(t, slot, v, static_cast<uint8_t>(def))) return false;
    out = static_cast<int8_t>(v);
    return true;
}

bool FlatBufferReader::u32(const FlatTable& t, int slot, uint32_t& out, uint32_t def) {
    uint32_t pos;
    if (!field(t, slot, 4, pos)) return false;
    out = pos ? readU32(pos) : def;
    return true;
}

bool FlatBufferReader::i32(const FlatTable& t, int slot, int32_t& out, int32_t def) {
    uint32_t v;
    if (!u32(t, slot, v, static_cast<uint32_t>(def))) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool FlatBufferReader::u64(const FlatTable& t, int slot, uint64_t& out, uint64_t def) {
    uint32_t pos;
    if (!field(t, slot, 8, pos)) return false;
    out = pos ? (uint64_t{readU32(pos)} | uint64_t{readU32(pos + 4)} << 32) : def;
    return true;
}

bool FlatBufferReader::table(const FlatTable& t, int slot, FlatTable& out) {
    out = FlatTable();
    uint32_t pos, target;
    if (!field(t, slot, 4, pos)) return false;
    if (!pos) return true;
    return follow(pos, target) && tableAtPos(target, out);
}

bool FlatBufferReader::vector(const FlatTable& t, int slot, size_t elemSize, FlatVector& out) {
    out = FlatVector();
    uint32_t pos, target;
    if (!field(t, slot, 4, pos)) return false;
    if (!pos) return true;
    if (!follow(pos, target)) return false;
    if (!inside(target, 4)) return fail("vector length past the end of the file" + At(target));
    const uint32_t length = readU32(target);
    if (!inside(uint64_t{target} + 4, uint64_t{length} * elemSize))
        return fail("vector of " + std::to_string(length) + " elements runs past the end of the file" + At(target));
    out.data = target + 4;
    out.length = length;
    out.present = true;
    return true;
}

bool FlatBufferReader::string(const FlatTable& t, int slot, std::string& out, bool& present) {
    FlatVector v;
    out.clear();
    if (!vector(t, slot, 1, v)) return false;
    present = v.present;
    if (v.present) out.assign(reinterpret_cast<const char*>(data_) + v.data, v.length);
    return true;
}

bool FlatBufferReader::tableAt(const FlatVector& v, uint32_t i, FlatTable& out) {
    out = FlatTable();
    if (!v.present || i >= v.length) return fail("table index " + std::to_string(i) + " outside its vector");
    uint32_t target;
    return follow(v.data + 4 * i, target) && tableAtPos(target, out);
}

int32_t FlatBufferReader::i32At(const FlatVector& v, uint32_t i) const {
    return static_cast<int32_t>(readU32(v.data + 4 * i));
}

}  // namespace nnconvert
