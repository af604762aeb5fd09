#pragma once
// How the face fitting module allocates the arrays of its result records.
// Tests replace the allocator to make a chosen allocation fail.

#include <cstddef>

namespace vorpa {
namespace fitting {

using ResultAllocator = void* (*)(size_t bytes);

// The allocator in use (std::malloc by default); null restores the default.
void setResultAllocator(ResultAllocator allocator);

}  // namespace fitting
}  // namespace vorpa
