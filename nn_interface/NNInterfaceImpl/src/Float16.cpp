#include "nn_interface/NNInterfaceImpl/src/Float16.h"

#include <algorithm>
#include <climits>

#include "inference/core/HalfFloat.h"

namespace VEXONN {

// The engine's weight reader already widens halves with the same rule (its
// vector form clears the quiet bit that the hardware sets on signalling NaNs).
float float16_to_float32(uint16_t h) { return brevalto::floatDecompress(h); }

void float16buffer_to_float32buffer(const uint16_t* src, float* dst, int64_t n) {
    while (n > 0) {
        const int step = static_cast<int>(std::min<int64_t>(n, INT_MAX & ~7));
        brevalto::floatsDecompress(src, dst, step);
        src += step;
        dst += step;
        n -= step;
    }
}

}  // namespace VEXONN
