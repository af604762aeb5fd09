#pragma once
// Builds weight-buffer fixtures byte by byte (little-endian) and hands them
// out in allocations of exactly their size, so a sanitizer build catches any
// read past the end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace brevalto::testing {

class WeightBytes {
public:
    WeightBytes& u8(int v) { bytes_.push_back(static_cast<signed char>(v)); return *this; }
    WeightBytes& i16(int16_t v) { return raw(&v, sizeof v); }
    WeightBytes& u16(uint16_t v) { return raw(&v, sizeof v); }
    WeightBytes& i32(int32_t v) { return raw(&v, sizeof v); }
    WeightBytes& u32(uint32_t v) { return raw(&v, sizeof v); }
    WeightBytes& f32(float v) { return raw(&v, sizeof v); }
    WeightBytes& raw(const void* p, size_t n) {
        const auto* b = static_cast<const signed char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    // Drops the last n bytes (fixtures cut short).
    WeightBytes& cut(size_t n) { bytes_.resize(bytes_.size() - n); return *this; }

    size_t size() const { return bytes_.size(); }
    std::unique_ptr<signed char[]> exact() const {
        std::unique_ptr<signed char[]> p(new signed char[bytes_.empty() ? 1 : bytes_.size()]);
        if (!bytes_.empty()) std::memcpy(p.get(), bytes_.data(), bytes_.size());
        return p;
    }

private:
    std::vector<signed char> bytes_;
};

}  // namespace brevalto::testing
