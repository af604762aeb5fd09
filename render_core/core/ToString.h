#pragma once
// Decimal text of plain values, as package scripts and records print them:
// ints in decimal, bools as "1" or "0", and unsigned 64-bit values (e.g. for
// unique names built from an object's address).

#include <cstdint>
#include <string>

#include "render_core/util/string/StringUtil.h"

namespace VRC {

template <class T>
std::string ToString(const T& value);

template <>
inline std::string ToString<int>(const int& value) {
    return StringUtil::toString(value);
}

template <>
inline std::string ToString<bool>(const bool& value) {
    return value ? "1" : "0";
}

// Not a template, so a uint64_t argument picks this form exactly.
std::string ToString(uint64_t value);

template <>
inline std::string ToString<unsigned long long>(const unsigned long long& value) {
    return ToString(static_cast<uint64_t>(value));
}

}  // namespace VRC
