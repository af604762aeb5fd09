#pragma once
// Error record a caller may hand to an effect switch; filled when a package
// cannot be used (code -2: the package failed to load).

#include <cstdint>

struct VQEError {
    char message[256] = {};
    int32_t type = 0;
    int32_t code = 0;
};
