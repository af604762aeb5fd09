#pragma once
// The texture blitter reads the frame texture into a CPU image at the size,
// orientation and filter its node's PixelReadParams ask for.

#include <cstdint>

#include "algorithm_graph/Base/ZaskStructParam.h"

namespace Zask {

class ZaskAlgorithmTextureBlitter {
public:
    struct PixelReadParams : TemplatedStructParam<PixelReadParams> {
        // True: read through readTextureSync; false: readTexture, then wait.
        bool syncRead = true;
        // Source rectangle in texels, handed to the read unchanged.
        int32_t regionX = 0;
        int32_t regionY = 0;
        int32_t regionWidth = 0;
        int32_t regionHeight = 0;
        uint32_t dstWidth = 0;
        uint32_t dstHeight = 0;
        uint32_t flipMode = 0;   // LEFlipMode
        uint32_t rotation = 0;   // LERotateMode, quarter turns
        uint32_t readOption = 1; // LEFilterMode
        // 0: the destination size is a minimum; 1: it is exact (graph merging only).
        uint32_t sizeMode = 0;
    };
};

}  // namespace Zask
