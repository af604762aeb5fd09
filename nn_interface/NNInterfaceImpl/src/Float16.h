#pragma once
// Half-float widening of container weights; exact for every half, and the
// buffer form gives every element exactly the scalar result.
#include <cstdint>

namespace VEXONN {

float float16_to_float32(uint16_t h);
void float16buffer_to_float32buffer(const uint16_t* src, float* dst, int64_t n);

}  // namespace VEXONN
