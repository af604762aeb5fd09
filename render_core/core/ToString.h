#pragma once
// Decimal text of an unsigned 64-bit value, e.g. for unique names built from
// an object's address.

#include <cstdint>
#include <string>

namespace VRC {

std::string ToString(uint64_t value);

}  // namespace VRC
