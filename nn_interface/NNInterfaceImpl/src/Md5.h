#pragma once
// The MD5 digest of RFC 1321, for the container's integrity check.
#include <cstddef>
#include <cstdint>

namespace VEXONN {

void md5(const uint8_t* data, size_t length, uint8_t digest[16]);

}  // namespace VEXONN
